// The show's timeline end to end: a demo ends by itself at its end, a
// repeating one runs on until a key ends it, a configuration without a demo
// part is refused; and the sample show starts and runs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/PrivateDisplay.h"
#include "support/ProgramRunner.h"
#include "support/ShowArchive.h"
#include "support/TestSupport.h"

using testsupport::ProgramResult;
using testsupport::ProgramRunner;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// "mm:ss seconds", the debug title's time mode.
bool isTimeTitle(const std::string& t) {
    return t.size() > 7 && t[2] == ':' && t[5] == ' ' && t.find('.') != std::string::npos;
}

// The show's clock: the timer without music, the track's position with it.
struct Clocked {
    const char* what;
    bool music;
    std::string musicNode() const { return music ? "<music/>" : "<music enable=\"0\"/>"; }
    std::string track(double seconds) const { return music ? testsupport::shortTrack(seconds) : ""; }
};
const Clocked kClocks[] = {{"timer", false}, {"track", true}};

// Waits for the first frame: the debug title turns to the show's time.
bool waitForFrames(ProgramRunner& p, const std::string& window, double seconds) {
    Clock::time_point begin = Clock::now();
    while (secondsSince(begin) < seconds && p.running()) {
        if (isTimeTitle(ProgramRunner::windowTitle(window))) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// Sleeps while the program runs; true when it still runs after `seconds`.
bool keepsRunning(ProgramRunner& p, double seconds) {
    Clock::time_point begin = Clock::now();
    while (secondsSince(begin) < seconds && p.running()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return p.running();
}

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

TEST_F(TimelineE2E, ARepeatingDemoRunsPastItsEndUntilEscape) {
    for (const Clocked& c : kClocks) {
        OwnDisplay display;
        ASSERT_FALSE(display.server.name.empty());
        ProgramRunner p;
        p.writeArchive(testsupport::showArchive(
            testsupport::showXml("<window title=\"Timeline Repeat\"/><debug title=\"time\"/>" + c.musicNode(),
                                 "name=\"demo\" start=\"0\" end=\"2\"", "<parameter name=\"repeat\" value=\"1\"/>"),
            c.track(2)));
        ASSERT_TRUE(p.start()) << c.what;
        std::string window = p.waitForProgramWindow(60);
        ASSERT_FALSE(window.empty()) << c.what << "\n" << p.wait(0).err;
        // The clock starts with the first frame: 4 s on is past the end plus 2 s.
        if (!waitForFrames(p, window, 60)) {
            ProgramResult ended = p.wait(0);
            FAIL() << c.what << ": no frames, code " << ended.exitCode << " signal " << ended.signal << "\n"
                   << ended.err;
        }
        bool runs = keepsRunning(p, 4.0);
        if (!runs) {
            ProgramResult ended = p.wait(0);
            ADD_FAILURE() << c.what << ": the show ended at its end, code " << ended.exitCode << " signal "
                          << ended.signal << "\n" << ended.err;
            continue;
        }
        EXPECT_TRUE(ProgramRunner::sendKey(window, "Escape")) << c.what;
        ProgramResult r = p.wait(30);
        EXPECT_FALSE(r.timedOut) << c.what;
        EXPECT_EQ(r.exitCode, 0) << c.what << "\n" << r.err;
    }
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
    ASSERT_TRUE(p.start());
    std::string window = p.waitForProgramWindow(60);
    ASSERT_FALSE(window.empty()) << p.wait(0).err;
    // Its debug title shows the show's time once frames run; then it keeps running.
    ASSERT_TRUE(waitForFrames(p, window, 120)) << "title: " << ProgramRunner::windowTitle(window) << "\n"
                                               << p.wait(0).err;
    EXPECT_TRUE(keepsRunning(p, 5.0)) << p.wait(0).err;
    EXPECT_TRUE(ProgramRunner::sendKey(window, "Escape"));
    ProgramResult r = p.wait(60);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.err;
}
