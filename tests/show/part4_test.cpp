// Part four without GL: the morph of the head's moving pieces, what the
// selector curves choose, and what "part42" must hold for the head.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "assets/qGeomObject.h"
#include "assets/qMaterial.h"
#include "assets/qMesh.h"
#include "assets/qScene.h"
#include "show/qPart4.h"

namespace {

// A TNV mesh of the given positions, each vertex with its own texture
// coordinates and normal.
std::unique_ptr<qMeshTNV> meshOf(const std::vector<Vec3>& positions) {
    // Each vertex's s is its index and its normal is +z. The morph tests can then check that
    // texture coordinates survive and that only positions are written.
    auto m = std::make_unique<qMeshTNV>();
    m->isStatic = false;
    for (size_t i = 0; i < positions.size(); ++i) {
        VertexTNV v{};
        v.s = static_cast<float>(i);
        v.t = 0.5f;
        v.normal = {0, 0, 1};
        v.position = positions[i];
        m->vertices.push_back(v);
    }
    return m;
}

// Every position becomes source + weight * (target - source), and the weight is not clamped. At
// 1.5, vertex 0 gives 0 + 1.5 * (2 - 0) = 3, and at -0.5 it gives -1. The target's fourth vertex
// has no counterpart in the three-vertex piece and is ignored.
TEST(Part4, MorphFollowsTheWeightAlongTheLineFromSourceToTarget) {
    auto source = meshOf({{0, 0, 0}, {1, 2, 3}, {-4, 0, 2}});
    auto target = meshOf({{2, 0, 0}, {1, 0, 3}, {-4, 4, -2}, {9, 9, 9}});  // one vertex more than the source
    struct Case {
        const char* what;
        float weight;
        std::vector<Vec3> want;
    } cases[] = {
        {"0: the source's shape", 0, {{0, 0, 0}, {1, 2, 3}, {-4, 0, 2}}},
        {"1: the target's shape", 1, {{2, 0, 0}, {1, 0, 3}, {-4, 4, -2}}},
        {"halfway", 0.5f, {{1, 0, 0}, {1, 1, 3}, {-4, 2, 0}}},
        {"past the target", 1.5f, {{3, 0, 0}, {1, -1, 3}, {-4, 6, -4}}},
        {"before the source", -0.5f, {{-1, 0, 0}, {1, 3, 3}, {-4, -2, 4}}},
    };
    // Each case copies the source afresh, so no case starts from the positions the last one wrote.
    for (const Case& c : cases) {
        qMeshTNV piece;
        piece.copyFrom(*source);
        // These normals differ from the meshes' +z, so finding them unchanged afterwards shows
        // that the morph leaves normals alone.
        for (VertexTNV& v : piece.vertices) v.normal = {0, 1, 0};  // the frame's own normals stay
        morphPositions(piece, *source, *target, c.weight);
        ASSERT_EQ(piece.vertices.size(), 3u) << c.what;
        for (size_t i = 0; i < 3; ++i) {
            for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(piece.vertices[i].position[k], c.want[i][k]) << c.what << " " << i;
            EXPECT_EQ(piece.vertices[i].normal, (Vec3{0, 1, 0})) << c.what;
            EXPECT_EQ(piece.vertices[i].s, static_cast<float>(i)) << c.what;
        }
    }
}

// The piece has two vertices but the target only one. Vertex 0 takes the target's position and
// vertex 1 keeps the source's.
TEST(Part4, MorphLeavesVerticesPastEitherListAlone) {
    auto source = meshOf({{0, 0, 0}, {1, 1, 1}});
    auto shortTarget = meshOf({{4, 4, 4}});
    qMeshTNV piece;
    piece.copyFrom(*source);
    morphPositions(piece, *source, *shortTarget, 1);
    EXPECT_EQ(piece.vertices[0].position, (Vec3{4, 4, 4}));
    EXPECT_EQ(piece.vertices[1].position, (Vec3{1, 1, 1}));
}

// By these cases, the head is drawn only when drawHead is above 0.5, and the cloud only when
// startEndParticle is above 0.5. The knot is drawn when neither is. postEffect is truncated
// towards zero: 0 gives the blur, so -0.3 does too, and 1 gives the motion blur. Any other value,
// including -1, not-a-number and 3e9, gives no effect.
TEST(Part4, SelectorCurvesChooseHeadKnotCloudAndEffect) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    using C = qPart4Choice;
    struct Case {
        const char* what;
        float drawHead, startEndParticle, postEffect;
        bool head, knot, attractors;
        C::Effect effect;
    } cases[] = {
        {"head, glow and rings, blur", 1, 0, 0, true, false, false, C::Blur},
        {"drawHead exactly 0.5: the knot", 0.5f, 0, 2, false, true, false, C::NoEffect},
        {"both exactly 0.5: the knot and the rings", 0.5f, 0.5f, 2, false, true, false, C::NoEffect},
        {"head and the attractor cloud", 0.6f, 0.6f, 2, true, false, true, C::NoEffect},
        {"the attractor cloud alone", 0, 1, 2, false, false, true, C::NoEffect},
        {"postEffect 1.7: the motion blur", 0, 0, 1.7f, false, true, false, C::MotionBlur},
        {"postEffect 2.0: no effect", 0, 0, 2, false, true, false, C::NoEffect},
        {"postEffect -0.3 truncates to 0: the blur", 0, 0, -0.3f, false, true, false, C::Blur},
        {"postEffect 0.99: the blur", 0, 0, 0.99f, false, true, false, C::Blur},
        {"postEffect -1: no effect", 0, 0, -1, false, true, false, C::NoEffect},
        {"postEffect not a number: no effect", 0, 0, nan, false, true, false, C::NoEffect},
        {"postEffect huge: no effect", 0, 0, 3e9f, false, true, false, C::NoEffect},
    };
    for (const Case& c : cases) {
        const C got = choosePart4(c.drawHead, c.startEndParticle, c.postEffect);
        EXPECT_EQ(got.head, c.head) << c.what;
        EXPECT_EQ(got.knot, c.knot) << c.what;
        EXPECT_EQ(got.attractors, c.attractors) << c.what;
        EXPECT_EQ(got.effect, c.effect) << c.what;
    }
}

