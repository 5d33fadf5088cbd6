// The sample archive that the build makes, played by the real program.
#include <gtest/gtest.h>
#include <tinyxml.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "support/PrivateDisplay.h"
#include "support/ProgramRunner.h"
#include "support/ShowParts.h"
#include "support/SteppedShow.h"
#include "support/TestSupport.h"

using namespace testsupport;

namespace {

const std::string kSampleArchive = std::string(MORVANE_BINARY_DIR) + "/sample/data.dat";

// The <progress> element's attribute, or "" when it has none.
std::string progressAttribute(const std::string& demoXml, const char* name) {
    TiXmlDocument doc;
    doc.Parse(demoXml.c_str());
    const TiXmlElement* engine = doc.FirstChildElement("engine");
    const TiXmlElement* progress = engine ? engine->FirstChildElement("progress") : nullptr;
    const char* value = progress ? progress->Attribute(name) : nullptr;
    return value ? value : "";
}

// demo.xml with the attribute of the first <element> set to the value.
std::string withAttribute(const std::string& demoXml, const std::string& element, const std::string& name,
                          const std::string& value) {
    const std::string open = "<" + element;
    size_t at = demoXml.find(open);
    while (at != std::string::npos && !std::isspace(static_cast<unsigned char>(demoXml[at + open.size()])))
        at = demoXml.find(open, at + 1);
    if (at == std::string::npos) return demoXml;
    const size_t close = demoXml.find('>', at);
    std::string tag = demoXml.substr(at, close - at);
    for (size_t a = tag.find(name + "=\""); a != std::string::npos; a = tag.find(name + "=\"", a + 1))
        if (std::isspace(static_cast<unsigned char>(tag[a - 1]))) {
            tag.erase(a - 1, tag.find('"', a + name.size() + 2) + 2 - a);
            break;
        }
    tag.insert(open.size(), " " + name + "=\"" + value + "\"");
    return demoXml.substr(0, at) + tag + demoXml.substr(close);
}

// demo.xml with the loading screen's step count shown when loading ends.
std::string withStepCountShown(const std::string& demoXml) { return withAttribute(demoXml, "progress", "debug", "1"); }

}  // namespace

// The bar is full on the last step, "START DEMO", which comes after the count
// the loading screen shows: its max is that count plus one. Content added to the
// sample show adds steps, so the count is taken from a run, not written down.
TEST(SampleShow, LoadingBarEndsOnTheLastStep) {
    std::map<std::string, std::string> archive = readZip(kSampleArchive);
    const std::string demoXml = archive["data/demo.xml"];
    ASSERT_FALSE(demoXml.empty());
    const std::string max = progressAttribute(demoXml, "max");
    ASSERT_FALSE(max.empty()) << "the sample demo.xml sets no <progress max>";

    archive["data/demo.xml"] = withStepCountShown(demoXml);
    ASSERT_EQ(progressAttribute(archive["data/demo.xml"], "debug"), "1");
    ProgramRunner p;
    p.writeArchive(archive);
    p.setEnv("MORVANE_ANSWER", "no");  // ends the run at the count's question
    ProgramResult r = p.run(120);
    ASSERT_EQ(r.exitCode, 1) << r.err;

    int count = -1;
    for (const std::string& line : r.errLines())
        if (line.size() > 9 && line.compare(0, 9, "Morvane: ") == 0 &&
            line.find_first_not_of("0123456789", 9) == std::string::npos)
            count = std::atoi(line.c_str() + 9);
    ASSERT_GE(count, 0) << r.err;
    EXPECT_EQ(std::atoi(max.c_str()), count + 1) << "set <progress max=\"" << count + 1 << "\"> in content/data/demo.xml";
}

namespace {

void setWhenUnset(testsupport::ProgramRunner& p, const char* name, const std::string& value) {
    if (!std::getenv(name)) p.setEnv(name, value);
}

}  // namespace

