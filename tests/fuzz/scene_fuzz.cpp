// Scene files: the input parsed as a scene of the sample archive's scenes
// folder ("data\scenes\"), whose mesh files and texture maps the sample
// archive serves. Materials read their values and maps but compile no effect
// (the shader node is off: the cgeffect target fuzzes the effect, and its GL
// programs would make each input a hundred times slower). What the scene
// made is freed afterwards: a scene owns none of it, the show keeps it.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "assets/qGeomObject.h"
#include "assets/qLightObject.h"
#include "assets/qMap.h"
#include "assets/qMaterial.h"
#include "assets/qScene.h"
#include "assets/qSceneContext.h"
#include "core/globals.h"
#include "core/qFileSystem.h"
#include "support/TestSupport.h"

namespace {

const char* const kName = "data\\scenes\\fuzz.xml";

void release(qScene& scene) {
    for (qLightObject* light : scene.lights) delete light;
    for (qMaterial* material : scene.materials) delete material;
    for (qGeomObject* object : scene.objects) delete object;
    delete scene.environmentMap;
    scene.lights.clear();
    scene.materials.clear();
    scene.objects.clear();
    scene.environmentMap = nullptr;
}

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
    release(scene);
    return 0;
}
