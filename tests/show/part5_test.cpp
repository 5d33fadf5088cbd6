// Part five without GL: the rotation functions, the twist's step against a
// vertex's radius, the twist over long and short frames, and the text choice.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "assets/qMesh.h"
#include "show/qPart5.h"

namespace {

constexpr float kHalfPi = 1.5707963267948966f;

void expectNear(const Vec3& got, const Vec3& want, float tolerance, const char* what) {
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], tolerance) << what << " axis " << k;
}

TEST(Part5, RotationFunctions) {
    struct Case {
        const char* what;
        Vec3 (*rotate)(const Vec3&, float);
        Vec3 v;
        float angle;
        Vec3 want;
    } cases[] = {
        {"X: y to z", rotateX, {0, 1, 0}, kHalfPi, {0, 0, 1}},
        {"X: z to -y", rotateX, {0, 0, 1}, kHalfPi, {0, -1, 0}},
        {"X keeps x", rotateX, {3, 0, 0}, 1.0f, {3, 0, 0}},
        {"Y: x to z", rotateY, {1, 0, 0}, kHalfPi, {0, 0, 1}},
        {"Y: z to -x", rotateY, {0, 0, 1}, kHalfPi, {-1, 0, 0}},
        {"Y keeps y", rotateY, {0, 2, 0}, 0.7f, {0, 2, 0}},
        {"Z: x to -y", rotateZ, {1, 0, 0}, kHalfPi, {0, -1, 0}},
        {"Z: y to x", rotateZ, {0, 1, 0}, kHalfPi, {1, 0, 0}},
        {"Z keeps z", rotateZ, {0, 0, -5}, 2.0f, {0, 0, -5}},
        {"a half turn", rotateX, {1, 2, 3}, 2 * kHalfPi, {1, -2, -3}},
        {"a negative angle undoes", rotateZ, {0, -1, 0}, -kHalfPi, {1, 0, 0}},
    };
    for (const Case& c : cases) expectNear(c.rotate(c.v, c.angle), c.want, 1e-6f, c.what);
}

TEST(Part5, TwistRadiusIsTheSquareRootOfTheDistance) {
    EXPECT_FLOAT_EQ(twistRadius({4, 0, 0}), 2);
    EXPECT_FLOAT_EQ(twistRadius({0, -3, 4}), std::sqrt(5.0f));
    EXPECT_FLOAT_EQ(twistRadius({0, 0, 0}), 0);
}

TEST(Part5, TwistStepFallsWithTheRadiusAndNeverOvershoots) {
    const float frame = 0.005f / 60;  // the step of a 60 Hz frame
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        float step, radius, fraction;
    } cases[] = {
        {"distance 1, radius 1: 5/60 a frame", frame, 1, 5.0f / 60},
        {"distance 4, radius 2: half as fast", frame, 2, 5.0f / 120},
        {"radius 0.1", frame, 0.1f, 5.0f / 6},
        {"a clock that stands freezes it", 0, 1, 0},
        {"a long frame reaches the target and stops there", 0.005f * 1, 1, 1},
        {"a frame of ten seconds", 0.005f * 10, 3, 1},
        {"the origin: the target at once", frame, 0, 1},
        {"the origin with a standing clock", 0, 0, 0},
        {"a small step back", -frame, 1, -5.0f / 60},
        {"a seek back by seconds", -0.005f * 5, 1, -1},
        {"the origin, seeking back", -frame, 0, -1},
        {"a step that is not a number", nan, 1, 0},
    };
    for (const Case& c : cases) EXPECT_NEAR(twistFraction(c.step, c.radius), c.fraction, 1e-6f) << c.what;
}

TEST(Part5, TwistTargetWanders) {
    expectNear(twistTarget(0), {0, 0, 0}, 0, "at the start");
    expectNear(twistTarget(10), {13 * std::sin(1.0f), 13 * std::sin(2.0f), 13 * std::sin(1.2f)}, 1e-5f, "at 10 s");
}

