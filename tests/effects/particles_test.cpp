/*
 * Checks, without a GL context, the particle data the sets build and step: allocation, randomUnit,
 * glow clouds filled from a seed, the four Static kinds' layouts, and the attractor cloud's
 * presets, force laws, ageing and re-emission. The fixture puts the fake id 42 into textureCache
 * under kGlowSprite, so every sprite lookup succeeds without loading a file. All random draws come
 * from the global C generator, so several tests call std::srand themselves and replay randomUnit
 * and std::rand in the order the code is expected to use them. Expected numbers are worked out
 * from attractors at known distances.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ostream>
#include <vector>

#include "core/globals.h"
#include "core/qMath.h"
#include "effects/qParticlesNimbral.h"

namespace {

// The sprite comes from the texture cache, so no GL context is needed.
class ParticleSets : public ::testing::Test {
protected:
    void SetUp() override {
        textureCache.clear();
        // 42 is only a number the sets must copy into texture.id; nothing is drawn.
        textureCache[kGlowSprite] = 42;
    }
    // Clears the fake id so it does not leak into other tests in the same process.
    void TearDown() override { textureCache.clear(); }
};

void expectVec(const Vec3& got, const Vec3& want, float tolerance, const char* what) {
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], tolerance) << what << " axis " << k;
}

// Exact equality on every field; ASSERT stops at the first particle that differs and reports its
// index.
void expectSameCloud(const qParticles& a, const qParticles& b) {
    ASSERT_EQ(a.count, b.count);
    for (std::uint32_t i = 0; i < a.count; ++i) {
        ASSERT_EQ(a.particles[i].position, b.particles[i].position) << i;
        ASSERT_EQ(a.particles[i].velocity, b.particles[i].velocity) << i;
        ASSERT_EQ(a.particles[i].life, b.particles[i].life) << i;
        ASSERT_EQ(a.particles[i].size, b.particles[i].size) << i;
    }
}

TEST_F(ParticleSets, NewSetIsEmptyWithAWrappedBlackToWhiteRamp) {
    qParticlesNimbralStatic1 set;
    EXPECT_EQ(set.count, 0u);
    EXPECT_EQ(set.particles, nullptr);
    EXPECT_TRUE(set.palette.wrap);
    ASSERT_EQ(set.palette.keys.size(), 2u);
    // The palette keys map a life position to a colour: black at 0, white at 1.
    EXPECT_EQ(set.palette.keys.at(0.0f), (PaletteColor{0, 0, 0}));
    EXPECT_EQ(set.palette.keys.at(1.0f), (PaletteColor{1, 1, 1}));
    EXPECT_TRUE(set.texture.name.empty());
    // The defaults do nothing.
    EXPECT_TRUE(set.init());
    // With no particles, update has nothing to change.
    set.update(3);
    EXPECT_EQ(set.count, 0u);
}

TEST_F(ParticleSets, AllocatedRecordsAreNew) {
    qParticlesNimbralStatic3 set;
    set.allocate(3);
    set.particles[1].life = 0.25f;
    // Expected to throw away the old records: the life 0.25 set above must not survive.
    set.allocate(5);  // replaces the array
    ASSERT_EQ(set.count, 5u);
    for (std::uint32_t i = 0; i < set.count; ++i) {
        const Particle& p = set.particles[i];
        EXPECT_EQ(p.life, 1.0f);
        EXPECT_EQ(p.position, (Vec3{0, 0, 0}));
        EXPECT_EQ(p.velocity, (Vec3{0, 0, 0}));
        EXPECT_EQ(p.size, (Vec3{1, 1, 1}));
    }
    set.release();
    // release must leave count 0 and a null array.
    EXPECT_EQ(set.count, 0u);
    EXPECT_EQ(set.particles, nullptr);
}

TEST(RandomUnit, FollowsTheCGeneratorInThousandths) {
    std::srand(5);
    std::vector<int> raw;
    for (int i = 0; i < 1000; ++i) raw.push_back(std::rand());
    std::srand(5);
    for (int r : raw) {
        const float u = randomUnit();
        // randomUnit takes one rand() per call and maps rand() % 2000 from 0..1999 to
        // 1.000..-0.999; rand() 2500 gives (1000 - 500) / 1000 = 0.5. Zero is reached but -1 is
        // not.
        EXPECT_EQ(u, static_cast<float>(1000 - r % 2000) / 1000.0f);
        EXPECT_GE(u, -0.999f);
        EXPECT_LE(u, 1.0f);
    }
}

// The glow clouds the show parts fill: count, seed, extent, quad size.
struct GlowCase {
    // Also used as the test name through PrintTo and the name generator.
    const char* owner;
    std::uint32_t count;
    unsigned seed;
    float extent;
    float size;
};
void PrintTo(const GlowCase& c, std::ostream* os) { *os << c.owner; }

class GlowClouds : public ParticleSets, public ::testing::WithParamInterface<GlowCase> {};

// Each coordinate is randomUnit() × extent, so it lies in (-extent, extent] on a grid of extent /
// 1000.
TEST_P(GlowClouds, LieInTheirCubeOnAThousandthGridAndRepeat) {
    const GlowCase& c = GetParam();
    qParticlesNimbralStatic3 cloud, again;
    cloud.fillGlowCloud(c.count, c.seed, c.extent, c.size);
    ASSERT_EQ(cloud.count, c.count);
    EXPECT_EQ(cloud.texture.name, "data\\glow.jpg");
    EXPECT_EQ(cloud.texture.id, 42u);
    // Replaying the generator from the cloud's seed must reproduce every coordinate in order: x,
    // y, then z of each particle.
    std::srand(c.seed);
    bool spread[3] = {false, false, false};
    for (std::uint32_t i = 0; i < cloud.count; ++i) {
        const Particle& p = cloud.particles[i];
        for (int k = 0; k < 3; ++k) {
            ASSERT_GT(p.position[k], -c.extent);
            ASSERT_LE(p.position[k], c.extent);
            // For extent 60 and a draw of 0.437 the coordinate is 26.22, which gives 437 steps.
            const float steps = p.position[k] / c.extent * 1000;
            ASSERT_NEAR(steps, std::round(steps), 1e-2) << i;
            // Drawn x, y, z in index order.
            ASSERT_EQ(p.position[k], randomUnit() * c.extent);
            // Every axis must reach past 90% of the extent somewhere, so the cloud fills its cube
            // and is not squashed.
            if (std::fabs(p.position[k]) > 0.9f * c.extent) spread[k] = true;
        }
        ASSERT_EQ(p.size, (Vec3{c.size, c.size, c.size}));
        ASSERT_EQ(p.life, 1.0f);
        ASSERT_EQ(p.velocity, (Vec3{0, 0, 0}));
    }
    for (bool s : spread) EXPECT_TRUE(s);
    // fillGlowCloud must call srand with its own seed, or this reseeding would change the second
    // cloud.
    std::srand(12345);  // whatever came before, the seed decides
    again.fillGlowCloud(c.count, c.seed, c.extent, c.size);
    expectSameCloud(cloud, again);
}

INSTANTIATE_TEST_SUITE_P(ShowParts, GlowClouds,
                         ::testing::Values(GlowCase{"part1", 1000, 2, 60, 1}, GlowCase{"part3", 10000, 1, 100, 1},
                                           GlowCase{"part4", 5000, 4, 100, 1}, GlowCase{"part4_5", 5000, 4, 1000, 1},
                                           GlowCase{"part5", 10000, 3, 1000, 3}, GlowCase{"part6", 10000, 2, 1000, 1}),
                         [](const ::testing::TestParamInfo<GlowCase>& info) { return std::string(info.param.owner); });

TEST_F(ParticleSets, SameSeedScalesTheSameCloud) {
    // Parts one and six share seed 2: the first 1000 of part six's particles
    // are part one's cloud, 1000 / 60 times farther out.
    qParticlesNimbralStatic1 one, six;
    // The fourth argument is left out, so both use the same default size.
    one.fillGlowCloud(1000, 2, 60);
    six.fillGlowCloud(10000, 2, 1000);
    for (std::uint32_t i = 0; i < one.count; ++i)
        expectVec(six.particles[i].position, vec3::scale(one.particles[i].position, 1000.0f / 60.0f), 1e-3f, "scaled");
}

TEST_F(ParticleSets, SelfFillingCloudIsPartTwosLayout) {
    qParticlesNimbralStatic2 two;
    // init lays out the same cloud as fillGlowCloud(1000, 1, 100), and expectSameCloud also
    // compares size.
    EXPECT_TRUE(two.init());
    qParticlesNimbralStatic3 expected;
    expected.fillGlowCloud(1000, 1, 100);
    expectSameCloud(two, expected);
    EXPECT_EQ(two.texture.id, 42u);
    // Part three's first 1000 particles lie where part two's do.
    qParticlesNimbralStatic3 three;
    three.fillGlowCloud(10000, 1, 100);
    // Same seed and extent, so the first 1000 positions match exactly.
    for (std::uint32_t i = 0; i < two.count; ++i) ASSERT_EQ(three.particles[i].position, two.particles[i].position);
}

// The attractor cloud.

struct PresetCase {
    unsigned preset;
    // The emitter, forceLaw and respawn values expected after initPreset.
    int emitter, forceLaw, respawn;
};

TEST_F(ParticleSets, PresetsChooseEmitterForceLawAndAgeing) {
    // Only presets 3 to 7 set respawn to 1; preset 2 alone uses force law 2.
    const PresetCase cases[] = {{0, 0, 5, 0}, {1, 4, 5, 0}, {2, 0, 2, 0}, {3, 3, 5, 1},
                                {4, 1, 5, 1}, {5, 2, 5, 1}, {6, 4, 5, 1}, {7, 6, 5, 1}};
    for (const PresetCase& c : cases) {
        qParticlesNimbralStatic4 cloud;
        ASSERT_TRUE(cloud.initPreset(c.preset)) << c.preset;
        EXPECT_EQ(cloud.emitter, c.emitter) << c.preset;
        EXPECT_EQ(cloud.forceLaw, c.forceLaw) << c.preset;
        EXPECT_EQ(cloud.respawn, c.respawn) << c.preset;
        EXPECT_TRUE(cloud.active);
        EXPECT_EQ(cloud.count, 10000u);
        EXPECT_EQ(cloud.attractors[0], (Vec3{-470, 0, 0}));
        EXPECT_EQ(cloud.attractors[1], (Vec3{470, 0, 100}));
        EXPECT_EQ(cloud.attractors[2], (Vec3{0, 300, 0}));
        EXPECT_EQ(cloud.attractors[3], (Vec3{-250, -50, 200}));
        EXPECT_FLOAT_EQ(cloud.lifeRate, 0.02f);
        EXPECT_FLOAT_EQ(cloud.speed, 10);
        EXPECT_EQ(cloud.texture.name, "data\\glow.jpg");
        EXPECT_EQ(cloud.texture.id, 42u);
    }
}

// A fresh cloud starts with emitter -1 and active true; after a failed preset it must be inactive
// and still empty.
TEST_F(ParticleSets, UnknownPresetFailsAndChangesNothing) {
    qParticlesNimbralStatic4 fresh;
    EXPECT_EQ(fresh.emitter, -1);
    EXPECT_TRUE(fresh.active);
    fresh.step(0.1f);  // nothing to step yet
    EXPECT_FALSE(fresh.initPreset(8));
    EXPECT_FALSE(fresh.active);
    EXPECT_EQ(fresh.count, 0u);
    EXPECT_TRUE(fresh.texture.name.empty());
    fresh.step(0.1f);
    EXPECT_EQ(fresh.count, 0u);

    // Both clouds come out equal because initPreset draws from a fixed seed. A failed preset on a
    // cloud already laid out keeps it active, keeps its emitter and leaves every particle as it
    // was.
    qParticlesNimbralStatic4 laid, copy;
    ASSERT_TRUE(laid.initPreset(3));
    ASSERT_TRUE(copy.initPreset(3));
    EXPECT_FALSE(laid.initPreset(9));
    EXPECT_TRUE(laid.active);
    EXPECT_EQ(laid.emitter, 3);
    expectSameCloud(laid, copy);
}

// The first particles of a preset drawn by hand from srand(0): position and
// velocity by the emitter (factors, constant entries not drawn), then life,
// then the size.
struct EmitterCase {
    unsigned preset;
    // A factor of 0 marks an axis that is not drawn and takes its offset alone; preset 1's
    // position z is randomUnit() × 10 - 700.
    Vec3 positionFactor, positionOffset, velocityFactor, velocityOffset;
};

TEST_F(ParticleSets, EmittersDrawInTheirOrder) {
    const EmitterCase cases[] = {
        {0, {0, 0, 0}, {0, 0, 0}, {10, 10, 0}, {0, 0, 10}},   {4, {0, 0, 0}, {0, 0, 0}, {1, 1, 0}, {0, 0, 10}},
        {5, {0, 0, 0}, {0, 0, 0}, {1, 10, 0}, {0, 0, 10}},    {3, {0, 0, 0}, {0, 0, 0}, {10, 10, 10}, {0, 0, 0}},
        {1, {10, 10, 10}, {0, 0, -700}, {1, 1, 1}, {0, 0, 0}}, {7, {10, 10, 10}, {0, 0, 0}, {10, 1, 10}, {0, 0, 0}},
    };
    // Skipping zero factors consumes no rand(), keeping the replay in step with the emitter.
    auto draws = [](const Vec3& factor, const Vec3& offset) {
        Vec3 v = offset;
        for (int k = 0; k < 3; ++k)
            if (factor[k] != 0) v[k] = randomUnit() * factor[k] + offset[k];
        return v;
    };
    for (const EmitterCase& c : cases) {
        qParticlesNimbralStatic4 cloud;
        ASSERT_TRUE(cloud.initPreset(c.preset));
        // Seeded after initPreset, so initPreset must seed the generator with 0 itself for the
        // draws to match.
        std::srand(0);
        for (std::uint32_t i = 0; i < 3; ++i) {
            const Particle& p = cloud.particles[i];
            EXPECT_EQ(p.position, draws(c.positionFactor, c.positionOffset)) << c.preset << " particle " << i;
            EXPECT_EQ(p.velocity, draws(c.velocityFactor, c.velocityOffset)) << c.preset << " particle " << i;
            EXPECT_EQ(p.life, randomUnit()) << c.preset;
            // Size takes one raw rand(): 2 + 4 × (rand() % 1000) / 1000, from 2 up to 5.996.
            const float s = 2.0f + 4.0f * static_cast<float>(std::rand() % 1000) / 1000.0f;
            EXPECT_EQ(p.size, (Vec3{s, s, s})) << c.preset;
        }
        // Ranges over the whole cloud.
        for (std::uint32_t i = 0; i < cloud.count; ++i) {
            const Particle& p = cloud.particles[i];
            for (int k = 0; k < 3; ++k) {
                // Holds because |randomUnit()| is at most 1; with factor 0 the value must equal
                // the offset.
                ASSERT_LE(std::fabs(p.position[k] - c.positionOffset[k]), c.positionFactor[k]) << c.preset;
                ASSERT_LE(std::fabs(p.velocity[k] - c.velocityOffset[k]), c.velocityFactor[k]) << c.preset;
            }
            ASSERT_GE(p.life, -0.999f);
            ASSERT_LE(p.life, 1.0f);
            ASSERT_GE(p.size[0], 2.0f);
            ASSERT_LE(p.size[0], 5.996f + 1e-5f);
        }
    }
}

// One particle that ends the move at the origin, with attractors at known
// distances (5, 10, 2 and 1).
void oneParticle(qParticlesNimbralStatic4& cloud, int law) {
    // Preset 0 uses respawn 0, so the particle's life stays fixed.
    ASSERT_TRUE(cloud.initPreset(0));
    cloud.allocate(1);
    cloud.forceLaw = law;
    cloud.attractors = {Vec3{3, 4, 0}, Vec3{0, 0, 10}, Vec3{-2, 0, 0}, Vec3{0, -1, 0}};
    cloud.particles[0].position = {-1, 0, 0};
    // With speed 10 and dt 0.1 the move is 1 unit, so the particle ends at the origin. The
    // expected velocities work out the forces there, so the move uses the velocity from before the
    // forces are added.
    cloud.particles[0].velocity = {1, 0, 0};
}

struct LawCase {
    int law;
    Vec3 velocity;
    const char* what;
};

void expectStep(qParticlesNimbralStatic4& cloud, const LawCase& c) {
    // With speed × dt = 1, the summed forces show up in the velocity unscaled.
    cloud.step(0.1f);  // speed 10: speed x dt = 1
    const Particle& p = cloud.particles[0];
    expectVec(p.position, {0, 0, 0}, 1e-6f, c.what);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(p.velocity[k], c.velocity[k], 1e-5f * std::fmax(1.0f, std::fabs(c.velocity[k])))
            << c.what << " axis " << k;
}

TEST_F(ParticleSets, OneStepPerForceLaw) {
    // Velocity after the step: (1, 0, 0) + the sum of the four forces at the origin.
    const LawCase cases[] = {
        {0, {1.0011f, 0.0019f, 0.01f}, "d L / 10000"},
        {1, {1.01f, 0.03f, 0.1f}, "d / 100"},
        {2, {0.6f, -0.2f, 1}, "d / L"},
        {3, {-37, -84, 10}, "100 d / L^2"},
        {4, {-6779, -29040, 300}, "30000 d / L^3"},
        // Law 3 plus (w x v) / 10 with v = (1, 0, 0): (0, w.z, -w.y) / 10 summed is (0, 1, 8.4).
        {5, {-37, -83, 18.4f}, "law 3 and a swirl"},
        {9, {2, 3, 10}, "unscaled"},
    };
    for (const LawCase& c : cases) {
        qParticlesNimbralStatic4 cloud;
        oneParticle(cloud, c.law);
        expectStep(cloud, c);
        EXPECT_EQ(cloud.particles[0].life, 1.0f) << "preset 0 does not age";
    }
}

TEST_F(ParticleSets, AnAttractorAtZeroDistancePullsNothing) {
    for (int law = 0; law <= 5; ++law) {
        qParticlesNimbralStatic4 cloud;
        oneParticle(cloud, law);
        // A zero vector in this call must yield a zero force for each of laws 0 to 5.
        EXPECT_EQ(cloud.force({0, 0, 0}, 0, {1, 2, 3}), (Vec3{0, 0, 0})) << law;
    }
    // The move ends exactly on attractor 3; the other three still pull.
    const LawCase cases[] = {
        {2, {0.6f, 0.8f, 1}, "d / L"},
        {3, {-37, 16, 10}, "100 d / L^2"},
        {4, {-6779, 960, 300}, "30000 d / L^3"},
        {5, {-37, 17, 8.4f}, "law 3 and a swirl"},
    };
    for (const LawCase& c : cases) {
        qParticlesNimbralStatic4 cloud;
        oneParticle(cloud, c.law);
        cloud.attractors[3] = {0, 0, 0};
        expectStep(cloud, c);
    }
}

TEST_F(ParticleSets, AgeingParticlesAreEmittedAgainFromTheGeneratorWhereItStands) {
    qParticlesNimbralStatic4 cloud;
    ASSERT_TRUE(cloud.initPreset(4));  // emitter 1: origin, velocity (R, R, 10)
    cloud.allocate(2);
    cloud.particles[0].life = 0.01f;  // falls to -0.01
    // Life rate 0.02 × dt 1 takes 0.02 off each life, so 0.01 drops to -0.01 and triggers
    // re-emission.
    cloud.particles[0].position = {5, 5, 5};
    cloud.particles[0].size = {3, 3, 3};
    cloud.particles[1].life = 0.5f;
    cloud.particles[1].position = {5, 5, 5};
    std::srand(77);
    const float r1 = randomUnit(), r2 = randomUnit();
    std::srand(77);
    cloud.step(1);
    const Particle& p = cloud.particles[0];
    // Re-emission adds 1 to the aged life (-0.01 + 1) rather than drawing a new life.
    EXPECT_NEAR(p.life, 0.99f, 1e-6f);
    EXPECT_EQ(p.position, (Vec3{0, 0, 0}));
    EXPECT_EQ(p.velocity, (Vec3{r1, r2, 10}));
    EXPECT_EQ(p.size, (Vec3{3, 3, 3})) << "size is not drawn again";
    EXPECT_NEAR(cloud.particles[1].life, 0.48f, 1e-6f);
    // Particle 1 only ages to 0.48 and moves from where it was.
    EXPECT_NE(cloud.particles[1].position, (Vec3{0, 0, 0}));
    // The generator moved on by exactly the two draws.
    const int next = std::rand();
    std::srand(77);
    randomUnit();
    randomUnit();
    // Emitter 1 draws only velocity x and y, so re-emission must consume exactly two rand() calls.
    EXPECT_EQ(next, std::rand());
}

TEST_F(ParticleSets, FirstFrameEmitsEveryParticleWhoseLifeFallsBelowZero) {
    qParticlesNimbralStatic4 before, cloud;
    ASSERT_TRUE(before.initPreset(4));
    ASSERT_TRUE(cloud.initPreset(4));
    const float dt = 0.5f;  // ages by 0.01
    cloud.step(dt);
    int emitted = 0;
    for (std::uint32_t i = 0; i < cloud.count; ++i) {
        // dt 0.5 × 0.02 = 0.01 of ageing per particle.
        const float aged = before.particles[i].life - dt * 0.02f;
        if (aged < 0) {
            ++emitted;
            ASSERT_NEAR(cloud.particles[i].life, aged + 1, 1e-6f) << i;
            ASSERT_EQ(cloud.particles[i].position, (Vec3{0, 0, 0})) << i;
        } else {
            ASSERT_FLOAT_EQ(cloud.particles[i].life, aged) << i;
        }
    }
    // Starting lives are spread over -0.999 to 1, so about half fall below 0 after losing 0.01.
    EXPECT_GT(emitted, 4000);  // about half start at 0 or below
}

TEST_F(ParticleSets, PausedMusicFreezesAndSeekingBackAgesBackwards) {
    for (unsigned preset : {2u, 4u, 7u}) {
        qParticlesNimbralStatic4 cloud, before;
        ASSERT_TRUE(cloud.initPreset(preset));
        ASSERT_TRUE(before.initPreset(preset));
        // dt 0 must neither move nor re-emit, so the generator is untouched and the clouds stay
        // equal.
        cloud.step(0);
        expectSameCloud(cloud, before);
    }
    qParticlesNimbralStatic4 cloud;
    ASSERT_TRUE(cloud.initPreset(7));
    // All lives at 0.5 keep every particle away from re-emission while going backwards.
    for (std::uint32_t i = 0; i < cloud.count; ++i) cloud.particles[i].life = 0.5f;
    std::vector<Particle> was(cloud.particles.get(), cloud.particles.get() + cloud.count);
    // Life rises by 0.25 × 0.02 = 0.005, to 0.505; positions move by velocity × speed × dt =
    // velocity × -2.5.
    cloud.step(-0.25f);
    for (std::uint32_t i = 0; i < cloud.count; ++i) {
        ASSERT_NEAR(cloud.particles[i].life, 0.505f, 1e-6f) << i;
        const Vec3 back = vec3::add(was[i].position, vec3::scale(was[i].velocity, -2.5f));
        for (int k = 0; k < 3; ++k)
            ASSERT_NEAR(cloud.particles[i].position[k], back[k], 1e-4f * std::fmax(1.0f, std::fabs(back[k])));
    }
}

TEST_F(ParticleSets, WithoutAgeingLifeNeverChanges) {
    qParticlesNimbralStatic4 cloud, before;
    ASSERT_TRUE(cloud.initPreset(2));
    ASSERT_TRUE(before.initPreset(2));
    // Preset 2 has respawn 0: fifty steps of dt 1 must leave every drawn life as it was.
    for (int frame = 0; frame < 50; ++frame) cloud.step(1);
    for (std::uint32_t i = 0; i < cloud.count; ++i) ASSERT_EQ(cloud.particles[i].life, before.particles[i].life);
}

TEST_F(ParticleSets, SameCallsGiveTheSameCloudFrameByFrame) {
    auto run = [] {
        qParticlesNimbralStatic4 cloud;
        cloud.initPreset(5);
        std::vector<Particle> frames;
        for (int frame = 0; frame < 80; ++frame) {
            // 53 steps of 1.5 and 27 of 0.5 total 93, taking 1.86 off each life, more than the
            // highest starting life of 1, so every particle is emitted again at least once.
            cloud.step(frame % 3 ? 1.5f : 0.5f);  // every particle is emitted again
            // Index 79 × 97 = 7663 stays within the 10000 particles.
            frames.push_back(cloud.particles[frame * 97]);
        }
        frames.insert(frames.end(), cloud.particles.get(), cloud.particles.get() + cloud.count);
        return frames;
    };
    const std::vector<Particle> a = run(), b = run();
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(a[i].position, b[i].position) << i;
        ASSERT_EQ(a[i].velocity, b[i].velocity) << i;
        ASSERT_EQ(a[i].life, b[i].life) << i;
    }
}

TEST_F(ParticleSets, UpdateStepsByTheMusicClockAndOnlyItsOwnCount) {
    qParticlesNimbralStatic4 cloud, stepped;
    ASSERT_TRUE(cloud.initPreset(7));
    ASSERT_TRUE(stepped.initPreset(7));
    // allocate(3) replaces the preset's records, so update must use count and not the preset's
    // 10000.
    cloud.allocate(3);  // fewer than the preset's 10000
    stepped.allocate(3);
    for (std::uint32_t i = 0; i < 3; ++i) {
        cloud.particles[i].position = stepped.particles[i].position = {1.0f * i, 2, 3};
        cloud.particles[i].velocity = stepped.particles[i].velocity = {0, 1, 0};
        cloud.particles[i].life = stepped.particles[i].life = 0.5f;
    }
    music.lastTime = 12.0f;
    music.time = 12.125f;
    // The step comes from music.time - music.lastTime = 0.125.
    cloud.update(999);  // the argument is not used
    stepped.step(0.125f);
    expectSameCloud(cloud, stepped);
    EXPECT_NE(cloud.particles[0].position, (Vec3{0, 2, 3}));
    // Resets the shared music clock so later tests start at 0.
    music.time = music.lastTime = 0;

    // Inactive, so update must not step even though music.time - music.lastTime is now 1.
    cloud.active = false;
    music.time = 1;
    cloud.update(0);
    expectSameCloud(cloud, stepped);
    music.time = 0;
}

}  // namespace
