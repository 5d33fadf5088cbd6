// Stretches of each part of the sample show, played by the real program
// under Xvfb: the picture moves from screenshot to screenshot, is not black,
// and no frame leaves a GL error behind (MORVANE_GL_CHECK). The clock counts
// frames (MORVANE_FRAME_STEP) and each screenshot is taken while the show is
// paused, sought to its time to within a fine seek step, so it shows that
// time on any machine; the show runs on past the stretch until Escape ends
// it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "support/PrivateDisplay.h"
#include "support/ProgramRunner.h"
#include "support/SteppedShow.h"
#include "support/TestSupport.h"

using testsupport::ProgramResult;
using testsupport::ProgramRunner;

namespace {

const std::string kSample = std::string(MORVANE_BINARY_DIR) + "/sample/data.dat";
// The music's seek step: no whole number of frame steps (0.3 s).
const char* const kSeek = "0.35";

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
    double start, end;           // a stretch of the part: the music starts at its start
    std::vector<double> shots;   // show times of the screenshots, inside the stretch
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
    // The music starts the stretch and seeks in fine steps; the demo runs on
    // to the track's end, so that no late pause can end it; 10 frames a
    // second keep the show from running far ahead of the test.
    xml = replaced(xml, "<part name=\"demo\" start=\"0\" end=\"217\"", "<part name=\"demo\" start=\"0\" end=\"222\"");
    xml = replaced(xml, "<music name=\"music.mp3\" step=\"5\"/>",
                   "<music name=\"music.mp3\" step=\"" + std::string(kSeek) + "\" start=\"" +
                       std::to_string(run.start) + "\"/>");
    xml = replaced(xml, "width=\"800\" height=\"600\"",
                   "width=\"" + std::to_string(run.width) + "\" height=\"" + std::to_string(run.height) + "\"");
    xml = replaced(xml, "hz=\"60\"", "hz=\"10\"");
    xml = replaced(xml, "fbo=\"1\"", std::string("fbo=\"") + run.fbo + "\"");
    ASSERT_NE(xml, entries["data/demo.xml"]);
    entries["data/demo.xml"] = xml;

    testsupport::PrivateDisplay server;
    ASSERT_FALSE(server.name.empty());
    testsupport::ScopedEnv display{"DISPLAY", server.name};
    ProgramRunner p;
    p.setEnv("MORVANE_GL_CHECK", "1");
    p.setEnv("MORVANE_FRAME_STEP", "0.3");
    p.writeArchive(entries, true);
    ASSERT_TRUE(p.start());
    const std::string window = p.waitForProgramWindow(120);
    ASSERT_FALSE(window.empty()) << p.wait(0).err;

    testsupport::SteppedShow show(p, window, 0.3, std::atof(kSeek));
    std::vector<std::vector<unsigned char>> pictures;
    for (double at : run.shots) {
        ASSERT_LT(at, run.end);
        ASSERT_TRUE(show.pauseAt(at)) << "at " << at << ": " << show.failure() << "\n" << p.wait(0).err;
        pictures.push_back(screenshot(window));
        ASSERT_EQ(pictures.back().size(), static_cast<size_t>(run.width * run.height * 3)) << at;
        ASSERT_TRUE(show.resume()) << show.failure();
    }
    for (size_t i = 0; i < pictures.size(); ++i) {
        EXPECT_GT(meanBrightness(pictures[i]), 8) << "at " << run.shots[i] << " s";
        if (i == 0) continue;
        EXPECT_GT(meanDifference(pictures[i - 1], pictures[i]), 2)
            << "between " << run.shots[i - 1] << " s and " << run.shots[i] << " s";
    }
    EXPECT_TRUE(ProgramRunner::sendKey(window, "Escape"));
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
