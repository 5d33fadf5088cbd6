// The whole sample show, played by the real program at the sample archive's
// settings from its first second to its last: it ends by itself with code 0,
// OpenGL reports no error on the way (no frame leaves one, MORVANE_GL_CHECK,
// and Mesa names none, MESA_DEBUG, loading included), and every part's
// window shows frames that change. The clock counts frames
// (MORVANE_FRAME_STEP) and each picture is taken while the show is paused,
// sought to its time to within a fine seek step, so the pictures show the
// times they were planned for on any machine. For that the run differs from
// the sample's settings in three: the music seeks in fine steps, 10 frames a
// second keep the show from running far ahead of the test, and the demo runs
// on to the track's end (222 s), so that no late pause can end it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/PrivateDisplay.h"
#include "support/ProgramRunner.h"
#include "support/ShowParts.h"
#include "support/SteppedShow.h"
#include "support/TestSupport.h"

using testsupport::ProgramResult;
using testsupport::ProgramRunner;
using testsupport::WindowPixels;

namespace {

const std::string kSampleArchive = std::string(MORVANE_BINARY_DIR) + "/sample/data.dat";

double meanLevel(const WindowPixels& shot) {
    double sum = 0;
    for (char c : shot.rgb) sum += static_cast<unsigned char>(c);
    return shot.rgb.empty() ? 0 : sum / static_cast<double>(shot.rgb.size());
}

// Share of pixels whose colour differs clearly between two shots of one size.
double changedShare(const WindowPixels& a, const WindowPixels& b) {
    if (a.rgb.size() != b.rgb.size() || a.rgb.empty()) return 0;
    size_t changed = 0;
    for (size_t i = 0; i + 2 < a.rgb.size(); i += 3) {
        int sum = 0;
        for (size_t k = 0; k < 3; ++k)
            sum += std::abs(static_cast<unsigned char>(a.rgb[i + k]) - static_cast<unsigned char>(b.rgb[i + k]));
        if (sum > 24) ++changed;
    }
    return static_cast<double>(changed) / static_cast<double>(a.rgb.size() / 3);
}

struct Shot {
    std::string part;
    double at;   // planned show time
    double end;  // the part's end
    double taken = -1;
    WindowPixels pixels;
};

}  // namespace

TEST(WholeSampleShow, PlaysToItsEndWithEveryPartDrawing) {
    std::string path;
    for (const char* tool : {"xdotool", "Xvfb", "xwd", "convert"})
        if (ProgramRunner::capture({"sh", "-c", std::string("command -v ") + tool}, path) != 0)
            GTEST_SKIP() << "needs " << tool;
    testsupport::PrivateDisplay display;
    ASSERT_FALSE(display.name.empty());
    testsupport::ScopedEnv env("DISPLAY", display.name);

    const std::string demoXml = testsupport::readZip(kSampleArchive)["data/demo.xml"];
    const std::vector<testsupport::PartWindow> windows = testsupport::enabledParts(demoXml);
    ASSERT_EQ(windows.size(), 7u);
    // Two shots in each part's window, away from the fades at its ends.
    std::vector<Shot> shots;
    for (const testsupport::PartWindow& w : windows)
        for (double at : {0.3, 0.7}) {
            Shot s;
            s.part = w.name;
            s.at = w.start + at * (w.end - w.start);
            s.end = w.end;
            shots.push_back(s);
        }

    auto archive = testsupport::readZip(kSampleArchive);
    std::string& xml = archive["data/demo.xml"];
    for (const auto& change : {std::make_pair("<music name=\"music.mp3\" step=\"5\"/>",
                                              "<music name=\"music.mp3\" step=\"0.35\"/>"),
                               std::make_pair("hz=\"60\"", "hz=\"10\""),
                               std::make_pair("<part name=\"demo\" start=\"0\" end=\"217\"",
                                              "<part name=\"demo\" start=\"0\" end=\"222\"")}) {
        const size_t at = xml.find(change.first);
        ASSERT_NE(at, std::string::npos) << change.first;
        xml.replace(at, std::string(change.first).size(), change.second);
    }
    ProgramRunner p;
    p.writeArchive(archive, true);
    p.setEnv("MORVANE_GL_CHECK", "1");
    p.setEnv("MESA_DEBUG", "1");
    p.setEnv("MORVANE_FRAME_STEP", "0.3");
    ASSERT_TRUE(p.start());
    const std::string window = p.waitForProgramWindow(60);
    ASSERT_FALSE(window.empty()) << p.wait(0).err;

    testsupport::SteppedShow show(p, window, 0.3, 0.35);
    for (Shot& shot : shots) {
        if (!show.pauseAt(shot.at)) break;
        shot.taken = show.now();
        EXPECT_TRUE(ProgramRunner::windowPixels(window, shot.pixels)) << shot.part << " at " << shot.taken;
        if (!show.resume()) break;
    }
    EXPECT_EQ(show.failure(), "");
    const ProgramResult r = p.wait(300);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err.find("Mesa: User error"), std::string::npos) << "OpenGL errors:\n" << r.err;
    EXPECT_EQ(r.err.find("Morvane:"), std::string::npos) << r.err;

    for (const Shot& s : shots) {
        // The title's time is text: a shot taken at the planned time can read
        // a last-digit rounding below it (91.34999 for 91.35).
        EXPECT_GE(s.taken, s.at - 1e-3) << "the show did not reach " << s.part << " at " << s.at;
        EXPECT_LT(s.taken, s.end) << s.part << ": the shot planned at " << s.at << " was taken past the part";
    }

    std::map<std::string, std::vector<const Shot*>> byPart;
    for (const Shot& s : shots) byPart[s.part].push_back(&s);
    for (const testsupport::PartWindow& w : windows) {
        SCOPED_TRACE(w.name);
        const auto& two = byPart[w.name];
        ASSERT_EQ(two.size(), 2u);
        ASSERT_FALSE(two[0]->pixels.rgb.empty() || two[1]->pixels.rgb.empty()) << "no shot taken";
        for (const Shot* s : two) EXPECT_GT(meanLevel(s->pixels), 8) << "a dark frame at " << s->taken;
        EXPECT_GT(changedShare(two[0]->pixels, two[1]->pixels), 0.05)
            << "the frames at " << two[0]->taken << " and " << two[1]->taken << " s look alike";
    }
}
