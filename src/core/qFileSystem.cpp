#include "core/qFileSystem.h"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "core/messages.h"

namespace {

// A data block of `size` bytes and one zero byte after them; null on failure.
unsigned char* allocateBlock(uint64_t size) {
    if (size > 0xFFFFFFFEull) return nullptr;
    auto* block = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(size) + 1));
    if (block) block[size] = 0;
    return block;
}

// Deflate makes at most 1032 bytes of one: a 258-byte match costs at least two bits.
constexpr uint64_t kMaxDeflateRatio = 1032;

// Whether an entry's stated sizes are ones its stored bytes can give.
bool plausibleSizes(const unz_file_info& info, uint64_t archiveBytes) {
    if (info.compressed_size > archiveBytes) return false;
    if (info.compression_method == 0) return info.uncompressed_size == info.compressed_size;
    if (info.compression_method == Z_DEFLATED)
        return info.uncompressed_size <= (static_cast<uint64_t>(info.compressed_size) + 1) * kMaxDeflateRatio;
    return true;  // other methods do not open
}

// The archive's end record (22 bytes and its comment) must be whole: one cut
// short still opens, with the missing fields read as zeros. Gives the file's
// length, or 0 when the record is not whole or the file cannot be read.
uint64_t lengthWithWholeEndRecord(const std::string& path) {
    constexpr size_t kRecord = 22;
    constexpr size_t kTail = kRecord + 0xFFFF;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return 0;
    std::vector<unsigned char> tail;
    uint64_t length = 0;
    if (std::fseek(f, 0, SEEK_END) == 0) {
        long end = std::ftell(f);
        if (end > 0) {
            length = static_cast<uint64_t>(end);
            size_t n = static_cast<size_t>(std::min<uint64_t>(length, kTail));
            tail.resize(n);
            if (std::fseek(f, static_cast<long>(length - n), SEEK_SET) != 0 || std::fread(tail.data(), 1, n, f) != n)
                tail.clear();
        }
    }
    std::fclose(f);
    if (tail.size() < 4) return 0;
    for (size_t i = tail.size() - 3; i-- > 0;) {
        if (tail[i] != 'P' || tail[i + 1] != 'K' || tail[i + 2] != 5 || tail[i + 3] != 6) continue;
        if (i + kRecord > tail.size()) return 0;
        size_t comment = tail[i + 20] | static_cast<size_t>(tail[i + 21]) << 8;
        return i + kRecord + comment <= tail.size() ? length : 0;
    }
    return 0;
}

// Names compared as minizip compares them without case: ASCII letters folded.
std::string folded(std::string name) {
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return name;
}

// minizip compares at most this much of a name.
constexpr size_t kMaxEntryName = 256;

// A damaged central directory (an archive cut short, say) can still open:
// every entry is walked once so that it is refused here, not later as a
// missing file. The walk notes where each name's first entry is, for
// lookups without walking again.
bool readableDirectory(unzFile zip, std::unordered_map<std::string, unz64_file_pos>& index) {
    index.clear();
    unz_global_info info{};
    if (unzGetGlobalInfo(zip, &info) != UNZ_OK) return false;
    if (info.number_entry == 0) return true;
    int result = unzGoToFirstFile(zip);
    while (result == UNZ_OK) {
        char name[kMaxEntryName + 1] = {0};
        unz64_file_pos position{};
        if (unzGetCurrentFileInfo64(zip, nullptr, name, sizeof name - 1, nullptr, 0, nullptr, 0) != UNZ_OK ||
            unzGetFilePos64(zip, &position) != UNZ_OK)
            return false;
        index.emplace(folded(name), position);
        result = unzGoToNextFile(zip);
    }
    return result == UNZ_END_OF_LIST_OF_FILE;
}

std::string withSlashes(std::string name) {
    for (char& c : name)
        if (c == '\\') c = '/';
    return name;
}

}  // namespace

qFileBuffer::qFileBuffer(const std::string& name_, unsigned char* data_, uint32_t size_)
    : name(name_), data(data_), size(size_) {}

void qFileBuffer::read(void* destination, int count) {
    if (count <= 0 || size == 0 || !data || position >= size) return;
    uint32_t n = static_cast<uint32_t>(count);
    if (n > size - position) n = size - position;
    std::memcpy(destination, data + position, n);
    position += n;
}

bool qFileBuffer::eof() const { return position >= size; }

bool qFileBuffer::readBlock(void* destination, unsigned length) {
    unsigned long filled = 0;
    switch (readBlockChecked(destination, length, filled)) {
    case Block::ok:
        return true;
    case Block::noData:
        return false;
    case Block::truncated:
    case Block::corrupt:
        break;
    }
    fatalError("Z STREAM ERROR %s", name.c_str());
}

