#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "effects/qPhysSystem.h"

namespace {

// Writes its label into a shared log at every application.
class LogDomain : public qPhysDomain {
public:
    LogDomain(std::vector<std::string>& log, std::string label) : log(log), label(std::move(label)) {}
    void apply() override { log.push_back(label); }
    std::vector<std::string>& log;
    std::string label;
};

void expectVec(const Vec3& got, const Vec3& want, float tolerance, const std::string& what) {
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], tolerance) << what << " axis " << k;
}

struct ClockCase {
    const char* what;
    float clock, step, target;
    size_t passes;
    float clockAfter;
};

TEST(PhysSystem, ClockRunsWholeStepsUntilItReachesTheTime) {
    const ClockCase cases[] = {
        {"three passes of 0.1 reach 0.3", 0, 0.1f, 0.25f, 3, 0.1f + 0.1f + 0.1f},
        {"the float sum of 100 steps of 0.01 is still below 1", 0, 0.01f, 1.0f, 101, 1.0099994f},
        {"a clock past the time is set back", 1, 0.01f, 0.5f, 0, 0.5f},
        {"the same time again", 0.3f, 0.1f, 0.3f, 0, 0.3f},
        {"no step", 0, 0, 1, 0, 0},
        {"a negative step", 0, -0.1f, 1, 0, 0},
        {"a step below the clock's precision", 1e6f, 0.01f, 2e6f, 0, 1e6f},
    };
    for (const ClockCase& c : cases) {
        qPhysSystem sys;
        std::vector<std::string> log;
        sys.storeDomain("count", std::make_unique<LogDomain>(log, "pass"));
        sys.setTimeStep(c.step);
        sys.setTime(c.clock);
        sys.step(c.target);
        EXPECT_EQ(log.size(), c.passes) << c.what;
        EXPECT_FLOAT_EQ(sys.time, c.clockAfter) << c.what;
    }
}

TEST(PhysSystem, LateCallCatchesUpAndASecondCallAtTheSameTimeRunsNoPass) {
    qPhysSystem sys;
    std::vector<std::string> log;
    sys.storeDomain("count", std::make_unique<LogDomain>(log, "pass"));
    sys.setTimeStep(0.1f);
    sys.step(0.25f);
    EXPECT_EQ(log.size(), 3u);
    sys.step(0.25f);
    EXPECT_EQ(log.size(), 3u);
    EXPECT_FLOAT_EQ(sys.time, 0.25f);
    sys.step(1.0f);  // 0.25 + 8 x 0.1 reaches 1.05
    EXPECT_EQ(log.size(), 11u);
}

TEST(PhysSystem, DomainsThenBodiesInByteOrderOfNames) {
    qPhysSystem sys;
    std::vector<std::string> log;
    for (const char* name : {"b", "a", "B", "ab"}) sys.storeDomain(name, std::make_unique<LogDomain>(log, name));
    sys.setTimeStep(1);
    sys.step(2);
    EXPECT_EQ(log, (std::vector<std::string>{"B", "a", "ab", "b", "B", "a", "ab", "b"}));

    // Disabled domains are skipped; names without a domain change nothing.
    log.clear();
    sys.disableDomain("a");
    sys.disableDomain("none");
    sys.enableDomain("none");
    sys.step(3);
    EXPECT_EQ(log, (std::vector<std::string>{"B", "ab", "b"}));
    sys.enableDomain("a");
    log.clear();
    sys.step(4);
    EXPECT_EQ(log.size(), 4u);
    EXPECT_EQ(sys.domains.size(), 4u);
}

TEST(PhysSystem, BodiesMoveWithTheVelocitiesTheDomainsSet) {
    qPhysSystem sys;
    Vec3 position{1, 1, 1}, angles{0, 0, 0};
    sys.addBody("caller", &position, &angles, 1);
    sys.addBody("owned", 5, 6, 7, 1);
    Vec3 onlyPosition{0, 0, 0};
    sys.addBody("half", &onlyPosition, 2);
    EXPECT_EQ(sys.ownedVectors.size(), 3u);  // position and angles of "owned", angles of "half"
    EXPECT_EQ(sys.getPosition("owned"), (Vec3{5, 6, 7}));

    sys.setTimeStep(0.5f);
    sys.addDomain("go", qPhysSystem::Velocity, 1, 2, 3);
    for (const char* body : {"caller", "owned", "half"}) sys.attach("go", body);
    sys.step(1);  // two passes: the velocity is set in the first, before the bodies move
    expectVec(position, {2, 3, 4}, 1e-6f, "caller's vector");
    expectVec(sys.getPosition("owned"), {6, 8, 10}, 1e-6f, "owned vector");
    expectVec(onlyPosition, {1, 2, 3}, 1e-6f, "caller's position");
    EXPECT_EQ(sys.getPosition("nobody"), (Vec3{0, 0, 0}));
    EXPECT_EQ(sys.bodies.count("nobody"), 0u);
}

