// Scene costs: loading a material (its effect compiled anew or found in the
// compile cache) and drawing a scene of many objects.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include <epoxy/gl.h>

#include "assets/qGeomObject.h"
#include "assets/qMaterial.h"
#include "assets/qMesh.h"
#include "assets/qScene.h"
#include "core/globals.h"
#include "platform/cg/CgCompiler.h"
#include "support/MeshBytes.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"

namespace {

std::string contentFile(const std::string& relative) {
    return testsupport::readFile(std::string(MORVANE_SOURCE_DIR) + "/content/data/" + relative);
}

// Parsed once into Stage::document for the load benchmarks, and written into every cube scene so
// that material_ref="0" has a material to name.
const char* const kMaterial =
    "<material name=\"m\"><diffuse value=\"0.8,0.8,0.8\"/><specular value=\"1,1,1\"/>"
    "<shine value=\"0.2\"/><shinestrength value=\"0.5\"/>"
    "<map_diffuse><bitmap value=\"d.png\"/><uoffset value=\"0\"/><voffset value=\"0\"/>"
    "<utiling value=\"1\"/><vtiling value=\"1\"/><angle value=\"0\"/></map_diffuse></material>";

// A cube of half size 0.5: four vertices and two triangles a face.
std::string cubeFile() {
    std::vector<VertexTNV> v;
    std::vector<Triangle> t;
    for (int axis = 0; axis < 3; ++axis)
        for (float side : {-0.5f, 0.5f}) {
            // Index of this face's first vertex; six faces of four give 24 vertices, well inside
            // uint16_t.
            const uint16_t base = static_cast<uint16_t>(v.size());
            const float corners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
            for (const auto& c : corners) {
                // The corner shifted by 0.5 fills the first two members with 0 or 1: corner (-0.5,
                // -0.5) gives (0, 0), corner (0.5, 0.5) gives (1, 1).
                VertexTNV x{c[0] + 0.5f, c[1] + 0.5f, {0, 0, 0}, {0, 0, 0}};
                // side * 2 turns -0.5 or 0.5 into a unit normal of -1 or 1 along the face's axis.
                x.normal[axis] = side * 2;
                x.position[axis] = side;
                // The other two axes take the corner in cyclic order: axis 0, side 0.5 and corner
                // (-0.5, 0.5) give position (0.5, -0.5, 0.5).
                x.position[(axis + 1) % 3] = c[0];
                x.position[(axis + 2) % 3] = c[1];
                v.push_back(x);
            }
            // The quad base..base+3 is split into the triangles 0-1-2 and 0-2-3.
            t.push_back({base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2)});
            t.push_back({base, static_cast<uint16_t>(base + 2), static_cast<uint16_t>(base + 3)});
        }
    return testsupport::meshFile<VertexTNV>(1, t, v, true);
}

// 900 fills layOut's 30 x 30 grid exactly; the scene benchmarks skip when the loaded scene holds
// any other count.
const int kCubes = 900;

// A scene of kCubes objects sharing one mesh file, all in material 0 or in none.
std::string cubeScene(bool withMaterial) {
    // One directional light whose tm fields all read "0,0,1", ahead of the material and the
    // objects.
    std::string s = "<scene><lightobject><light_type value=\"Directional\"/><tm>";
    for (const char* v : {"inherit_position", "inherit_rotation", "inherit_scale", "row0", "row1", "row2", "row3",
                          "position", "rotation_axis", "scale"})
        s += std::string("<") + v + " value=\"0,0,1\"/>";
    s += "<rotation_angle value=\"0\"/></tm><lightsettings><color value=\"1,1,1\"/></lightsettings></lightobject>";
    s += kMaterial;
    // Every object names the same cube.msh, so one mesh file serves all 900.
    for (int i = 0; i < kCubes; ++i)
        s += std::string("<geomobject") + (withMaterial ? " material_ref=\"0\"" : "") +
             "><mesh filename=\"cube.msh\"/></geomobject>";
    return s + "</scene>";
}

// One GL context, archive and Cg context for the whole run.
struct Stage {
    // The GL context is built first as the member initialiser, then the archive is opened, then
    // the Cg context is made; ready is true only when both contexts came up, and the material
    // document is parsed either way.
    Stage() : gl(64, 64) {
        testsupport::openArchive({{"data/material.cgfx", contentFile("material.cgfx")},
                                  {"d.png", testsupport::encodePng(testsupport::solidImage(64, 64, {200, 90, 40}))},
                                  {"cube.msh", cubeFile()},
                                  {"cubes.xml", cubeScene(false)},
                                  {"cubesInMaterial.xml", cubeScene(true)}});
        // Set before createContext, whose result together with the GL context's decides ready.
        shaderManager.enable = true;
        ready = gl.ok() && shaderManager.createContext();
        document.Parse(kMaterial);
    }
    testsupport::GLContext gl;
    TiXmlDocument document;
    bool ready = false;
};