// A stand-in for "part42": materials and objects, each object with a TNV
// mesh of `vertices[i]` vertices (0: an NV mesh; -1: no object).
struct HeadScene {
    // A negative count pushes a null object, so the scene keeps a gap at that index. A count of 0
    // gives an NV mesh, which lacks texture coordinates. Any other count gives a TNV mesh whose
    // vertices all lie at the origin.
    HeadScene(int materials, const std::vector<int>& vertices) {
        for (int i = 0; i < materials; ++i) scene.materials.push_back(new qMaterial({}));
        for (int n : vertices) {
            if (n < 0) {
                scene.objects.push_back(nullptr);
                continue;
            }
            auto* o = new qGeomObject();
            if (n == 0)
                o->mesh = new qMeshNV();
            else
                o->mesh = meshOf(std::vector<Vec3>(static_cast<size_t>(n), Vec3{0, 0, 0})).release();
            scene.objects.push_back(o);
        }
    }
    // Copying is deleted so that the raw pointers pushed into the scene have a single holder.
    HeadScene(const HeadScene&) = delete;
    HeadScene& operator=(const HeadScene&) = delete;
    qScene scene;  // owns what it holds
};

// The expected messages pair object 0 (source) with object 4 (target), and object 5 (source) with
// object 1 (target). Extra materials and objects are accepted, and a target may have more vertices
// than its source but not fewer. With the shader node off, no materials are needed, yet six
// objects still are.
TEST(Part4, Part42MustHoldTheHead) {
    struct Case {
        const char* what;
        int materials;
        std::vector<int> vertices;  // per object: 0 an NV mesh, -1 no object
        std::string problem;        // empty: the head fits
        // Most cases leave this at true and then need two materials.
        bool materialsLoad = true;  // the shader node is on
    } cases[] = {
        {"the sample's layout", 2, {40, 30, 100, 50, 40, 30}, ""},
        {"more than needed", 3, {40, 30, 100, 50, 60, 30, 7}, ""},
        {"targets with more vertices", 2, {40, 31, 100, 50, 41, 30}, ""},
        {"one material", 1, {40, 30, 100, 50, 40, 30},
         "the scene part42 holds 1 materials and 6 objects; the head needs 2 and 6"},
        {"no materials with the shader node off", 0, {40, 30, 100, 50, 40, 30}, "", false},
        {"five objects with the shader node off", 0, {40, 30, 100, 50, 40},
         "the scene part42 holds 0 materials and 5 objects; the head needs 0 and 6", false},
        {"five objects", 2, {40, 30, 100, 50, 40},
         "the scene part42 holds 2 materials and 5 objects; the head needs 2 and 6"},
        {"a missing object", 2, {40, 30, -1, 50, 40, 30}, "object 2 of part42 did not load"},
        {"an NV source", 2, {0, 30, 100, 50, 40, 30},
         "objects 0 and 4 of part42 need meshes with texture coordinates, normals and positions"},
        {"an NV target", 2, {40, 0, 100, 50, 40, 30},
         "objects 5 and 1 of part42 need meshes with texture coordinates, normals and positions"},
        {"eyes target short", 2, {40, 29, 100, 50, 40, 30},
         "objects 5 and 1 of part42: the morph target has 29 vertices, fewer than the 30 of its source"},
        {"jaw target short", 2, {40, 30, 100, 50, 39, 30},
         "objects 0 and 4 of part42: the morph target has 39 vertices, fewer than the 40 of its source"},
    };
    // Each case builds its own scene, which is freed before the next. An empty string from
    // headProblem means the scene can hold the head.
    for (const Case& c : cases) {
        HeadScene head(c.materials, c.vertices);
        EXPECT_EQ(qPart4::headProblem(head.scene, c.materialsLoad), c.problem) << c.what;
    }
}

}  // namespace
