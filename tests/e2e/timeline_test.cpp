// The show's timeline end to end: a demo ends by itself at its end, a
// repeating one runs on until a key ends it, a configuration without a demo
// part is refused; and the sample show starts and runs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/PrivateDisplay.h"
#include "support/ProgramRunner.h"
#include "support/ShowArchive.h"
#include "support/ShowTitle.h"
#include "support/SteppedShow.h"
#include "support/TestSupport.h"

using testsupport::ProgramResult;
using testsupport::ProgramRunner;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// The show's clock: the timer without music, the track's position with it.
struct Clocked {
    const char* what;
    bool music;
    std::string musicNode() const { return music ? "<music/>" : "<music enable=\"0\"/>"; }
    std::string track(double seconds) const { return music ? testsupport::shortTrack(seconds) : ""; }
};
const Clocked kClocks[] = {{"timer", false}, {"track", true}};

// An X server of the run's own, named by DISPLAY meanwhile: no other test's
// leaving resets it, and no key left down by an earlier run reaches the show.
struct OwnDisplay {
    testsupport::PrivateDisplay server;
    testsupport::ScopedEnv env{"DISPLAY", server.name};
};

class TimelineE2E : public ::testing::Test {
protected:
    void SetUp() override {
        std::string path;
        for (const char* tool : {"xdotool", "Xvfb"})
            if (ProgramRunner::capture({"sh", "-c", std::string("command -v ") + tool}, path) != 0)
                GTEST_SKIP() << "needs " << tool;
    }
};

}  // namespace

TEST_F(TimelineE2E, ADemoEndsByItselfAtItsEnd) {
    for (const Clocked& c : kClocks) {
        OwnDisplay display;
        ASSERT_FALSE(display.server.name.empty());
        ProgramRunner p;
        // The track runs longer than the demo: the demo's end ends the show.
        p.writeArchive(testsupport::showArchive(
            testsupport::showXml("<window title=\"Timeline End\"/>" + c.musicNode(), "name=\"demo\" start=\"0\" end=\"2\""),
            c.track(6)));
        Clock::time_point begin = Clock::now();
        ASSERT_TRUE(p.start()) << c.what;
        ProgramResult r = p.wait(60);
        EXPECT_FALSE(r.timedOut) << c.what;
        EXPECT_EQ(r.exitCode, 0) << c.what << "\n" << r.err;
        EXPECT_GE(secondsSince(begin), 2.0) << c.what << ": ended before the demo's end";
        EXPECT_EQ(r.err, "") << c.what;
    }
}

TEST_F(TimelineE2E, ADemoWithoutAnEndEndsWithItsTrack) {
    OwnDisplay display;
    ASSERT_FALSE(display.server.name.empty());
    ProgramRunner p;
    p.writeArchive(testsupport::showArchive(testsupport::showXml("<music/>", "name=\"demo\""),
                                            testsupport::shortTrack(1.5)));
    Clock::time_point begin = Clock::now();
    ASSERT_TRUE(p.start());
    ProgramResult r = p.wait(60);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_GE(secondsSince(begin), 1.5) << "ended before the track";
}

// With the clock counting frames (MORVANE_FRAME_STEP) the title's time is
// seen to come round again: the show has run past its end.
TEST_F(TimelineE2E, ARepeatingDemoRunsPastItsEndUntilEscape) {
    for (const Clocked& c : kClocks) {
        OwnDisplay display;
        ASSERT_FALSE(display.server.name.empty());
        ProgramRunner p;
        p.writeArchive(testsupport::showArchive(
            testsupport::showXml("<window title=\"Timeline Repeat\"/><debug title=\"time\"/>" + c.musicNode(),
                                 "name=\"demo\" start=\"0\" end=\"2\"", "<parameter name=\"repeat\" value=\"1\"/>"),
            c.track(2)));
        p.setEnv("MORVANE_FRAME_STEP", "0.25");
        ASSERT_TRUE(p.start()) << c.what;
        std::string window = p.waitForProgramWindow(60);
        ASSERT_FALSE(window.empty()) << c.what << "\n" << p.wait(0).err;
        double latest = -1;
        bool cameRound = false;
        const Clock::time_point begin = Clock::now();
        while (!cameRound && p.running() && secondsSince(begin) < 300) {
            const double t = testsupport::titleTime(ProgramRunner::windowTitle(window));
            cameRound = t >= 0 && t < latest;
            latest = std::max(latest, t);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!cameRound) {
            ProgramResult ended = p.wait(0);
            ADD_FAILURE() << c.what << ": the time never came round, last " << latest << ", code " << ended.exitCode
                          << " signal " << ended.signal << "\n" << ended.err;
            continue;
        }
        EXPECT_TRUE(ProgramRunner::sendKey(window, "Escape")) << c.what;
        ProgramResult r = p.wait(30);
        EXPECT_FALSE(r.timedOut) << c.what;
        EXPECT_EQ(r.exitCode, 0) << c.what << "\n" << r.err;
    }
}

