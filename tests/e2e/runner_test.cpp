/*
 * Tests ProgramRunner itself with ordinary system programs instead of the show. It checks that a
 * run reports the exit code, standard output and error lines, passes set and unset environment
 * variables and starts in the folder holding the written archive. It also checks that a timeout
 * kills the program with SIGKILL, that a missing program gives 127, and that finding windows,
 * reading titles and sending keys work on a private X display.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "support/PrivateDisplay.h"
#include "support/ProgramRunner.h"

using testsupport::ProgramResult;
using testsupport::ProgramRunner;

TEST(Runner, ExitCodeStderrEnvironmentAndFolder) {
    ProgramRunner p("/bin/sh");
    p.writeArchive({{"data/demo.xml", "<engine/>"}});
    p.setEnv("RUNNER_PROBE", "set here");
    p.unsetEnv("HOME");
    // The script exits 9 unless data.dat is in its current folder, so exit code 3 also proves the
    // working folder; with HOME unset it prints none.
    p.arguments = {"-c", "test -f data.dat || exit 9; echo \"$RUNNER_PROBE\" >&2; echo \"${HOME:-none}\" >&2; "
                         "echo out; exit 3"};
    ProgramResult r = p.run(10);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.errLines(), (std::vector<std::string>{"set here", "none"}));
    EXPECT_EQ(r.out, "out\n");
}

TEST(Runner, TimeoutKillsTheProgram) {
    ProgramRunner p("/bin/sleep");
    p.arguments = {"30"};
    // The 30-second sleep outlasts the 0.3-second limit, so the runner kills it: no exit code,
    // hence -1, and SIGKILL as the signal.
    ProgramResult r = p.run(0.3);
    EXPECT_TRUE(r.timedOut);
    EXPECT_EQ(r.exitCode, -1);
    EXPECT_EQ(r.signal, SIGKILL);

    ProgramRunner missing("/nonexistent/program");
    EXPECT_EQ(missing.run(5).exitCode, 127);
}

TEST(Runner, FindsAWindowReadsItsTitleAndSendsKeys) {
    std::string path;
    for (const char* tool : {"xmessage", "xdotool", "Xvfb"})
        if (ProgramRunner::capture({"sh", "-c", std::string("command -v ") + tool}, path) != 0)
            GTEST_SKIP() << "needs " << tool;
    // The active window is only this test's on a display of its own: other
    // tests open windows on the shared one meanwhile.
    testsupport::PrivateDisplay display;
    ASSERT_FALSE(display.name.empty()) << "no X server of our own";
    testsupport::ScopedEnv env("DISPLAY", display.name);
    ProgramRunner p("/usr/bin/xmessage");
    p.arguments = {"-title", "MorvaneRunnerProbe", "-default", "okay", "probe"};
    ASSERT_TRUE(p.start());
    std::string id = p.waitForWindow("^MorvaneRunnerProbe$", 10);
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(ProgramRunner::windowTitle(id), "MorvaneRunnerProbe");
    // The title pattern is anchored at both ends, so a window whose title only starts with it does
    // not match.
    EXPECT_TRUE(p.waitForWindow("^MorvaneRunner$", 0.2).empty()) << "the whole title must match";
    EXPECT_TRUE(ProgramRunner::sendKey(id, "a"));  // focuses the window, changes nothing
    EXPECT_TRUE(p.running());
    EXPECT_EQ(ProgramRunner::activeWindowTitle(), "MorvaneRunnerProbe");
    // Return presses the message's default button, which ends it, and the wait below expects exit
    // code 0.
    EXPECT_TRUE(ProgramRunner::sendKey(id, "Return"));
    ProgramResult r = p.wait(10);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0);
}
