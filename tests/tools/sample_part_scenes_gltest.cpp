// The sample archive's own scenes of parts one and six, loaded by the engine:
// what the parts take from them and that they stand where the parts look.
#include <gtest/gtest.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "assets/qGeomObject.h"
#include "assets/qLightObject.h"
#include "assets/qMap.h"
#include "assets/qMaterial.h"
#include "assets/qMesh.h"
#include "assets/qScene.h"
#include "core/globals.h"
#include "support/TestSupport.h"

namespace {

const std::string kSampleDir = std::string(MORVANE_BINARY_DIR) + "/sample";

class SamplePartScenes : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        testsupport::ScopedChdir cd(kSampleDir);
        fileSystem.open();
        gl = new testsupport::GLContext(64, 48);
        shaderManager.enable = true;
        ready = gl->ok() && shaderManager.createContext();
    }
    static void TearDownTestSuite() {
        delete gl;
        gl = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(ready); }

    std::unique_ptr<qScene> load(const std::string& name) {
        auto s = std::make_unique<qScene>();
        s->fileName = "data\\scenes\\" + name + ".xml";
        EXPECT_TRUE(s->init()) << name;
        return s;
    }

    static testsupport::GLContext* gl;
    static bool ready;
};
testsupport::GLContext* SamplePartScenes::gl = nullptr;
bool SamplePartScenes::ready = false;

struct Box {
    Vec3 low{1e9f, 1e9f, 1e9f}, high{-1e9f, -1e9f, -1e9f};
    void add(const Vec3& p) {
        for (int k = 0; k < 3; ++k) {
            low[k] = std::min(low[k], p[k]);
            high[k] = std::max(high[k], p[k]);
        }
    }
};

Box boxOf(const qMeshTNV& mesh) {
    Box b;
    for (const VertexTNV& v : mesh.vertices) b.add(v.position);
    return b;
}

TEST_F(SamplePartScenes, HengerIsALitTexturedObjectAboutTheZAxis) {
    auto s = load("henger");
    ASSERT_FALSE(s->objects.empty());
    ASSERT_FALSE(s->lights.empty());
    qGeomObject* henger = s->objects[0];
    ASSERT_NE(henger->material, nullptr);
    auto diffuse = henger->material->maps.find("diffuse");
    ASSERT_NE(diffuse, henger->material->maps.end());
    EXPECT_NE(diffuse->second->texture.id, 0u);
    auto* mesh = dynamic_cast<qMeshTNV*>(henger->mesh);
    ASSERT_NE(mesh, nullptr);
    // Upright and centred, so that turning it about Z keeps it in place, and
    // inside the cube grid (which spans -16 to 20) that gathers round it.
    const Box b = boxOf(*mesh);
    EXPECT_NEAR(b.low[0], -b.high[0], 0.05f);
    EXPECT_NEAR(b.low[1], -b.high[1], 0.05f);
    EXPECT_GT(b.high[2] - b.low[2], 2 * (b.high[0] - b.low[0]));
    EXPECT_LT(b.high[0], 16);
    EXPECT_LT(b.high[2], 20);
}

TEST_F(SamplePartScenes, PartSixsSceneLinesTheYAxisItSlidesAlong) {
    auto s = load("part6");
    ASSERT_GE(s->objects.size(), 50u);
    ASSERT_FALSE(s->lights.empty());
    Box all;
    int nearTheAxis = 0;
    for (qGeomObject* o : s->objects) {
        ASSERT_NE(o->material, nullptr);
        auto* mesh = dynamic_cast<qMeshTNV*>(o->mesh);
        ASSERT_NE(mesh, nullptr);
        const Box b = boxOf(*mesh);
        all.add(b.low);
        all.add(b.high);
        const float x = (b.low[0] + b.high[0]) / 2, z = (b.low[2] + b.high[2]) / 2;
        nearTheAxis += std::hypot(x, z) < 150 ? 1 : 0;
    }
    EXPECT_EQ(nearTheAxis, static_cast<int>(s->objects.size()));
    // The part moves it from -300 at its start by 100 units a second, past a
    // camera that starts at y = -320: objects from well behind the camera to
    // well ahead of it in every second of the part.
    EXPECT_LT(all.low[1], -320 - 300 - 500);
    EXPECT_GT(all.high[1], 300);
}

}  // namespace
