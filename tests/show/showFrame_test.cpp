// What the show's parts share, without GL: the Z-up frame, flash keys, the
// glow layouts and the picks out of scenes with their failures.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "assets/qGeomObject.h"
#include "assets/qLightObject.h"
#include "assets/qMap.h"
#include "assets/qMaterial.h"
#include "assets/qScene.h"
#include "core/globals.h"
#include "effects/qParticlesNimbral.h"
#include "show/qShowFrame.h"
#include "timeline/qParameter.h"

namespace {

TEST(ShowFrame, SceneToCameraTurnsZUp) {
    struct Case {
        Vec3 scene, camera;
    } cases[] = {
        {{1, 2, 3}, {-1, 3, 2}},
        {{0, 0, 1}, {0, 1, 0}},   // scene up is screen up
        {{0, 1, 0}, {0, 0, 1}},   // scene forward is away from an unturned camera
        {{1, 0, 0}, {-1, 0, 0}},
        {{-4, 5, -6}, {4, -6, 5}},
    };
    for (const Case& c : cases) EXPECT_EQ(sceneToCamera(c.scene), c.camera);
}

using Keys = std::map<float, float>;

void setCurve(qParameter& p, const Keys& keys) {
    p.interpolation = qParameter::Linear;
    for (const auto& [time, value] : keys) p.setKey(time, value);
}

Keys keysOf(const qParameter& p) {
    Keys keys;
    for (const auto& [time, key] : p.keys) keys[time] = key.value;
    return keys;
}

TEST(ShowFrame, FlashKeysPulseAroundTheConfiguredKeys) {
    struct Case {
        const char* what;
        Keys configured;
        bool keepValues;
        float peak, delta, rest;
        Keys made;
    } cases[] = {
        {"one key", {{0.5f, 0.2f}}, false, 0.5f, 0.005f, 0, {{0.495f, 0}, {0.5f, 0.5f}, {0.505f, 0}}},
        {"values kept (part two)", {{0.3f, 0.35f}, {0.6f, 0.8f}}, true, 0, 0.005f, 0,
         {{0.295f, 0}, {0.3f, 0.35f}, {0.305f, 0}, {0.595f, 0}, {0.6f, 0.8f}, {0.605f, 0}}},
        // A configured key exactly d away from another is overwritten with the rest value.
        {"key d away from another", {{0.25f, 1}, {0.5f, 1}}, false, 0.05f, 0.25f, 0.001f,
         {{0.0f, 0.001f}, {0.25f, 0.001f}, {0.5f, 0.001f}, {0.75f, 0.001f}}},
        // Two keys' side keys may meet; side keys get no side keys of their own.
        {"shared side key", {{0.25f, 1}, {0.5f, 1}}, false, 0.5f, 0.125f, 0,
         {{0.125f, 0}, {0.25f, 0.5f}, {0.375f, 0}, {0.5f, 0.5f}, {0.625f, 0}}},
    };
    for (const Case& c : cases) {
        qParameter p;
        setCurve(p, c.configured);
        if (c.keepValues)
            makeSideKeys(p, c.delta, c.rest);
        else
            makeFlashKeys(p, c.peak, c.delta, c.rest);
        const Keys made = keysOf(p);
        ASSERT_EQ(made.size(), c.made.size()) << c.what;
        auto want = c.made.begin();
        for (const auto& [time, value] : made) {
            EXPECT_NEAR(time, want->first, 1e-6) << c.what;
            EXPECT_FLOAT_EQ(value, want->second) << c.what << " at " << time;
            ++want;
        }
    }
}

TEST(ShowFrame, FlashRestsBetweenKeysAndPeaksOnThem) {
    qParameter p;
    setCurve(p, {{0.2f, 3}, {0.7f, 3}});
    makeFlashKeys(p, 0.5f, 0.005f, 0);
    EXPECT_FLOAT_EQ(p.evaluate(0.2f), 0.5f);
    EXPECT_FLOAT_EQ(p.evaluate(0.7f), 0.5f);
    EXPECT_NEAR(p.evaluate(0.2025f), 0.25f, 1e-4);
    for (float rest : {0.0f, 0.1f, 0.45f, 0.69f, 0.9f, 1.0f}) EXPECT_FLOAT_EQ(p.evaluate(rest), 0) << rest;
}

class GlowLayouts : public ::testing::Test {
protected:
    // The sprite comes from the texture cache, so no GL context is needed.
    void SetUp() override { textureCache[kGlowSprite] = 42; }
    void TearDown() override { textureCache.clear(); }
};

TEST_F(GlowLayouts, EachPartsCloudHasItsCountExtentAndSize) {
    struct Case {
        const char* part;
        GlowLayout layout;
        std::uint32_t count;
        float extent, size;
    } cases[] = {
        {"part1", kGlowPart1, 1000, 60, 1},      {"part3", kGlowPart3, 10000, 100, 1},
        {"part4", kGlowPart4, 5000, 100, 1},     {"part4_5", kGlowPart4_5, 5000, 1000, 1},
        {"part5", kGlowPart5, 10000, 1000, 3},   {"part6", kGlowPart6, 10000, 1000, 1},
    };
    for (const Case& c : cases) {
        qParticlesNimbralStatic1 cloud;
        fillGlowCloud(cloud, c.layout);
        ASSERT_EQ(cloud.count, c.count) << c.part;
        EXPECT_EQ(cloud.texture.id, 42u) << c.part;
        float reach = 0;
        for (std::uint32_t i = 0; i < cloud.count; ++i) {
            const Particle& p = cloud.particles[i];
            ASSERT_EQ(p.size, (Vec3{c.size, c.size, c.size})) << c.part;
            ASSERT_EQ(p.life, 1.0f);
            ASSERT_EQ(p.velocity, (Vec3{0, 0, 0}));
            for (float axis : p.position) {
                // In (-extent, extent], in steps of extent / 1000.
                ASSERT_GT(axis, -c.extent) << c.part;
                ASSERT_LE(axis, c.extent) << c.part;
                const float steps = axis / c.extent * 1000;
                ASSERT_NEAR(steps, std::round(steps), 0.01) << c.part;
                reach = std::fmax(reach, std::fabs(axis));
            }
        }
        EXPECT_GT(reach, 0.99f * c.extent) << c.part;
    }
}

TEST_F(GlowLayouts, TheSameSeedLaysTheSameDirections) {
    // Parts one and six share seed 2: part six's first 1000 particles are
    // part one's cloud, 1000 / 60 times farther out.
    qParticlesNimbralStatic1 one, six;
    fillGlowCloud(one, kGlowPart1);
    fillGlowCloud(six, kGlowPart6);
    for (std::uint32_t i = 0; i < one.count; ++i)
        for (int k = 0; k < 3; ++k)
            ASSERT_NEAR(six.particles[i].position[k], one.particles[i].position[k] * 1000 / 60, 1e-3) << i;
    // And a second fill repeats the first.
    qParticlesNimbralStatic1 again;
    fillGlowCloud(again, kGlowPart1);
    for (std::uint32_t i = 0; i < one.count; ++i) ASSERT_EQ(again.particles[i].position, one.particles[i].position);
}

// Scene picks: a scene a part takes its first object or light from, and the
// texture of that object's diffuse map.
class ScenePicks : public ::testing::Test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        shaderManager.enable = true;
    }
    void TearDown() override { shaderManager.enable = true; }
    qScene scene;
};