// Built on first use and kept for the whole run, so every benchmark in the file shares one
// context, archive and material document.
Stage& stage() {
    static Stage s;
    return s;
}

void loadMaterial(benchmark::State& state, bool fresh) {
    Stage& s = stage();
    if (!s.ready) {
        state.SkipWithError("no GL or Cg context");
        return;
    }
    qScene::current = nullptr;
    // A fresh load compiles: nothing is taken from the disk cache.
    testsupport::ScopedEnv noDiskCache("XDG_CACHE_HOME", fresh ? "/dev/null" : std::getenv("XDG_CACHE_HOME"));
    for (auto _ : state) {
        // The fresh variant also empties the in-process compile cache each time, so every load
        // compiles; the cached variant leaves it, so after the first load the effect is found
        // there.
        if (fresh) cgx::clearCompileCache();
        // The material is freed at the end of each iteration, so every iteration creates a whole
        // new one.
        std::unique_ptr<qMaterial> m(qMaterial::create(s.document.RootElement()));
        if (!m) state.SkipWithError("the material did not load");
        benchmark::DoNotOptimize(m.get());
    }
}

void BM_MaterialLoadFresh(benchmark::State& state) { loadMaterial(state, true); }
void BM_MaterialLoadCached(benchmark::State& state) { loadMaterial(state, false); }

// Spreads the objects of a scene over a 30 x 30 grid in front of the camera.
void layOut(qScene& scene) {
    // x and y run from -15 to 14 at z = -40: object 31 sits at (-14, -14, -40), and its rot[0] of
    // 31 is the angle the bare loop turns it about z.
    for (size_t i = 0; i < scene.objects.size(); ++i) {
        qGeomObject* o = scene.objects[i];
        o->transformEnabled = true;
        o->pos = {static_cast<float>(i % 30) - 15, static_cast<float>(i / 30) - 15, -40};
        o->rot = {static_cast<float>(i), 0, 0};
    }
}

// The viewport matches the 64 x 64 context; near 1 and far 100 keep z = -40 inside the depth
// range, and the near half-width of 0.5 widens to 20 at distance 40, so the grid's -15..14 fits in
// view.
void view() {
    glViewport(0, 0, 64, 64);
    glEnable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-0.5, 0.5, -0.5, 0.5, 1, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// Waits for the GL outside the timing, so that each iteration measures the
// CPU side of its own draws.
void drain(benchmark::State& state) {
    state.PauseTiming();
    glFinish();
    state.ResumeTiming();
}

// The baseline: the same mesh drawn kCubes times in the same places, without objects.
void BM_Cubes900Bare(benchmark::State& state) {
    Stage& s = stage();
    if (!s.ready) return state.SkipWithError("no GL or Cg context");
    qScene scene;
    scene.fileName = "cubes.xml";
    if (!scene.init() || scene.objects.size() != kCubes) return state.SkipWithError("the scene did not load");
    layOut(scene);
    // All objects share one mesh, so the first object's mesh is drawn in every object's place.
    qMesh* mesh = scene.objects[0]->mesh;
    view();
    for (auto _ : state) {
        // Lights are applied once a frame, before any cube is drawn.
        scene.applyLights(0);
        for (const qGeomObject* o : scene.objects) {
            // Push and pop leave view()'s modelview unchanged from one cube to the next; each cube
            // is translated, then turned rot[0] degrees about z.
            glPushMatrix();
            glTranslatef(o->pos[0], o->pos[1], o->pos[2]);
            glRotatef(o->rot[0], 0, 0, 1);
            mesh->render();
            glPopMatrix();
        }
        drain(state);
    }
}

void drawScene(benchmark::State& state, const char* file) {
    Stage& s = stage();
    if (!s.ready) return state.SkipWithError("no GL or Cg context");
    qScene scene;
    scene.fileName = file;
    if (!scene.init() || scene.objects.size() != kCubes) return state.SkipWithError("the scene did not load");
    layOut(scene);
    view();
    for (auto _ : state) {
        // The scene's own update at time 0 does the frame's whole work, to set against the bare
        // loop's same mesh in the same places.
        scene.update(0);
        drain(state);
    }
}

void BM_Cubes900Scene(benchmark::State& state) { drawScene(state, "cubes.xml"); }
void BM_Cubes900SceneEachInItsMaterial(benchmark::State& state) { drawScene(state, "cubesInMaterial.xml"); }

}  // namespace

// The loads report in milliseconds, the 900-cube draws in microseconds.
BENCHMARK(BM_MaterialLoadFresh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MaterialLoadCached)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cubes900Bare)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Cubes900Scene)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Cubes900SceneEachInItsMaterial)->Unit(benchmark::kMicrosecond);
