// The stills program (scripts/stills) draws the same picture for the same
// show time on every run.
#include <gtest/gtest.h>

#include <string>

#include "support/ProgramRunner.h"
#include "support/TestSupport.h"

namespace {

std::string stillsProgram() { return std::string(MORVANE_BINARY_DIR) + "/tests/show_stills"; }

// The still of part one at 10.5 s at 320 x 240, drawn in a process of its own.
std::string stillOnce() {
    testsupport::ProgramRunner runner(stillsProgram());
    runner.arguments = {runner.workDir(), "320x240", "10.5"};
    const testsupport::ProgramResult r = runner.run(120);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::string file = runner.workDir() + "/part1_010.50.png";
    EXPECT_EQ(r.out, file + "\n");
    return testsupport::readFile(file);
}

TEST(Stills, TheSameTimeGivesTheSamePictureOnEveryRun) {
    const std::string first = stillOnce();
    ASSERT_GT(first.size(), 1000u);
    EXPECT_EQ(first.substr(1, 3), "PNG");
    EXPECT_EQ(stillOnce(), first);
}

}  // namespace
