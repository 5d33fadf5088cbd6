// The archive: "data.dat" opened and every entry read, plus the packed
// blocks of the mesh format read from each entry's bytes.
#include <unzip.h>

#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "core/qFileSystem.h"
#include "support/TestSupport.h"

namespace {

// The names of the archive's entries, in the program's spelling.
std::vector<std::string> entryNames(unzFile zip, size_t most) {
    std::vector<std::string> names;
    for (int r = unzGoToFirstFile(zip); r == UNZ_OK && names.size() < most; r = unzGoToNextFile(zip)) {
        char name[256] = {0};
        unz_file_info info{};
        if (unzGetCurrentFileInfo(zip, &info, name, sizeof name - 1, nullptr, 0, nullptr, 0) != UNZ_OK) break;
        std::string n = name;
        for (char& c : n)
            if (c == '/') c = '\\';
        names.push_back(n);
    }
    return names;
}

// Blocks of the lengths that the entry's own first bytes give, until its end.
void readBlocks(qFileBuffer& buffer) {
    std::vector<unsigned char> destination;
    for (int i = 0; i < 8 && !buffer.eof(); ++i) {
        unsigned char l[2] = {0, 0};
        buffer.read(l, 2);
        destination.assign(static_cast<size_t>(l[0]) | static_cast<size_t>(l[1]) << 8, 0);
        if (!buffer.readBlock(destination.data(), static_cast<unsigned>(destination.size()))) break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    testsupport::writeFile(fuzz::scratchDir() + "/data.dat", fuzz::text(data, size));
    qFileSystem fs;
    fuzz::run([&] {
        {
            testsupport::ScopedChdir cd(fuzz::scratchDir());  // the archive is "data.dat" in the working folder
            fs.open();
        }
        for (const std::string& name : entryNames(fs.archive, 16)) {
            fuzz::run([&] {
                fs.exists(name);
                qFileBuffer* b = fs.readFile(name);
                qFileBuffer copy(b->name, b->data, b->size);
                readBlocks(copy);
            });
        }
        fs.readFile("data\\demo.xml");
    });
    return 0;
}
