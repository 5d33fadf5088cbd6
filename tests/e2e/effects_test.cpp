// The show loads its render targets and every kind of post-processing effect,
// with framebuffer objects and without, and copes with what the driver refuses.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "support/ProgramRunner.h"
#include "support/ShowArchive.h"

using testsupport::ProgramResult;
using testsupport::ProgramRunner;

namespace {

using testsupport::content;

const char* const kEffectFiles[] = {"gaussianblur.cg", "drain.cg",       "fishEye.cg", "glitch.cg",
                                    "pixel.cg",        "radialblur.cg", "ripple.cg",  "motionblur.cg"};

// The clock's step a frame (MORVANE_FRAME_STEP): the shows below last 0.05 s,
// six frames on any machine.
const char* const kFrameStep = "0.01";

// A show of a few frames of part one whose part holds, besides what the part
// draws, one effect of every type, one of them driven by an animation.

std::map<std::string, std::string> effectsShow(const std::string& opengl, const std::string& window) {
    std::string part = "<part name=\"part1\" start=\"0\" end=\"1\" enable=\"1\">" + testsupport::partOneResources();
    for (const char* type : {"blur", "drain", "fishEye", "glitch", "pixel", "radialBlur", "ripple", "motionBlur"})
        part += std::string("<resource type=\"postprocess\" name=\"") + type + "\"><parameter name=\"type\" value=\"" +
                type + "\"/></resource>";
    part += "<resource type=\"postprocess\" name=\"wobble\"><parameter name=\"type\" value=\"ripple\"/>"
            "<parameter name=\"amp\" value=\"0.3\"/></resource>"
            "<animation><assign value=\"part1.resource.wobble.amp\"/><function type=\"sin\">"
            "<parameter name=\"amp\" value=\"0.2\"/></function></animation></part>";
    auto archive = testsupport::showArchive(testsupport::showXml(
        "<window " + window + "/><opengl " + opengl + "/><music enable=\"0\"/>",
        "name=\"demo\" start=\"0\" end=\"0.05\"", part));
    for (const char* f : kEffectFiles)
        archive[std::string("data/shader/") + f] = content(std::string("data/shader/") + f);
    testsupport::addPartOneContent(archive);
    return archive;
}

struct TargetCase {
    const char* name;
    std::string opengl;
    std::string window;
    std::vector<std::string> err;
};

void PrintTo(const TargetCase& c, std::ostream* os) { *os << c.name; }

class EffectsShow : public ::testing::TestWithParam<TargetCase> {};

TEST_P(EffectsShow, LoadsAndEnds) {
    const TargetCase& c = GetParam();
    ProgramRunner p;
    p.writeArchive(effectsShow(c.opengl, c.window));
    p.setEnv("MORVANE_FRAME_STEP", kFrameStep);
    ProgramResult r = p.run(60);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.errLines(), c.err);
}

const TargetCase kTargetCases[] = {
    {"BackBuffer", "fbo=\"0\"", "texture=\"256\"", {}},
    // Larger than the window: the copied corner is cut to fit.
    {"BackBufferLargerThanTheWindow", "fbo=\"0\"", "width=\"320\" height=\"240\" texture=\"1024\"", {}},
    {"Framebuffer", "fbo=\"1\"", "texture=\"512\"", {}},
    {"FramebufferMultisampled", "fbo=\"1\"", "texture=\"256\" multisample=\"4\"", {}},
    // More samples than the driver has: one line, then back-buffer captures.
    {"RefusedFramebuffer",
     "fbo=\"1\"",
     "texture=\"256\" multisample=\"64\"",
     {"render targets: the driver refused a 256 x 256 framebuffer with 64 samples; capturing from the back buffer"}},
    {"EffectsSwitchedOff", "fbo=\"1\" postprocess=\"0\"", "", {}},
};

INSTANTIATE_TEST_SUITE_P(Targets, EffectsShow, ::testing::ValuesIn(kTargetCases),
                         [](const ::testing::TestParamInfo<TargetCase>& info) { return std::string(info.param.name); });

// A post-processing program that does not compile is not reported: the
// effect draws as if it had none.
TEST(EffectsShowPrograms, BrokenProgramIsSilent) {
    ProgramRunner p;
    auto archive = effectsShow("fbo=\"1\"", "");
    archive["data/shader/pixel.cg"] = "float4 psMain() : COLOR { return undefinedThing; }\n";
    p.writeArchive(archive);
    p.setEnv("MORVANE_FRAME_STEP", kFrameStep);
    ProgramResult r = p.run(60);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
}

// Without its program file the effect cannot load: the archive is incomplete.
TEST(EffectsShowPrograms, MissingProgramFileIsFatal) {
    ProgramRunner p;
    auto archive = effectsShow("fbo=\"0\"", "");
    archive.erase("data/shader/glitch.cg");
    p.writeArchive(archive);
    ProgramResult r = p.run(60);
    EXPECT_EQ(r.exitCode, 255);
    EXPECT_EQ(r.errLines(), (std::vector<std::string>{"Morvane: FILE NOT FOUND data\\shader\\glitch.cg IN data.dat"}));
}

}  // namespace