TEST(PhysSystem, FirstBodyOfANameStays) {
    qPhysSystem sys;
    sys.addBody("a", 1, 2, 3, 1);
    sys.addBody("a", 4, 5, 6, 1);
    EXPECT_EQ(sys.bodies.size(), 1u);
    EXPECT_EQ(sys.getPosition("a"), (Vec3{1, 2, 3}));
}

TEST(PhysSystem, FactoryMakesVelocityForceAndSpringDomains) {
    qPhysSystem sys;
    sys.setTimeStep(0.125f);
    sys.addDomain("v", 2, 1, 2, 3);
    sys.addDomain("f", 4, 4, 5, 6);
    sys.addDomain("s", 11, 7, 8, 9);
    for (int type : {0, 1, 3, 5, 10, 12, -1}) sys.addDomain("other" + std::to_string(type), type, 1, 1, 1);
    ASSERT_EQ(sys.domains.size(), 3u);
    auto* v = dynamic_cast<qVelocityDomain*>(sys.domains.at("v"));
    auto* f = dynamic_cast<qForceDomain*>(sys.domains.at("f"));
    auto* s = dynamic_cast<qFreeSpringDomain*>(sys.domains.at("s"));
    ASSERT_TRUE(v && f && s);
    EXPECT_EQ(v->velocity, (Vec3{1, 2, 3}));
    EXPECT_TRUE(v->pending);
    EXPECT_EQ(f->force, (Vec3{4, 5, 6}));
    EXPECT_EQ(s->restLength, 7);
    EXPECT_EQ(s->stiffness, 8);
    for (qPhysDomain* d : {static_cast<qPhysDomain*>(v), static_cast<qPhysDomain*>(f), static_cast<qPhysDomain*>(s)}) {
        EXPECT_TRUE(d->enabled);
        EXPECT_TRUE(d->bodies.empty());
        EXPECT_EQ(d->timeStep, 0.125f);
    }
    sys.enableDomain("other5");  // nothing there
    EXPECT_EQ(sys.domains.count("other5"), 0u);

    // The time step reaches every stored domain; a later one takes the
    // system's step when it is stored.
    sys.setTimeStep(0.5f);
    EXPECT_EQ(f->timeStep, 0.5f);
    auto* g = sys.storeDomain("g", std::make_unique<qGravityDomain>());
    EXPECT_EQ(g->timeStep, 0.5f);
}

TEST(PhysSystem, LaterDomainReplacesAnEarlierOneOfItsName) {
    qPhysSystem sys;
    std::vector<std::string> log;
    qPhysDomain* first = sys.storeDomain("d", std::make_unique<LogDomain>(log, "first"));
    sys.storeDomain("d", std::make_unique<LogDomain>(log, "second"));
    sys.setTimeStep(1);
    sys.step(1);
    EXPECT_EQ(log, (std::vector<std::string>{"second"}));
    first->enabled = false;  // the replaced domain is still alive
}

TEST(PhysSystem, AttachNeedsBothNamesAndListsABodyEachTime) {
    qPhysSystem sys;
    sys.addBody("b", 0, 0, 0, 2);
    sys.setTimeStep(0.1f);
    sys.addDomain("push", qPhysSystem::Force, 2, 0, 0);
    sys.attach("push", "b");
    sys.attach("push", "b", 5, 7);  // the extra numbers are not used
    sys.attach("push", "nobody");
    sys.attach("nothing", "b");
    EXPECT_EQ(sys.domains.at("push")->bodies.size(), 2u);
    EXPECT_EQ(sys.domains.size(), 1u);
    EXPECT_EQ(sys.bodies.size(), 1u);
    sys.step(0.1f);
    // Pushed twice: 2 x (2 x 0.1 / 2) = 0.2, then moved 0.1 x 0.2.
    EXPECT_NEAR(sys.bodies.at("b")->velocity[0], 0.2f, 1e-6f);
    EXPECT_NEAR(sys.getPosition("b")[0], 0.02f, 1e-6f);
}