// A mesh of one triangle per position triple, texture coordinates spread so
// that tangents exist.
void fill(qMeshTNV& m, const std::vector<Vec3>& positions) {
    m.isStatic = false;
    for (size_t i = 0; i < positions.size(); ++i) {
        VertexTNV v{};
        v.s = static_cast<float>(i % 3 == 1);
        v.t = static_cast<float>(i % 3 == 2);
        v.normal = {0, 0, 1};
        v.position = positions[i];
        m.vertices.push_back(v);
    }
    for (size_t i = 0; i + 2 < positions.size(); i += 3)
        m.triangles.push_back({static_cast<uint16_t>(i), static_cast<uint16_t>(i + 1), static_cast<uint16_t>(i + 2)});
    m.indexCount = static_cast<int>(m.triangles.size() * 3);
    m.highestIndex = static_cast<uint32_t>(positions.size() ? positions.size() - 1 : 0);
}

bool finite(const Vec3& v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

TEST(Part5, TwistChasesTheTargetFasterNearTheOrigin) {
    // Vertices at distances 1 and 4 and one at the origin.
    qMeshTNV source;
    fill(source, {{1, 0, 0}, {0, 4, 0}, {0, 0, 0}});
    qPart5 part;
    part.prepareTwist(source);
    ASSERT_EQ(part.twistRadii, (std::vector<float>{1, 2, 0}));
    const Vec3 target{0.3f, -0.2f, 0.1f};
    const float step = 0.005f / 60;
    part.twist(target, step);
    // After one frame: 5/60 of the way at radius 1, half that at radius 2, all of it at the origin.
    expectNear(part.twistState[0], {0.3f * 5 / 60, -0.2f * 5 / 60, 0.1f * 5 / 60}, 1e-6f, "radius 1");
    expectNear(part.twistState[1], {0.3f * 5 / 120, -0.2f * 5 / 120, 0.1f * 5 / 120}, 1e-6f, "radius 2");
    expectNear(part.twistState[2], target, 1e-6f, "the origin");
    // Positions: the source turned about X, then Y, then Z by the angles.
    const Vec3& a = part.twistState[1];
    expectNear(part.twisted.vertices[1].position, rotateZ(rotateY(rotateX({0, 4, 0}, a[0]), a[1]), a[2]), 1e-6f,
               "turned");
    EXPECT_EQ(part.twisted.vertices[2].position, (Vec3{0, 0, 0}));
    // The source stays as it was; the copy got normals and tangents of its own.
    EXPECT_EQ(source.vertices[1].position, (Vec3{0, 4, 0}));
    EXPECT_TRUE(part.twisted.hasTangents);
    EXPECT_EQ(part.twisted.tangents.size(), 3u);
}

TEST(Part5, LongFramesAndTheOriginKeepTheTwistFinite) {
    qMeshTNV source;
    fill(source, {{0.001f, 0, 0}, {50, 0, 0}, {0, 0, 0}});
    qPart5 part;
    part.prepareTwist(source);
    const Vec3 target{13, -13, 6};
    // Frames of a second and more (the step alone would overshoot by five at radius 1).
    for (float seconds : {1.0f, 3.0f, 0.5f, 8.0f}) part.twist(target, seconds * 0.005f);
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(finite(part.twistState[i])) << i;
        ASSERT_TRUE(finite(part.twisted.vertices[i].position)) << i;
        for (int k = 0; k < 3; ++k)
            EXPECT_LE(std::fabs(part.twistState[i][k]), 13.0f + 1e-4f) << "vertex " << i << " overshot";
    }
    expectNear(part.twistState[0], target, 1e-4f, "near the origin: at the target");
    expectNear(part.twistState[2], target, 1e-4f, "the origin: at the target");
    // A standing clock changes nothing.
    const Vec3 before = part.twistState[1];
    part.twist({0, 0, 0}, 0);
    EXPECT_EQ(part.twistState[1], before);
}

TEST(Part5, IndexTextPicksTheTextScene) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float indexText;
        int scene;
    } cases[] = {
        {0, 0}, {1, 1}, {2.5f, 2}, {3, 3}, {3.9f, 3}, {-0.5f, 0}, {-1, -1}, {4, -1}, {17, -1}, {-3e9f, -1}, {nan, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(textSceneIndex(c.indexText), c.scene) << "indexText " << c.indexText;
    EXPECT_STREQ(kTextSceneNames[textSceneIndex(3.9f)], "text_3d");
    EXPECT_STREQ(kTextSceneNames[textSceneIndex(-0.5f)], "text_code");
}

}  // namespace