TEST_F(ScenePicks, FirstObjectAndLight) {
    scene.objects = {new qGeomObject(), new qGeomObject()};
    scene.lights = {new qLightObject(), new qLightObject()};
    EXPECT_EQ(firstSceneObject(scene, "henger"), scene.objects[0]);
    EXPECT_EQ(firstSceneLight(scene, "henger"), scene.lights[0]);
}

TEST_F(ScenePicks, AnEmptySceneEndsTheProgramNamingIt) {
    EXPECT_EXIT(firstSceneObject(scene, "henger"), ::testing::ExitedWithCode(255),
                "SCENE ERROR:\nhenger HOLDS NO OBJECT");
    scene.objects = {new qGeomObject()};
    EXPECT_EXIT(firstSceneLight(scene, "henger"), ::testing::ExitedWithCode(255),
                "SCENE ERROR:\nhenger HOLDS NO LIGHT");
}

TEST_F(ScenePicks, DiffuseTextureOfTheObjectsMaterial) {
    qMap* diffuse = new qMap();
    diffuse->texture.id = 17;
    qMap* glow = new qMap();
    glow->texture.id = 18;
    qMaterial material({{"diffuse", diffuse}, {"glow", glow}});
    qMaterial withoutDiffuse({{"glow", new qMap()}});
    qGeomObject object;
    object.material = &material;
    EXPECT_EQ(diffuseTexture(object, "henger"), 17u);

    object.material = &withoutDiffuse;
    EXPECT_EXIT(diffuseTexture(object, "henger"), ::testing::ExitedWithCode(255),
                "SCENE ERROR:\nhenger: ITS FIRST OBJECT HAS NO DIFFUSE MAP");
    object.material = nullptr;
    EXPECT_EXIT(diffuseTexture(object, "henger"), ::testing::ExitedWithCode(255),
                "SCENE ERROR:\nhenger: ITS FIRST OBJECT HAS NO MATERIAL");
    // With the shader node off no material can load: the object draws untextured.
    shaderManager.enable = false;
    EXPECT_EQ(diffuseTexture(object, "henger"), 0u);
}

}  // namespace
