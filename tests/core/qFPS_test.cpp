// The free-fly camera with an injected clock, keyboard and cursor.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "core/globals.h"

namespace {

// Stands in for the clock, keys and cursor. now advances by advancePerRead on each read, last
// holds the value just returned, down holds the pressed keys, and warps counts recentring calls.
struct FakeMachine {
    DWORD now = 0;
    DWORD advancePerRead = 1;
    int reads = 0;
    DWORD last = 0;  // the value read last
    std::set<int> down;
    POINT cursor{0, 0};
    int warps = 0;
    POINT warpedTo{-1, -1};
};
// The fakes are plain function pointers with no context, so they reach the machine through this
// pointer, which SetUp sets and TearDown clears.
FakeMachine* machine = nullptr;

DWORD fakeMilliseconds() {
    ++machine->reads;
    machine->last = machine->now;
    machine->now += machine->advancePerRead;
    return machine->last;
}
// 0xFF80 sets the high bit, the sign of a SHORT, which marks the key as held down.
SHORT fakeKeyState(int vk) { return machine->down.count(vk) ? static_cast<SHORT>(0xFF80) : 0; }
BOOL fakeGetCursor(POINT* p) {
    *p = machine->cursor;
    return 1;
}
// The cursor really moves to the warp target, so the next read sees the centre.
BOOL fakeSetCursor(int x, int y) {
    ++machine->warps;
    machine->warpedTo = POINT{x, y};
    machine->cursor = machine->warpedTo;
    return 1;
}

class FreeFly : public ::testing::Test {
protected:
    void SetUp() override {
        saved = qFPS::platform;
        machine = &fake;
        // platform is static and shared by all qFPS objects; resetClock makes the next waitFrame
        // start from a fresh reading.
        qFPS::platform = {fakeMilliseconds, fakeKeyState, fakeGetCursor, fakeSetCursor};
        qFPS::resetClock();
        mainWindow.width = 640;
        mainWindow.height = 480;
        camera.pictureRatio[0] = 4;
        camera.pictureRatio[1] = 3;
        // camera is a global, so its position and target are zeroed for each test.
        for (int i = 0; i < 3; ++i) camera.position[i] = camera.target[i] = 0.0f;
        fake.cursor = POINT{320, 240};
        fps.active = true;
    }
    void TearDown() override {
        qFPS::platform = saved;
        qFPS::resetClock();
        machine = nullptr;
    }
    // One steering step over a known frame time.
    void stepWith(float seconds) {
        qFPS::frameStep = seconds;
        fps.move();
    }

    FakeMachine fake;
    qFPS::Platform saved{};
    qFPS fps{nullptr};
};

}  // namespace

TEST_F(FreeFly, FirstStepIsOneFrameWaitNotTheUptime) {
    // After resetClock, the first frame counts as the minimum 2 ms wait rather than 86,400,000 ms
    // of uptime.
    fake.now = 86400000;  // a day of uptime
    qFPS::waitFrame();
    EXPECT_NEAR(qFPS::frameStep, 0.002f, 1e-6f);

    // With advancePerRead at 0 the clock stands still, so the next reading is exactly 16 ms later.
    fake.advancePerRead = 0;
    fake.now = fake.last + 16;  // a 16 ms frame
    qFPS::waitFrame();
    EXPECT_NEAR(qFPS::frameStep, 0.016f, 1e-5f);
}

TEST_F(FreeFly, FramesEndingWithin2msWait) {
    qFPS::waitFrame();
    int before = fake.reads;
    // With the clock gaining 1 ms per read, waitFrame keeps reading until 2 ms have passed.
    qFPS::waitFrame();  // the clock has moved by only one read
    EXPECT_GE(qFPS::frameStep, 0.002f - 1e-6f);
    EXPECT_GT(fake.reads - before, 1);  // it spun on the timer

    fake.advancePerRead = 0;
    fake.now = fake.last + 50;
    before = fake.reads;
    qFPS::waitFrame();  // long frame: a single reading
    EXPECT_EQ(fake.reads - before, 1);
    EXPECT_NEAR(qFPS::frameStep, 0.050f, 1e-5f);
}