qFileBuffer::Block qFileBuffer::readBlockChecked(void* destination, unsigned length, unsigned long& filled) {
    filled = 0;
    if (!data) return Block::noData;
    unsigned char flag = 0;
    read(&flag, 1);
    if (flag == 0) {
        if (eof() && size == 0) return Block::ok;
        if (length > size - position) return Block::truncated;
        read(destination, static_cast<int>(length));
        filled = length;
        return Block::ok;
    }
    if (size - position < 4) return Block::truncated;
    unsigned char sizeBytes[4] = {0, 0, 0, 0};
    read(sizeBytes, 4);
    const uint32_t packedSize = uint32_t(sizeBytes[0]) | uint32_t(sizeBytes[1]) << 8 |
                                uint32_t(sizeBytes[2]) << 16 | uint32_t(sizeBytes[3]) << 24;
    if (packedSize > size - position) return Block::truncated;
    // Inflated straight from the buffer into the destination.
    const Bytef* packed = data + position;
    position += packedSize;
    uLongf capacity = length;
    const int result = uncompress(static_cast<Bytef*>(destination), &capacity, packed, packedSize);
    if (result != Z_OK) return Block::corrupt;
    filled = capacity;
    return Block::ok;
}

qFileSystem::~qFileSystem() {
    for (qFileBuffer* buffer : cache) {
        std::free(buffer->data);
        delete buffer;
    }
    if (archive) unzClose(archive);
}

void qFileSystem::open() {
    if (baseDirectory.empty()) {
        char buffer[1024] = {0};
        ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
        if (n > 0) {
            std::string full(buffer, static_cast<size_t>(n));
            size_t slash = full.find_last_of('/');
            baseDirectory = slash == std::string::npos ? std::string() : full.substr(0, slash + 1);
        }
    }
    archiveName = "data.dat";
    if (archiveName.empty()) return;
    if (archive) unzClose(archive);
    archive = unzOpen(archiveName.c_str());
    archiveBytes = lengthWithWholeEndRecord(archiveName);
    if (archive && (archiveBytes == 0 || !readableDirectory(archive, entries))) {
        unzClose(archive);
        archive = nullptr;
    }
    if (!archive) fatalError("CAN NOT OPEN ZIP FILE %s", archiveName.c_str());
}

qFileBuffer* qFileSystem::readFile(const std::string& name) {
    for (qFileBuffer* b : cache)
        if (b->name == name) return b;

    qFileBuffer* buffer = nullptr;
    const char* asked = name.c_str();
    const char* zip = archiveName.c_str();
    if (!archiveName.empty()) {
        std::string entry = withSlashes(name);
        if (!locate(entry)) fatalError("FILE NOT FOUND %s IN %s", asked, zip);
        if (unzOpenCurrentFile(archive) != UNZ_OK) fatalError("OEPN ERROR %s IN %s", asked, zip);
        if (unzGetCurrentFileInfo(archive, &entryInfo, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            fatalError("GET ERROR INFO %s IN %s", asked, zip);
        if (!plausibleSizes(entryInfo, archiveBytes)) fatalError("DECOMPRESSION ERROR %s IN %s", asked, zip);
        uint64_t length = entryInfo.uncompressed_size;
        // One read call returns an int, so an entry is at most 2 GB.
        unsigned char* block = length > 0x7FFFFFFFull ? nullptr : allocateBlock(length);
        if (!block) fatalError("MEMORY ALLOC ERROR %s IN %s", asked, zip);
        int got = length ? unzReadCurrentFile(archive, block, static_cast<unsigned>(length)) : 0;
        // A short read, a read error or a failed checksum: the entry is unusable.
        int closed = unzCloseCurrentFile(archive);
        if (got < 0 || static_cast<uint64_t>(got) != length || closed != UNZ_OK) {
            std::free(block);
            fatalError("DECOMPRESSION ERROR %s IN %s", asked, zip);
        }
        buffer = new qFileBuffer(name, block, static_cast<uint32_t>(length));
    } else {
        std::string full = baseDirectory + name;
        FILE* f = std::fopen(full.c_str(), "rb");
        if (!f) fatalError("FILE NOT FOUND %s IN %s%s", full.c_str(), "directory", ".");
        std::fseek(f, 0, SEEK_END);
        long length = std::ftell(f);
        std::fseek(f, 0, SEEK_SET);
        if (length < 0) length = 0;
        unsigned char* block = allocateBlock(static_cast<uint64_t>(length));
        if (!block) fatalError("MEMORY ALLOC ERROR %s IN %s", full.c_str(), "directory");
        size_t got = std::fread(block, 1, static_cast<size_t>(length), f);
        std::fclose(f);
        block[got] = 0;
        buffer = new qFileBuffer(name, block, static_cast<uint32_t>(got));
    }
    cache.push_back(buffer);
    return buffer;
}

bool qFileSystem::locate(const std::string& entry) {
    if (!archive || entry.size() >= kMaxEntryName) return false;
    auto it = entries.find(folded(entry));
    return it != entries.end() && unzGoToFilePos64(archive, &it->second) == UNZ_OK;
}

bool qFileSystem::exists(const std::string& name) {
    if (!archiveName.empty()) {
        std::string entry = withSlashes(name);
        if (!locate(entry)) fatalError("%s NOT FOUND!", entry.c_str());
        return true;
    }
    std::string full = baseDirectory + name;
    FILE* f = std::fopen(full.c_str(), "rb");
    if (!f) fatalError("%s NOT FOUND!", full.c_str());
    std::fclose(f);
    return true;
}
