// Scene files: the input parsed as a scene of the sample archive's scenes
// folder ("data\scenes\"), whose mesh files and texture maps the sample
// archive serves. Materials read their values and maps but compile no effect
// (the shader node is off: the cgeffect target fuzzes the effect, and its GL
// programs would make each input a hundred times slower). The scene frees
// what it made when it goes.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "assets/qScene.h"
#include "assets/qSceneContext.h"
#include "core/globals.h"
#include "core/qFileSystem.h"
#include "support/TestSupport.h"

namespace {

const char* const kName = "data\\scenes\\fuzz.xml";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::initialise();
    const std::string archive = fuzz::sampleArchive();
    if (access(archive.c_str(), R_OK) != 0) {
        std::fprintf(stderr, "fuzz_scene serves the sample archive %s: build it first (scripts/build build)\n",
                     archive.c_str());
        std::exit(2);
    }
    testsupport::ScopedChdir cd(archive.substr(0, archive.rfind('/')));
    fileSystem.open();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::CgFuzzContext cg;  // the GL context that textures and static meshes need
    shaderManager.enable = false;
    qScene scene;
    scene.fileName = kName;
    enterScenePath(kName);
    fuzz::run([&] {
        scene.loadBuffer(kName, data, size);
    });
    return 0;
}
