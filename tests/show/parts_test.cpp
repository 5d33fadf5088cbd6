// Parts one and six without GL: part one's lookups and how they fail, the
// gathering of its cubes, and part six's camera path. (Part six's lookups
// need the ripple effect, which needs GL: parts_gltest.cpp.)
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>

#include "assets/SceneXml.h"
#include "assets/qGeomObject.h"
#include "core/globals.h"
#include "effects/qParticles.h"
#include "show/PartXml.h"
#include "show/qPart1.h"
#include "show/qPart6.h"
#include "support/TestImages.h"

namespace {

using showtest::LoadedPart;
using showtest::partXml;

// Scenes that load without GL: objects without meshes.
void openScenes() {
    using namespace scenexml;
    testsupport::openArchive({
        {"data/scenes/henger.xml", scene(info() + light("Omni") + "<geomobject name=\"h\"/>")},
        {"data/scenes/empty.xml", scene(info())},
        {"data/scenes/unlit.xml", scene(info() + "<geomobject name=\"h\"/>")},
    });
}

class PartLookups : public ::testing::Test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        openScenes();
        shaderManager.enable = true;
        // The glow sprite comes from the texture cache, so no GL context is needed.
        textureCache[kGlowSprite] = 42;
    }
    void TearDown() override { textureCache.clear(); }
};

TEST_F(PartLookups, AResourceOfAnotherKindMakesInitFalse) {
    for (const char* name : showtest::kPartOneLookups) {
        auto resources = showtest::partOneResources();
        resources[name] = showtest::wrongKind(name);
        LoadedPart<qPart1> one(partXml("part1", 0, 12, resources));
        EXPECT_FALSE(one.loaded) << name;
    }
}

TEST_F(PartLookups, AMissingResourceEndsTheProgramNamingItAndThePart) {
    for (const char* name : showtest::kPartOneLookups) {
        auto resources = showtest::partOneResources();
        resources.erase(name);
        const std::string xml = partXml("part1", 0, 12, resources);
        EXPECT_EXIT(LoadedPart<qPart1>{xml}, ::testing::ExitedWithCode(255),
                    std::string("RESOURCE ERROR:\n") + name + " NOT FOUND in demo.part1")
            << name;
    }
}

TEST_F(PartLookups, AHengerPartOneCannotDrawEndsTheProgramNamingIt) {
    struct Case {
        const char* file;
        const char* message;
    } cases[] = {
        {"data\\scenes\\empty.xml", "SCENE ERROR:\nhenger HOLDS NO OBJECT"},
        // The first object of henger.xml has no material.
        {"data\\scenes\\henger.xml", "SCENE ERROR:\nhenger: ITS FIRST OBJECT HAS NO MATERIAL"},
    };
    for (const Case& c : cases) {
        const std::string xml = partXml("part1", 0, 12, showtest::partOneResources(c.file));
        EXPECT_EXIT(LoadedPart<qPart1>{xml}, ::testing::ExitedWithCode(255), c.message) << c.file;
    }
    // With the shader node off no material loads anywhere: the henger then
    // draws untextured, and a scene without a light still cannot go on.
    shaderManager.enable = false;
    {
        LoadedPart<qPart1> one(partXml("part1", 0, 12, showtest::partOneResources()));
        EXPECT_TRUE(one.loaded);
        EXPECT_EQ(one.part.hengerTexture, 0u);
        EXPECT_TRUE(one.part.hengerObject->transformEnabled);
        EXPECT_EQ(one.part.hengerObject->material, nullptr);
        EXPECT_NE(one.part.hengerLight, nullptr);
    }
    const std::string unlit = partXml("part1", 0, 12, showtest::partOneResources("data\\scenes\\unlit.xml"));
    EXPECT_EXIT(LoadedPart<qPart1>{unlit}, ::testing::ExitedWithCode(255), "SCENE ERROR:\nhenger HOLDS NO LIGHT");
    shaderManager.enable = true;
}

// Part one's cube tables, laid out without loading the part.
class PartOneCubes : public ::testing::Test {
protected:
    void SetUp() override { part.layCubes(); }
    qPart1 part;
};

TEST_F(PartOneCubes, TablesOfAThousandCubes) {
    ASSERT_EQ(part.startPositions.size(), 1000u);
    ASSERT_EQ(part.gridPositions.size(), 1000u);
    ASSERT_EQ(part.startRotations.size(), 1000u);
    EXPECT_EQ(part.positions, part.startPositions);
    EXPECT_EQ(part.rotations, part.startRotations);
    // n = 100 i + 10 j + k sits on (20 - 4i, 20 - 4j, 20 - 4k).
    EXPECT_EQ(part.gridPositions[0], (Vec3{20, 20, 20}));
    EXPECT_EQ(part.gridPositions[999], (Vec3{-16, -16, -16}));
    EXPECT_EQ(part.gridPositions[123], (Vec3{16, 12, 8}));
    for (size_t n = 0; n < 1000; ++n) {
        for (float v : part.startPositions[n]) {
            ASSERT_EQ(v, std::round(v));
            ASSERT_GE(v, -49);
            ASSERT_LE(v, 50);
        }
        for (float a : part.startRotations[n]) {
            ASSERT_GE(a, -359.64f - 1e-3f);
            ASSERT_LE(a, 360);
        }
    }
    // The same every run.
    qPart1 again;
    again.layCubes();
    EXPECT_EQ(again.startPositions, part.startPositions);
    EXPECT_EQ(again.startRotations, part.startRotations);
}

