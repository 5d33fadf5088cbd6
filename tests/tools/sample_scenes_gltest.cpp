// The sample archive's shared scenes, loaded and drawn by the engine: what the
// demo and the show's parts take from them.
#include <gtest/gtest.h>
#include <epoxy/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "assets/qGeomObject.h"
#include "assets/qLightObject.h"
#include "assets/qMaterial.h"
#include "assets/qMesh.h"
#include "assets/qScene.h"
#include "core/globals.h"
#include "support/TestSupport.h"
#include "tools/SceneView.h"

namespace {

class SampleScenes : public scenetest::SampleArchiveScenes {
protected:
    // A cleared frame seen as a part sees it: camera, then the Z-up turn.
    void view(const Vec3& eye, const Vec3& target) { scenetest::view(eye, target, kWidth, kHeight); }

    // How many pixels are not black, and the mean colour of those.
    struct Frame {
        int lit = 0;
        double red = 0, green = 0, blue = 0;
    };
    Frame frame() const {
        Frame f;
        std::vector<unsigned char> px = gl->readPixels();
        for (size_t i = 0; i < px.size(); i += 4) {
            if (px[i] + px[i + 1] + px[i + 2] < 12) continue;
            ++f.lit;
            f.red += px[i];
            f.green += px[i + 1];
            f.blue += px[i + 2];
        }
        if (f.lit) {
            f.red /= f.lit;
            f.green /= f.lit;
            f.blue /= f.lit;
        }
        return f;
    }
};

float extent(const qMeshTNV& mesh) {
    float r = 0;
    for (const VertexTNV& v : mesh.vertices)
        for (float c : v.position) r = std::max(r, std::fabs(c));
    return r;
}

TEST_F(SampleScenes, Part1HoldsTheLitCubeWithItsMaterial) {
    auto s = load("part1");
    ASSERT_FALSE(s->objects.empty());
    ASSERT_FALSE(s->lights.empty());
    qGeomObject* cube = s->objects[0];
    ASSERT_NE(cube->material, nullptr);
    EXPECT_EQ(cube->material->maps.count("diffuse"), 1u);
    EXPECT_EQ(cube->material->maps.count("selfillum"), 1u);
    auto* mesh = dynamic_cast<qMeshTNV*>(cube->mesh);
    ASSERT_NE(mesh, nullptr);
    EXPECT_TRUE(mesh->isStatic);
    // The cube sets cull with a bounding sphere of radius 0.476314.
    EXPECT_NEAR(extent(*mesh) * std::sqrt(3.0f), 0.476314f, 1e-3f);

    // Cubes under the one material keep the colours they are drawn in.
    qMaterial* material = cube->material;
    cube->material = nullptr;
    cube->transformEnabled = true;
    cube->pos = {0, 3, 0};
    cube->rot = {30, 20, 10};
    auto colourOf = [&](float r, float g, float b) {
        view({0, 0, 0}, {0, 0, 1});
        s->applyLights(0);
        material->begin();
        glColor3f(r, g, b);
        cube->update(0);
        material->end();
        return frame();
    };
    Frame red = colourOf(1, 0, 0);
    Frame green = colourOf(0, 1, 0);
    ASSERT_GT(red.lit, 200);
    EXPECT_GT(red.red, 3 * red.green);
    EXPECT_GT(green.green, 3 * green.red);
    cube->material = material;
}

TEST_F(SampleScenes, Part41HoldsALitObjectWithAMaterial) {
    auto s = load("part41");
    ASSERT_FALSE(s->objects.empty());
    ASSERT_FALSE(s->lights.empty());
    qGeomObject* o = s->objects[0];
    ASSERT_NE(o->material, nullptr);
    ASSERT_NE(o->mesh, nullptr);
    // Part four's camera starts 70 in front of it, drawn 10 to the side.
    view({0, 5, -70}, {0, 0, 0});
    s->applyLights(0);
    glTranslatef(10, 0, 0);
    scenetest::drawInItsMaterial(*o);
    Frame f = frame();
    EXPECT_GT(f.lit, 800);
    EXPECT_GT(f.red, 60);
}

TEST_F(SampleScenes, Part42HoldsTheHeadAndItsMorphPairs) {
    auto s = load("part42");
    ASSERT_GE(s->materials.size(), 2u);
    ASSERT_GE(s->objects.size(), 6u);
    for (int i = 0; i < 6; ++i) ASSERT_NE(s->objects[i]->mesh, nullptr) << i;
    // Piece A morphs object 5 into object 1 (the eyes), piece B object 0 into
    // object 4 (the jaw and the brows).
    const std::pair<int, int> pairs[] = {{5, 1}, {0, 4}};
    for (const auto& p : pairs) {
        SCOPED_TRACE(std::to_string(p.first) + " -> " + std::to_string(p.second));
        auto* from = dynamic_cast<qMeshTNV*>(s->objects[p.first]->mesh);
        auto* to = dynamic_cast<qMeshTNV*>(s->objects[p.second]->mesh);
        ASSERT_TRUE(from && to);
        // Static: the part draws copies of them, which draw from their own lists.
        EXPECT_TRUE(from->isStatic);
        EXPECT_TRUE(to->isStatic);
        ASSERT_GE(to->vertices.size(), from->vertices.size());
        ASSERT_EQ(from->triangles.size(), to->triangles.size());
        double moved = 0;
        for (size_t i = 0; i < from->vertices.size(); ++i)
            for (int k = 0; k < 3; ++k)
                moved = std::max(moved, static_cast<double>(std::fabs(from->vertices[i].position[k] -
                                                                       to->vertices[i].position[k])));
        EXPECT_GT(moved, 0.5);
    }

    // The head as part four draws it halfway through a morph: material 0 on
    // objects 2 and 3 and piece B, material 1 on piece A.
    qMeshTNV a, b;
    a.copyFrom(*dynamic_cast<qMeshTNV*>(s->objects[5]->mesh));
    b.copyFrom(*dynamic_cast<qMeshTNV*>(s->objects[0]->mesh));
    for (qGeomObject* o : s->objects) o->material = nullptr;
    auto* targetA = dynamic_cast<qMeshTNV*>(s->objects[1]->mesh);
    auto* targetB = dynamic_cast<qMeshTNV*>(s->objects[4]->mesh);
    for (size_t i = 0; i < a.vertices.size(); ++i)
        for (int k = 0; k < 3; ++k)
            a.vertices[i].position[k] += 0.5f * (targetA->vertices[i].position[k] - a.vertices[i].position[k]);
    for (size_t i = 0; i < b.vertices.size(); ++i)
        for (int k = 0; k < 3; ++k)
            b.vertices[i].position[k] += 0.5f * (targetB->vertices[i].position[k] - b.vertices[i].position[k]);
    view({0, 5, -45}, {0, 0, 0});
    s->applyLights(0);
    glPushMatrix();
    glTranslatef(10, 0, 0);
    s->materials[0]->begin();
    s->objects[2]->update(0);
    s->objects[3]->update(0);
    b.render();
    s->materials[0]->end();
    s->materials[1]->begin();
    a.render();
    s->materials[1]->end();
    glPopMatrix();
    glDisable(GL_DEPTH_TEST);
    std::vector<unsigned char> px = gl->readPixels();
    int skin = 0, eyes = 0;
    for (size_t i = 0; i < px.size(); i += 4) {
        if (px[i] > 90 && px[i] > px[i + 2] + 20) ++skin;
        if (px[i + 2] > 120 && px[i + 2] > px[i] + 40) ++eyes;
    }
    EXPECT_GT(skin, 600);
    EXPECT_GT(eyes, 15);
}

}  // namespace
