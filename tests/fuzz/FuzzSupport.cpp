#include "FuzzSupport.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <memory>

#include "assets/qTexture.h"
#include "core/qFileSystem.h"
#include "platform/cg/CgCompiler.h"
#include "support/FatalTrap.h"
#include "support/TestSupport.h"

namespace fuzz {

namespace {
std::unique_ptr<testsupport::TempDir> scratch;
std::unique_ptr<testsupport::GLContext> gl;
int glUses = 0;
constexpr int kInputsPerGLContext = 100;

// Every library loaded so far stays loaded until the process ends: the GL
// driver is otherwise unloaded with the last context, and a leak report at
// exit could no longer name the library its allocations came from.
void pinLoadedLibraries() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            if (info->dlpi_name && *info->dlpi_name) dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

}  // namespace

void initialise() {
    if (scratch) return;
    setenv("MORVANE_ANSWER", "yes", 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    scratch = std::make_unique<testsupport::TempDir>();
    // Nothing of the inputs is kept on disk, where every run would pile up
    // entries; Mesa keeps its shaders for this run only.
    setenv("XDG_CACHE_HOME", "/dev/null", 1);
    setenv("MESA_SHADER_CACHE_DIR", scratch->file("mesa").c_str(), 0);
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
        textureCache.clear();  // its names belonged to the context just ended
        cgx::clearCompileCache();  // or it grows by every input
        gl = std::make_unique<testsupport::GLContext>(64, 64);
        if (!gl->ok()) std::abort();
        pinLoadedLibraries();
    }
    context = cgCreateContext();
    cgGLRegisterStates(context);
    cgGLSetManageTextureParameters(context, CG_TRUE);
}

CgFuzzContext::~CgFuzzContext() {
    cgDestroyContext(context);
    cgGetError();
}

std::string sampleArchive() {
    const char* named = std::getenv("MORVANE_SAMPLE_ARCHIVE");
    return named && *named ? named : std::string(MORVANE_SOURCE_DIR) + "/build/sample/data.dat";
}

std::string text(const uint8_t* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

}  // namespace fuzz