TEST_F(PartOneCubes, GatheringFromStartToGrid) {
    struct Case {
        float g;
        float w;  // share of the grid position
    } cases[] = {{0, 0}, {0.5f, 0.5f}, {0.25f, 0.1464466f}, {1, 1}};
    for (const Case& c : cases) {
        part.gather(c.g);
        for (size_t n : {size_t{0}, size_t{417}, size_t{999}})
            for (int a = 0; a < 3; ++a) {
                const float start = part.startPositions[n][a], grid = part.gridPositions[n][a];
                EXPECT_NEAR(part.positions[n][a], c.w * grid + (1 - c.w) * start, 1e-4) << c.g << " cube " << n;
                EXPECT_NEAR(part.rotations[n][a], part.startRotations[n][a] * (1 - c.g), 1e-3) << c.g << " cube " << n;
            }
    }
    // At 1 every cube sits exactly on its cell, unturned.
    for (size_t n = 0; n < 1000; ++n) {
        ASSERT_EQ(part.positions[n], part.gridPositions[n]) << n;
        ASSERT_EQ(part.rotations[n], (Vec3{0, 0, 0})) << n;
    }
}

TEST_F(PartOneCubes, PastTheGatheringOrWithoutANumberTheCubesStay) {
    part.gather(0.75f);
    const auto positions = part.positions;
    const auto rotations = part.rotations;
    for (float g : {1.0001f, 7.0f, std::numeric_limits<float>::infinity(), std::nanf("")}) {
        part.gather(g);
        EXPECT_EQ(part.positions, positions) << g;
        EXPECT_EQ(part.rotations, rotations) << g;
    }
}

TEST_F(PartOneCubes, GatheringTimeIsTheWindowLessTwoSeconds) {
    // A 12 s window gathers in 10 s; its last two seconds keep the grid.
    part.gatheringTime = 12 - 2;
    part.gatherAt(5);
    EXPECT_NEAR(part.positions[0][0], 0.5f * 20 + 0.5f * part.startPositions[0][0], 1e-4);
    part.gatherAt(10);
    EXPECT_EQ(part.positions[999], (Vec3{-16, -16, -16}));
    part.gatherAt(11.5f);
    EXPECT_EQ(part.positions[999], (Vec3{-16, -16, -16}));

    // A window of 2 s leaves no time to gather: the cubes keep their start.
    qPart1 none;
    none.layCubes();
    none.gatheringTime = 0;
    for (float t : {0.0f, 0.5f, 1.0f, 3.0f}) {
        none.gatherAt(t);
        ASSERT_EQ(none.positions, none.startPositions) << t;
        ASSERT_EQ(none.rotations, none.startRotations) << t;
    }
    // A shorter one gathers backwards: placed as at |g|, turned beyond the start.
    qPart1 backwards;
    backwards.layCubes();
    backwards.gatheringTime = 1.5f - 2;
    backwards.gatherAt(0.25f);  // g = -0.5
    for (size_t n : {size_t{0}, size_t{417}, size_t{999}})
        for (int a = 0; a < 3; ++a) {
            const float start = backwards.startPositions[n][a], grid = backwards.gridPositions[n][a];
            EXPECT_NEAR(backwards.positions[n][a], 0.5f * grid + 0.5f * start, 1e-4) << "cube " << n;
            EXPECT_NEAR(backwards.rotations[n][a], backwards.startRotations[n][a] * 1.5f, 1e-3) << "cube " << n;
        }
}

void expectVec(const Vec3& got, const Vec3& want, float tolerance, const std::string& what) {
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], tolerance) << what << " axis " << k;
}

TEST(PartSixPath, StraightFromStartToEndTurningAsItGoes) {
    qPart6 part;
    part.start = 211.9f;
    part.end = 217;
    part.layPath();
    EXPECT_NEAR(part.travelTime, 5.1f, 1e-4);
    struct Case {
        float c;
        Vec3 position, direction;
    } cases[] = {
        {0, {0, 10, -320.24524f}, {0, 0, 1}},
        {0.5f, {96.866333f, -35.47929f, -288.88861f}, {-0.214038f, 0.1941385f, 0.9080415f}},
        {1, {193.73267f, -80.95858f, -257.53198f}, {-0.428076f, 0.388277f, 0.816083f}},
    };
    for (const Case& c : cases) {
        expectVec(part.pathPosition(c.c), c.position, 1e-3f, "position at " + std::to_string(c.c));
        expectVec(part.pathDirection(c.c), c.direction, 1e-6f, "direction at " + std::to_string(c.c));
    }
    // Half-way the direction is not normalised.
    const Vec3 d = part.pathDirection(0.5f);
    EXPECT_NEAR(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), 0.953f, 1e-3);
    // The parameter runs with the seconds since the part's start.
    EXPECT_EQ(part.pathParameter(0), 0);
    EXPECT_NEAR(part.pathParameter(2.55f), 0.5f, 1e-5);
    EXPECT_NEAR(part.pathParameter(5.1f), 1, 1e-5);
}

TEST(PartSixPath, AWindowOfNoLengthStandsAtThePathsEnd) {
    qPart6 part;
    part.start = part.end = 100;
    part.layPath();
    EXPECT_EQ(part.travelTime, 0);
    for (float t : {0.0f, 0.1f}) EXPECT_EQ(part.pathParameter(t), 1) << t;
}

}  // namespace