TEST_F(FreeFly, InactiveChangesNothing) {
    fps.active = false;
    fake.down = {'W', 'Q'};
    fake.cursor = POINT{0, 0};
    fps.tick();
    fps.aim();
    // An inactive node reads no clock, warps no cursor and moves nothing.
    EXPECT_EQ(fake.reads, 0);
    EXPECT_EQ(fake.warps, 0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(camera.position[i], 0.0f);
}

TEST_F(FreeFly, KeysThrustAlongViewSideAndWorldUp) {
    struct Case {
        const char* what;
        std::set<int> keys;
        float velocity[3];
    };
    // k = 1 at 10 ms; thrust = force * k * direction; velocity += thrust * 0.01.
    const Case cases[] = {
        {"W forward", {'W'}, {0, 0, 10}},
        {"S back", {'S'}, {0, 0, -10}},
        {"A side", {'A'}, {10, 0, 0}},
        {"D other side", {'D'}, {-10, 0, 0}},
        {"Q up", {'Q'}, {0, 10, 0}},
        {"C down", {'C'}, {0, -10, 0}},
        {"A and D cancel", {'A', 'D'}, {0, 0, 0}},
        {"W and S cancel", {'W', 'S'}, {0, 0, 0}},
        {"Q and C cancel", {'Q', 'C'}, {0, 0, 0}},
    };
    // A fresh qFPS for each case starts with zero velocity, so each row shows only the thrust of
    // its own keys.
    for (const Case& c : cases) {
        qFPS f(nullptr);
        f.active = true;
        for (int i = 0; i < 3; ++i) camera.position[i] = 0.0f;
        fake.down = c.keys;
        qFPS::frameStep = 0.01f;
        f.move();
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(f.velocity[i], c.velocity[i], 1e-4f) << c.what << " axis " << i;
            // The position moves by velocity times the step: 10 * 0.01 = 0.1.
            EXPECT_NEAR(camera.position[i], c.velocity[i] * 0.01f, 1e-5f) << c.what << " axis " << i;
            // Acceleration is cleared once the step has used it.
            EXPECT_EQ(f.acceleration[i], 0.0f);
        }
    }
}

TEST_F(FreeFly, VerticalKeysIgnorePitchWhileForwardFollowsIt) {
    fps.pitch = 1.0f;
    fake.down = {'Q'};
    stepWith(0.01f);
    EXPECT_NEAR(fps.velocity[0], 0.0f, 1e-5f);
    EXPECT_NEAR(fps.velocity[1], 10.0f, 1e-4f);
    EXPECT_NEAR(fps.velocity[2], 0.0f, 1e-5f);

    qFPS g(nullptr);
    g.active = true;
    g.pitch = 1.0f;
    fake.down = {'W'};
    qFPS::frameStep = 0.01f;
    g.move();
    // W follows the pitch of 1 radian: 10 sin 1 ≈ 8.41 goes up and 10 cos 1 ≈ 5.40 goes along z,
    // while Q above added pure world up.
    EXPECT_NEAR(g.velocity[1], 10.0f * std::sin(1.0f), 1e-4f);
    EXPECT_NEAR(g.velocity[2], 10.0f * std::cos(1.0f), 1e-4f);
}

TEST_F(FreeFly, DragGlidesToAStop) {
    fps.velocity[2] = 10.0f;
    stepWith(0.01f);
    EXPECT_NEAR(fps.velocity[2], 9.6f, 1e-4f);  // 10 - 4 * 10 * 0.01
    // Each step keeps 0.96 of the speed, so 2000 steps bring it close to zero.
    for (int i = 0; i < 2000; ++i) stepWith(0.01f);
    EXPECT_LT(std::fabs(fps.velocity[2]), 1e-3f);
}

TEST_F(FreeFly, MouseTurnsAndIsPulledToTheCentre) {
    // 40 pixels right of the centre at sensitivity 100 gives 40 / 400 = 0.1 radian of yaw.
    fake.cursor = POINT{320 + 40, 240};
    stepWith(0.01f);
    EXPECT_EQ(fake.warps, 1);
    EXPECT_EQ(fake.warpedTo.x, 320);
    EXPECT_EQ(fake.warpedTo.y, 240);
    // yaw -= (centre.x - cursor.x) / (4 * 100) * k
    EXPECT_NEAR(fps.yaw, 0.1f, 1e-6f);
    EXPECT_NEAR(fps.side[0], std::cos(0.1f), 1e-6f);
    EXPECT_NEAR(fps.side[2], std::sin(0.1f), 1e-6f);
    EXPECT_NEAR(fps.forward[0], -std::sin(0.1f), 1e-6f);
    // up = forward x side, (0, 1, 0) when level
    EXPECT_NEAR(camera.up[1], 1.0f, 1e-6f);

    // However far the cursor goes, pitch is clamped to ±1.5 radians, positive when the cursor
    // moves up.
    fake.cursor = POINT{320, 240 - 100000};
    stepWith(0.01f);
    EXPECT_FLOAT_EQ(fps.pitch, 1.5f);
    fake.cursor = POINT{320, 240 + 100000};
    stepWith(0.01f);
    stepWith(0.01f);
    EXPECT_FLOAT_EQ(fps.pitch, -1.5f);
}