TEST(PhysSystem, VelocityDomainDisabledBeforeItsFirstPassSetsVelocitiesWhenEnabled) {
    qPhysSystem sys;
    sys.addBody("b", 0, 0, 0, 1);
    sys.setTimeStep(1);
    sys.addDomain("v", qPhysSystem::Velocity, 3, 0, 0);
    sys.attach("v", "b");
    sys.disableDomain("v");
    sys.step(2);
    EXPECT_EQ(sys.getPosition("b"), (Vec3{0, 0, 0}));
    sys.enableDomain("v");
    sys.step(3);
    EXPECT_EQ(sys.getPosition("b"), (Vec3{3, 0, 0}));
}

// Angles come back normalised; the two axes are rebuilt from them.
struct AngleCase {
    Vec3 angles, expected;
};

TEST(PhysSystem, AnglesComeBackNormalised) {
    const AngleCase cases[] = {
        {{200, 0, 0}, {-160, 0, 0}}, {{0, 30, 0}, {0, 30, 0}},      {{0, 0, 150}, {0, 0, 150}},
        {{-90, 45, 20}, {-90, 45, 20}}, {{370, -10, -30}, {10, -10, -30}}, {{0, 0, 0}, {0, 0, 0}},
    };
    for (const AngleCase& c : cases) {
        qPhysSystem sys;
        Vec3 position{0, 0, 0}, angles = c.angles;
        sys.addBody("b", &position, &angles, 1);
        sys.step(0);  // no pass: rebuild and write-back only
        expectVec(angles, c.expected, 1e-3f, vec3ToString(c.angles));
    }
}

TEST(PhysSystem, AxesAreRebuiltFromTheAngles) {
    qPhysSystem sys;
    Vec3 position{0, 0, 0}, angles{0, 30, 0};
    sys.addBody("b", &position, &angles, 1);
    sys.step(0);
    const PhysBody& b = *sys.bodies.at("b");
    expectVec(b.forward, {0.8660254f, 0, -0.5f}, 1e-6f, "forward");
    expectVec(b.up, {0.5f, 0, 0.8660254f}, 1e-6f, "up");
}

TEST(PhysSystem, AngularVelocityTurnsTheBody) {
    qPhysSystem sys;
    Vec3 position{0, 0, 0}, angles{0, 0, 0};
    sys.addBody("b", &position, &angles, 1);
    sys.setTimeStep(0.01f);
    sys.storeDomain("spin", std::make_unique<qRotationDomain>(Vec3{0, 0, 90}));
    sys.attach("spin", "b");
    sys.step(0.995f);  // 100 passes of 0.9 degrees
    expectVec(angles, {90, 0, 0}, 1e-3f, "about Z");

    // A turn about Y tips forward towards -Z: the elevation grows.
    qPhysSystem tip;
    Vec3 p2{0, 0, 0}, a2{0, 0, 0};
    tip.addBody("b", &p2, &a2, 1);
    tip.setTimeStep(0.1f);
    tip.bodies.at("b")->angularVelocity = {0, 100, 0};
    tip.step(0.25f);  // three passes of 10 degrees
    expectVec(a2, {0, 30, 0}, 1e-3f, "about Y");
}

TEST(PhysSystem, RotationsInDegrees) {
    // (a - b) x a is a x b.
    expectVec(rotationDegrees({1, 0, 0}, {0, 1, 0}), {0, 0, 57.29578f}, 1e-4f, "x to y");
    expectVec(rotationDegrees({1, 0, 0}, {1, 0, 0}), {0, 0, 0}, 0, "none");
    const float t = 0.01f;
    const Vec3 f{std::cos(t), std::sin(t), 0};  // turned by t radians about Z
    const Vec3 u{0, 0, 1};
    expectVec(frameRotationDegrees({1, 0, 0}, f, u, u), {0, 0, std::sin(t) * 57.29578f}, 1e-5f, "frame about Z");
    expectVec(frameRotationDegrees({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}),
              {0, 57.29578f, 57.29578f}, 1e-4f, "sum of both axes");
}

}  // namespace