// The whole show, every part's window reached by seeking with the Left and
// Right keys and then played for a few frames: no frame leaves GL changed
// (MORVANE_GL_CHECK), nothing is reported and the show ends by itself. The
// clock counts frames (MORVANE_FRAME_STEP) and the seeks are made while the
// show is paused, so every part draws its frames on any machine. In the
// sanitizer build this is the show's run under AddressSanitizer, UBSan and
// leak detection, where any report fails it.
TEST(WholeShow, EveryPartPlaysCleanWhileSeekingThrough) {
    if (access(kSampleArchive.c_str(), R_OK) != 0) GTEST_SKIP() << "no sample archive " << kSampleArchive;
    std::string tool;
    for (const char* t : {"xdotool", "Xvfb"})
        if (ProgramRunner::capture({"sh", "-c", std::string("command -v ") + t}, tool) != 0) GTEST_SKIP() << "needs " << t;
    constexpr double kFrameStep = 0.3;  // show seconds a frame
    constexpr double kSeek = 5;         // seconds a Left or Right key seeks
    constexpr int kFrames = 3;          // frames each part must show

    std::map<std::string, std::string> archive = readZip(kSampleArchive);
    std::string xml = archive["data/demo.xml"];
    const std::vector<testsupport::PartWindow> parts = testsupport::enabledParts(xml);
    ASSERT_GE(parts.size(), 4u) << "the sample show's parts were not found";
    for (const testsupport::PartWindow& part : parts)
        ASSERT_LT(part.start + kFrames * kFrameStep, part.end) << part.name << " is too short for its frames";
    xml = withAttribute(xml, "window", "width", "640");
    xml = withAttribute(xml, "window", "height", "480");
    xml = withAttribute(xml, "debug", "title", "time");
    xml = withAttribute(xml, "music", "step", "5");
    // 10 frames a second keep the show from running far ahead of the test,
    // and the demo runs on to the track's end, so that the last part's
    // frames are drawn before it ends however late the test sees them.
    xml = withAttribute(xml, "window", "hz", "10");
    xml = withAttribute(xml, "part", "end", "222");
    archive["data/demo.xml"] = xml;

    testsupport::PrivateDisplay server;
    ASSERT_FALSE(server.name.empty());
    testsupport::ScopedEnv display{"DISPLAY", server.name};
    ProgramRunner p;
    p.writeArchive(archive, true);
    p.setEnv("MORVANE_GL_CHECK", "1");
    p.setEnv("MORVANE_FRAME_STEP", "0.3");
    // Read by the sanitizer build only.
    setWhenUnset(p, "ASAN_OPTIONS", "detect_leaks=1");
    setWhenUnset(p, "LSAN_OPTIONS", std::string("suppressions=") + MORVANE_SOURCE_DIR + "/tests/sanitizer/lsan.supp");
    setWhenUnset(p, "UBSAN_OPTIONS", "print_stacktrace=1");
    ASSERT_TRUE(p.start());
    const std::string window = p.waitForProgramWindow(300);
    ASSERT_FALSE(window.empty()) << p.wait(0).err;

    testsupport::SteppedShow show(p, window, kFrameStep, kSeek);
    for (size_t i = 0; i < parts.size(); ++i) {
        const testsupport::PartWindow& part = parts[i];
        // Paused, the show goes to at most one seek before the part; from
        // there it draws every frame into the part.
        if (i > 0) {
            ASSERT_TRUE(show.pause() && show.seekInto(part.start - kSeek) && show.resume())
                << part.name << ": " << show.failure() << "\n" << p.wait(0).err;
        }
        // The first pause needs a seek's time behind it.
        const double into = std::max(part.start + kFrames * kFrameStep, i + 1 < parts.size() ? kSeek : 0.0);
        ASSERT_TRUE(show.playUntil(into)) << part.name << " [" << part.start << ", " << part.end << "] after "
                                          << show.seeks() << " seeks: " << show.failure() << "\n" << p.wait(0).err;
    }
    ProgramResult r = p.wait(300);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    for (const char* report : {"Morvane:", "Sanitizer", "runtime error"})
        EXPECT_EQ(r.err.find(report), std::string::npos) << r.err;
}
