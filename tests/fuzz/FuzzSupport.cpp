#include "FuzzSupport.h"

#include <cstdlib>
#include <memory>

#include "core/qFileSystem.h"
#include "support/FatalTrap.h"
#include "support/TestSupport.h"

namespace fuzz {

namespace {
std::unique_ptr<testsupport::TempDir> scratch;
std::unique_ptr<testsupport::GLContext> gl;
int glUses = 0;
constexpr int kInputsPerGLContext = 100;
}  // namespace

void initialise() {
    if (scratch) return;
    setenv("MORVANE_ANSWER", "yes", 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    scratch = std::make_unique<testsupport::TempDir>();
}

void run(const std::function<void()>& reader) { testsupport::catchFatal(reader); }

const std::string& scratchDir() {
    initialise();
    return scratch->path();
}

ServedFile::ServedFile(const std::string& name, const uint8_t* data, size_t size) {
    std::string entry = name;
    for (char& c : entry)
        if (c == '\\') c = '/';
    testsupport::writeZip(scratchDir() + "/data.dat", {{entry, text(data, size)}}, true);
    testsupport::ScopedChdir cd(scratchDir());
    fileSystem.open();
}

ServedFile::~ServedFile() {
    for (qFileBuffer* buffer : fileSystem.cache) {
        std::free(buffer->data);
        delete buffer;
    }
    fileSystem.cache.clear();
}

CgFuzzContext::CgFuzzContext() {
    if (!gl || ++glUses % kInputsPerGLContext == 0) {
        gl.reset();
        gl = std::make_unique<testsupport::GLContext>(64, 64);
        if (!gl->ok()) std::abort();
    }
    context = cgCreateContext();
    cgGLRegisterStates(context);
    cgGLSetManageTextureParameters(context, CG_TRUE);
}

CgFuzzContext::~CgFuzzContext() {
    cgDestroyContext(context);
    cgGetError();
}

std::string text(const uint8_t* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

}  // namespace fuzz
