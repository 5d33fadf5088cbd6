// The sample archive's own scenes of parts one, five and six, loaded by the
// engine: what the parts take from them and that they stand where the parts
// look.
#include <gtest/gtest.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "assets/qGeomObject.h"
#include "assets/qLightObject.h"
#include "assets/qMap.h"
#include "assets/qMaterial.h"
#include "assets/qMesh.h"
#include "assets/qScene.h"
#include "core/globals.h"
#include "support/TestSupport.h"
#include "tools/SceneView.h"

namespace {

class SamplePartScenes : public scenetest::SampleArchiveScenes {};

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

TEST_F(SamplePartScenes, Part5HoldsAnObjectWorthWringing) {
    auto s = load("part5");
    ASSERT_FALSE(s->objects.empty());
    ASSERT_FALSE(s->lights.empty());
    qGeomObject* o = s->objects[0];
    ASSERT_NE(o->material, nullptr);
    EXPECT_EQ(o->material->maps.count("diffuse"), 1u);
    auto* mesh = dynamic_cast<qMeshTNV*>(o->mesh);
    ASSERT_NE(mesh, nullptr);
    EXPECT_GT(mesh->vertices.size(), 2000u);
    // The twist turns the inner vertices faster: they must lie at many
    // distances from the origin, the outer ones several times farther out.
    float nearest = 1e9f, farthest = 0;
    for (const VertexTNV& v : mesh->vertices) {
        const float d = std::hypot(v.position[0], v.position[1], v.position[2]);
        nearest = std::min(nearest, d);
        farthest = std::max(farthest, d);
    }
    EXPECT_GT(farthest / nearest, 4);
    // Seen as part five sees it: from z = -151, about 550 in front.
    scenetest::view({0, 0, -150.98f}, {0.24f, -0.15f, -150.02f}, kWidth, kHeight, false);
    s->applyLights(0);
    glTranslatef(0, 0, 400);
    scenetest::drawInItsMaterial(*o);
    glDisable(GL_DEPTH_TEST);
    // Lit, and blue steel.
    int lit = 0;
    double blue = 0;
    const std::vector<unsigned char> px = gl->readPixels();
    for (size_t i = 0; i < px.size(); i += 4)
        if (px[i] + px[i + 1] + px[i + 2] >= 12) {
            ++lit;
            blue += px[i + 2];
        }
    EXPECT_GT(lit, 500);
    EXPECT_GT(blue / std::max(lit, 1), 40);
}

// Runs of lit columns: the letters of a word seen from the front.
int letterRuns(const std::vector<unsigned char>& px, int width, int height) {
    int runs = 0;
    bool inRun = false;
    for (int x = 0; x < width; ++x) {
        bool lit = false;
        for (int y = 0; y < height && !lit; ++y) {
            const size_t i = (static_cast<size_t>(y) * width + x) * 4;
            lit = px[i] + px[i + 1] + px[i + 2] > 30;
        }
        if (lit && !inRun) ++runs;
        inRun = lit;
    }
    return runs;
}

TEST_F(SamplePartScenes, TextScenesSpellTheirWordsInExtrudedLetters) {
    const struct {
        const char* scene;
        int letters;
    } words[] = {{"text_code", 4}, {"text_music", 5}, {"text_2d", 2}, {"text_3d", 2}};
    for (const auto& w : words) {
        SCOPED_TRACE(w.scene);
        auto s = load(w.scene);
        ASSERT_EQ(s->objects.size(), 1u);
        ASSERT_NE(s->objects[0]->material, nullptr);
        auto* mesh = dynamic_cast<qMeshTNV*>(s->objects[0]->mesh);
        ASSERT_NE(mesh, nullptr);
        // Centred, reading along x, z up, a slab along y.
        const Box b = boxOf(*mesh);
        int facingViewer = 0;
        for (const VertexTNV& v : mesh->vertices) facingViewer += v.normal[1] < -0.99f;
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(b.low[k] + b.high[k], 0, 0.01f) << "axis " << k;
        EXPECT_GT(b.high[0], b.high[2]);
        EXPECT_NEAR(b.high[1] - b.low[1], 18, 0.01f);
        EXPECT_GT(facingViewer, 20);
        // From the front, far enough back for the whole word.
        const float distance = b.high[0] / std::tan(30 * 3.14159265f / 180) / (4.0f / 3.0f) * 1.2f;
        scenetest::view({0, 0, -distance}, {0, 0, 0}, kWidth, kHeight);
        s->update(0);
        glDisable(GL_DEPTH_TEST);
        EXPECT_EQ(letterRuns(gl->readPixels(), kWidth, kHeight), w.letters);
    }
}

}  // namespace
