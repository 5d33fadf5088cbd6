#pragma once
// What every fuzz target shares. A target is one file, <name>_fuzz.cpp, that
// defines LLVMFuzzerTestOneInput and runs its reader inside fuzz::run; its
// seeds live in corpus/<name>/ and the inputs that once failed in
// regressions/<name>/ (see tests/fuzz/CMakeLists.txt and scripts/fuzz).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/cg/Cg.h"

namespace fuzz {

// Answers question boxes with yes and keeps video and audio off any device;
// the first call also makes the scratch folder.
void initialise();

// Runs the reader. A fatal message (bad input ends the program with a clear
// text and code) is a correct outcome: it is caught and the run goes on.
// Anything else, a crash or a sanitizer report, is a fault.
void run(const std::function<void()>& reader);

// A folder of this process's own, removed when it ends.
const std::string& scratchDir();

// The sample archive that a build makes (build/sample/data.dat), or the one
// MORVANE_SAMPLE_ARCHIVE names: the files that scene inputs name come from it.
std::string sampleArchive();

// The bytes as text: a copy that ends with a zero byte.
std::string text(const uint8_t* data, size_t size);

// The input as the one file of "data.dat", with the program's global file
// system opened on it for the object's lifetime: the readers then find it by
// name (name in the program's spelling, "data\\demo.xml") as they do in a show.
class ServedFile {
public:
    ServedFile(const std::string& name, const uint8_t* data, size_t size);
    ~ServedFile();
    ServedFile(const ServedFile&) = delete;
    ServedFile& operator=(const ServedFile&) = delete;
};

// A Cg context for one input, on a hidden GL context that is made afresh
// every hundred inputs: GL keeps the shaders the Cg layer compiled into it
// (and the buffers of static meshes). The texture cache and the compile
// cache are emptied with it.
class CgFuzzContext {
public:
    CgFuzzContext();
    ~CgFuzzContext();
    CgFuzzContext(const CgFuzzContext&) = delete;
    CgFuzzContext& operator=(const CgFuzzContext&) = delete;
    CGcontext context = nullptr;
};

// Reads small numbers from the front of the input, then hands out the rest.
class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : data(data), size(size) {}
    uint8_t byte() { return size ? (--size, *data++) : 0; }
    uint32_t u32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t(byte()) << (8 * i);
        return v;
    }
    const uint8_t* rest() const { return data; }
    size_t restSize() const { return size; }

private:
    const uint8_t* data;
    size_t size;
};

}  // namespace fuzz