// MORVANE_FRAME_STEP: frame n shows n times the step, whatever the machine;
// a paused show seeks by exactly the music's step and goes on from there.
TEST_F(TimelineE2E, AFrameStepClockCountsFramesAndTheKeysMoveIt) {
    constexpr double kStep = 0.3;
    const auto onGrid = [&](double t, double from) {
        const double n = (t - from) / kStep;
        return std::fabs(n - std::round(n)) * kStep < 1e-3;
    };
    OwnDisplay display;
    ASSERT_FALSE(display.server.name.empty());
    ProgramRunner p;
    p.writeArchive(testsupport::showArchive(
        // Frames kept to 30 a second (9 s of show a second), so that the
        // show is still well inside its window when the keys land, however
        // late a loaded machine lets them come.
        testsupport::showXml("<window title=\"Stepped\" hz=\"30\"/><opengl vsync=\"1\"/><debug title=\"time\"/>"
                             "<music step=\"2\"/>",
                             "name=\"demo\" start=\"0\" end=\"60\""),
        testsupport::shortTrack(66)));
    p.setEnv("MORVANE_FRAME_STEP", "0.3");
    ASSERT_TRUE(p.start());
    const std::string window = p.waitForProgramWindow(60);
    ASSERT_FALSE(window.empty()) << p.wait(0).err;

    // Reads the title until it shows `until`: every time on the grid from `from`, rising.
    const auto watch = [&](double from, double until) {
        double last = -1;
        const Clock::time_point begin = Clock::now();
        while (last < until && p.running() && secondsSince(begin) < 300) {
            const double t = testsupport::titleTime(ProgramRunner::windowTitle(window));
            if (t >= 0 && t != last) {
                EXPECT_TRUE(onGrid(t, from)) << t << " after " << from;
                EXPECT_GT(t, last);
                last = t;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return last;
    };
    EXPECT_GE(watch(0, 3), 3);
    testsupport::SteppedShow show(p, window, kStep, 2);
    ASSERT_TRUE(show.pause()) << show.failure();
    const double paused = show.now();
    EXPECT_TRUE(onGrid(paused, 0)) << paused;
    // Two seeks back (or on, when too near the start), then play on.
    const double sought = paused >= 6 ? paused - 4 : paused + 4;
    ASSERT_TRUE(show.seekInto(sought) && show.resume()) << show.failure();
    EXPECT_EQ(show.seeks(), 4);  // pausing went back and forth once
    EXPECT_GE(watch(sought, sought + 3), sought + 3);
    ProgramResult r = p.wait(60);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");

    ProgramRunner bad;
    bad.writeArchive(testsupport::showArchive(testsupport::showXml("<window/><music enable=\"0\"/>")));
    bad.setEnv("MORVANE_FRAME_STEP", "fast");
    r = bad.run(60);
    EXPECT_EQ(r.exitCode, 255);
    EXPECT_EQ(r.errLines(), (std::vector<std::string>{"Morvane: MORVANE_FRAME_STEP=fast IS NOT A POSITIVE NUMBER OF SECONDS"}));
}

// The demo's font and sky boxes are required: one that fails to load is
// dropped, and the demo's lookup of it ends the program.
TEST_F(TimelineE2E, TheDemoNeedsItsFontAndSkyBoxes) {
    struct Case {
        const char* what;
        std::function<void(std::map<std::string, std::string>&)> spoil;
        const char* missing;
    };
    const Case cases[] = {
        {"a font sheet that makes no texture", [](auto& e) { e["data/font.png"] = ""; }, "font"},
        {"a sky box face that makes no texture", [](auto& e) { e["data/sky.png"] = ""; }, "skybox1"},
        {"no second sky box",
         [](auto& e) {
             std::string& xml = e["data/demo.xml"];
             const std::string name = "name=\"skybox2\"";
             xml.replace(xml.find(name), name.size(), "name=\"skybox3\"");
         },
         "skybox2"},
    };
    for (const Case& c : cases) {
        OwnDisplay display;
        ASSERT_FALSE(display.server.name.empty());
        ProgramRunner p;
        auto entries = testsupport::showArchive(testsupport::showXml("<window/><music enable=\"0\"/>"));
        c.spoil(entries);
        p.writeArchive(entries);
        ProgramResult r = p.run(60);
        EXPECT_FALSE(r.timedOut) << c.what;
        EXPECT_EQ(r.exitCode, 255) << c.what;
        EXPECT_EQ(r.errLines(), (std::vector<std::string>{"Morvane: RESOURCE ERROR:",
                                                           std::string(c.missing) + " NOT FOUND in part"}))
            << c.what;
    }
}

TEST_F(TimelineE2E, AnEngineWithoutAPartIsRefused) {
    OwnDisplay display;
    ASSERT_FALSE(display.server.name.empty());
    ProgramRunner p;
    p.writeArchive(testsupport::showArchive("<engine><window/><music enable=\"0\"/><fps/></engine>"));
    ProgramResult r = p.run(60);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 255);
    EXPECT_EQ(r.errLines(), (std::vector<std::string>{"Morvane: part node is not found!"}));
}

TEST_F(TimelineE2E, TheSampleShowStartsAndRuns) {
    const std::string sample = std::string(MORVANE_BINARY_DIR) + "/sample/data.dat";
    if (access(sample.c_str(), R_OK) != 0) GTEST_SKIP() << "no sample archive " << sample;
    OwnDisplay display;
    ASSERT_FALSE(display.server.name.empty());
    ProgramRunner p;
    ASSERT_EQ(symlink(sample.c_str(), (p.workDir() + "/data.dat").c_str()), 0);
    p.setEnv("MORVANE_GL_CHECK", "1");  // a frame that leaves GL changed ends the show with a message
    p.setEnv("MORVANE_FRAME_STEP", "0.3");
    ASSERT_TRUE(p.start());
    std::string window = p.waitForProgramWindow(60);
    ASSERT_FALSE(window.empty()) << p.wait(0).err;
    // Its debug title shows the show's time once frames run; they run on
    // through the opening fade into part one.
    testsupport::SteppedShow show(p, window, 0.3, 5);
    EXPECT_TRUE(show.playUntil(8)) << show.failure() << "\n" << p.wait(0).err;
    EXPECT_TRUE(ProgramRunner::sendKey(window, "Escape"));
    ProgramResult r = p.wait(60);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.err;
}