TEST_F(FreeFly, SensitivityOfZeroOrBelowTurnsAsTheSmallestOne) {
    // With the cursor at the centre a zero divisor made 0 / 0, and any offset
    // an infinite angle: the view became NaN for good.
    struct Case {
        const char* what;
        float sensitivity;
        POINT cursor;
    };
    const Case cases[] = {
        {"zero, cursor at the centre", 0.0f, {320, 240}},
        {"zero, cursor moved", 0.0f, {330, 235}},
        {"negative", -5.0f, {330, 235}},
        {"tiny", 1e-30f, {330, 235}},
    };
    for (const Case& c : cases) {
        qFPS f(nullptr);
        f.active = true;
        f.sensitivity = c.sensitivity;
        fake.cursor = c.cursor;
        qFPS::frameStep = 0.01f;
        f.move();
        // aim runs after move so that target is rebuilt from the new angles and can be checked as
        // finite.
        f.aim();
        qFPS smallest(nullptr);
        smallest.active = true;
        // kMinSensitivity is the floor: zero, negative and tiny settings must turn exactly as far
        // as it does.
        smallest.sensitivity = kMinSensitivity;
        fake.cursor = c.cursor;
        // This reuses the 0.01 s step set above, so both nodes turn over the same frame time.
        smallest.move();
        EXPECT_EQ(f.yaw, smallest.yaw) << c.what;
        EXPECT_EQ(f.pitch, smallest.pitch) << c.what;
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(std::isfinite(f.forward[i])) << c.what;
            EXPECT_TRUE(std::isfinite(camera.up[i])) << c.what;
            EXPECT_TRUE(std::isfinite(camera.target[i])) << c.what;
        }
    }
}

TEST_F(FreeFly, AimLooksAlongForward) {
    camera.position[0] = 1;
    camera.position[1] = 2;
    camera.position[2] = 3;
    fps.forward[0] = 0;
    fps.forward[1] = 0;
    fps.forward[2] = 1;
    // target = position + forward: (1, 2, 3) + (0, 0, 1) = (1, 2, 4).
    fps.aim();
    EXPECT_EQ(camera.target[0], 1.0f);
    EXPECT_EQ(camera.target[1], 2.0f);
    EXPECT_EQ(camera.target[2], 4.0f);
}

TEST(FreeFlySettings, ReadFromTheElementAndPublished) {
    const char* markup = "<fps enable=\"true\" force=\"10\" drag=\"2\" sensitivity=\"bad\"/>";
    qXmlDocument doc;
    ASSERT_TRUE(doc.loadBuffer(strlen(markup), markup));
    {
        qFPS node(nullptr);
        node.path = "test.fps";
        node.element = doc.RootElement();
        node.loadTree();
        // enable="true" also makes the node active.
        EXPECT_TRUE(node.active);
        EXPECT_TRUE(node.enable);
        EXPECT_EQ(node.force, 10.0f);
        EXPECT_EQ(node.drag, 2.0f);
        EXPECT_EQ(node.sensitivity, 100.0f);  // malformed keeps the default
        ASSERT_EQ(floatRegistry.count("test.fps.force"), 1u);
        EXPECT_EQ(floatRegistry["test.fps.force"], &node.force);
    }
    // Destroying the node at the end of the block removes its registry entry.
    EXPECT_EQ(floatRegistry.count("test.fps.force"), 0u);  // withdrawn with the node

    qFPS defaults(nullptr);
    // A default node is enabled but not active until it is configured.
    EXPECT_FALSE(defaults.active);
    EXPECT_TRUE(defaults.enable);
}
