// Parts of the sample show played by the real program from their start, in
// windows of two sizes: their frames move and GL reports no error.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <ostream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "support/ProgramRunner.h"
#include "support/TestSupport.h"

using namespace testsupport;

namespace {

const std::string kSampleArchive = std::string(MORVANE_BINARY_DIR) + "/sample/data.dat";

struct PartCase {
    const char* name;
    float start;  // the part's start in the sample show, seconds
    int width, height;
};

void PrintTo(const PartCase& c, std::ostream* os) { *os << c.name; }

// The sample's demo.xml playing from `start` for `seconds`, in a window of that size.
std::string fromPartStart(const std::string& xml, float start, float seconds, int width, int height) {
    std::string out = std::regex_replace(xml, std::regex("<part name=\"demo\" start=\"[^\"]*\" end=\"[^\"]*\""),
                                         "<part name=\"demo\" start=\"" + std::to_string(start) + "\" end=\"" +
                                             std::to_string(start + seconds) + "\"",
                                         std::regex_constants::format_first_only);
    out = std::regex_replace(out, std::regex("(<window [^>]*)width=\"[0-9]+\" height=\"[0-9]+\""),
                             "$1width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) + "\"");
    return std::regex_replace(out, std::regex("<debug title=\"[^\"]*\""), "<debug title=\"time\"");
}

// The show time the window's title gives ("mm:ss seconds"); -1 before the show runs.
float titleTime(const std::string& windowId) {
    std::smatch m;
    const std::string title = ProgramRunner::windowTitle(windowId);
    if (!std::regex_match(title, m, std::regex("[0-9]+:[0-9]+ ([0-9.]+)"))) return -1;
    return std::strtof(m[1].str().c_str(), nullptr);
}

// Waits until the show's time reaches `time`; false when the program ends or 60 s pass.
bool waitForTime(ProgramRunner& p, const std::string& windowId, float time) {
    for (int i = 0; i < 1200; ++i) {
        if (titleTime(windowId) >= time) return true;
        if (!p.running()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

double meanOf(const std::vector<unsigned char>& px) {
    double sum = 0;
    for (unsigned char v : px) sum += v;
    return px.empty() ? 0 : sum / static_cast<double>(px.size());
}

double difference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    double sum = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) sum += std::abs(a[i] - b[i]);
    return a.empty() ? 0 : sum / static_cast<double>(a.size());
}

class SampleShowParts : public ::testing::TestWithParam<PartCase> {};

TEST_P(SampleShowParts, FramesMoveAndGLStaysClean) {
    const PartCase& c = GetParam();
    std::map<std::string, std::string> archive = readZip(kSampleArchive);
    ASSERT_FALSE(archive["data/demo.xml"].empty());
    archive["data/demo.xml"] = fromPartStart(archive["data/demo.xml"], c.start, 5, c.width, c.height);
    ProgramRunner p;
    p.writeArchive(archive);
    p.setEnv("MESA_DEBUG", "1");  // Mesa then reports every GL error on standard error
    ASSERT_TRUE(p.start());
    const std::string id = p.waitForProgramWindow(60);
    ASSERT_FALSE(id.empty());

    // Two pictures half a second apart, well inside the part and clear of its opening fade.
    ASSERT_TRUE(waitForTime(p, id, c.start + 1.5f)) << p.wait(1).err;
    int w = 0, h = 0, w2 = 0, h2 = 0;
    const std::vector<unsigned char> first = ProgramRunner::windowImage(id, w, h);
    ASSERT_TRUE(waitForTime(p, id, titleTime(id) + 0.5f)) << p.wait(1).err;
    const std::vector<unsigned char> second = ProgramRunner::windowImage(id, w2, h2);
    ProgramResult r = p.wait(30);

    EXPECT_EQ(r.exitCode, 0) << r.err;
    ASSERT_EQ(w, c.width);
    ASSERT_EQ(h, c.height);
    ASSERT_EQ(second.size(), first.size());
    EXPECT_GT(meanOf(first), 10) << "the frame is black";
    EXPECT_GT(meanOf(second), 10) << "the frame is black";
    EXPECT_GT(difference(first, second), 2) << "the frames half a second apart look alike";
    std::vector<std::string> glErrors;
    for (const std::string& line : r.errLines())
        if (line.find("Mesa") != std::string::npos) glErrors.push_back(line);
    EXPECT_TRUE(glErrors.empty()) << glErrors.size() << " GL errors, the first: " << glErrors.front();
}

const PartCase kParts[] = {
    {"Part2At800x600", 52.8f, 800, 600},
    {"Part2At640x480", 52.8f, 640, 480},
    {"Part3At800x600", 79.5f, 800, 600},
    {"Part3At640x480", 79.5f, 640, 480},
};

INSTANTIATE_TEST_SUITE_P(Sample, SampleShowParts, ::testing::ValuesIn(kParts),
                         [](const ::testing::TestParamInfo<PartCase>& info) { return std::string(info.param.name); });

}  // namespace
