// Stretches of each part of the sample show, played by the real program
// under Xvfb: the picture moves from screenshot to screenshot, is not black,
// and no frame leaves a GL error behind (MORVANE_GL_CHECK); the show ends by
// itself.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "support/PrivateDisplay.h"
#include "support/ProgramRunner.h"
#include "support/ShowTitle.h"
#include "support/TestSupport.h"

using testsupport::ProgramResult;
using testsupport::ProgramRunner;
using testsupport::titleTime;

namespace {

const std::string kSample = std::string(MORVANE_BINARY_DIR) + "/sample/data.dat";

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The window's picture as RGB bytes.
std::vector<unsigned char> screenshot(const std::string& window) {
    testsupport::WindowPixels shot;
    ProgramRunner::windowPixels(window, shot);
    return {shot.rgb.begin(), shot.rgb.end()};
}

double meanBrightness(const std::vector<unsigned char>& a) {
    double sum = 0;
    for (unsigned char v : a) sum += v;
    return a.empty() ? 0 : sum / static_cast<double>(a.size());
}

double meanDifference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    if (a.size() != b.size() || a.empty()) return 0;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) sum += std::abs(static_cast<int>(a[i]) - static_cast<int>(b[i]));
    return sum / static_cast<double>(a.size());
}

struct PartRun {
    const char* name;
    double start, end;           // the demo's window: a stretch of the part
    std::vector<double> shots;   // show times of the screenshots
    int width, height;
    const char* fbo;
};

void PrintTo(const PartRun& r, std::ostream* os) { *os << r.name; }

class PartsE2E : public ::testing::TestWithParam<PartRun> {
protected:
    void SetUp() override {
        if (access(kSample.c_str(), R_OK) != 0) GTEST_SKIP() << "no sample archive " << kSample;
        std::string path;
        for (const char* tool : {"xdotool", "Xvfb", "xwd", "convert"})
            if (ProgramRunner::capture({"sh", "-c", std::string("command -v ") + tool}, path) != 0)
                GTEST_SKIP() << "needs " << tool;
    }
};

TEST_P(PartsE2E, PicturesMoveWithTheMusicAndNoFrameLeavesAGLError) {
    const PartRun& run = GetParam();
    auto entries = testsupport::readZip(kSample);
    std::string xml = entries["data/demo.xml"];
    xml = replaced(xml, "<part name=\"demo\" start=\"0\" end=\"217\"",
                   "<part name=\"demo\" start=\"" + std::to_string(run.start) + "\" end=\"" +
                       std::to_string(run.end) + "\"");
    xml = replaced(xml, "width=\"800\" height=\"600\"",
                   "width=\"" + std::to_string(run.width) + "\" height=\"" + std::to_string(run.height) + "\"");
    xml = replaced(xml, "fbo=\"1\"", std::string("fbo=\"") + run.fbo + "\"");
    ASSERT_NE(xml, entries["data/demo.xml"]);
    entries["data/demo.xml"] = xml;

    testsupport::PrivateDisplay server;
    ASSERT_FALSE(server.name.empty());
    testsupport::ScopedEnv display{"DISPLAY", server.name};
    ProgramRunner p;
    p.setEnv("MORVANE_GL_CHECK", "1");
    p.writeArchive(entries, true);
    ASSERT_TRUE(p.start());
    const std::string window = p.waitForProgramWindow(120);
    ASSERT_FALSE(window.empty()) << p.wait(0).err;

    std::vector<std::vector<unsigned char>> pictures;
    for (double at : run.shots) {
        double now = -1;
        for (int i = 0; i < 3000 && p.running() && now < at; ++i) {
            now = titleTime(ProgramRunner::windowTitle(window));
            if (now < at) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_GE(now, at) << "the show did not reach " << at << " s\n" << p.wait(0).err;
        pictures.push_back(screenshot(window));
        ASSERT_EQ(pictures.back().size(), static_cast<size_t>(run.width * run.height * 3)) << at;
    }
    for (size_t i = 0; i < pictures.size(); ++i) {
        EXPECT_GT(meanBrightness(pictures[i]), 8) << "at " << run.shots[i] << " s";
        if (i == 0) continue;
        EXPECT_GT(meanDifference(pictures[i - 1], pictures[i]), 2)
            << "between " << run.shots[i - 1] << " s and " << run.shots[i] << " s";
    }
    ProgramResult r = p.wait(120);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err.find("Morvane:"), std::string::npos) << r.err;
}

const PartRun kRuns[] = {
    {"PartOne640x480", 18, 23.5, {19.5, 21, 22.5}, 640, 480, "1"},
    {"PartOneBackBuffer800x600", 44, 49, {45.5, 47, 48.5}, 800, 600, "0"},
    {"PartTwo800x600", 53.5, 58.5, {55, 56.5, 58}, 800, 600, "1"},
    {"PartTwoBackBuffer640x480", 70, 75, {71.5, 73, 74.5}, 640, 480, "0"},
    // Part three through the fish-eye, then the radial blur into no effect at all.
    {"PartThree640x480", 88, 93, {89.5, 91, 92.5}, 640, 480, "1"},
    {"PartThreeBackBuffer800x600", 100, 105, {101.5, 103, 104.5}, 800, 600, "0"},
    // Part four: the knot among the rings, then the talking head through the demo's blur.
    {"PartFour640x480", 125, 130, {126.5, 128, 129.5}, 640, 480, "1"},
    {"PartFourBackBuffer800x600", 136, 141, {137.5, 139, 140.5}, 800, 600, "0"},
    {"PartFourAndAHalf800x600", 155, 160, {156.5, 158, 159.5}, 800, 600, "1"},
    {"PartFourAndAHalfBackBuffer640x480", 158, 163, {159.5, 161, 162.5}, 640, 480, "0"},
    // Part five: the wrung jack, with "code", then without words.
    {"PartFive640x480", 176, 181, {177.5, 179, 180.5}, 640, 480, "1"},
    {"PartFiveBackBuffer800x600", 207, 211.5, {208, 209.5, 211}, 800, 600, "0"},
    {"PartSix800x600", 212.4, 216.2, {213, 214, 215}, 800, 600, "1"},
    {"PartSixBackBuffer640x480", 212.4, 216.2, {213, 214, 215}, 640, 480, "0"},
};

INSTANTIATE_TEST_SUITE_P(Sample, PartsE2E, ::testing::ValuesIn(kRuns),
                         [](const ::testing::TestParamInfo<PartRun>& info) { return std::string(info.param.name); });

}  // namespace
