// The show's scenes end to end: a broken shared scene is reported and ends the
// program; with the shader node disabled, no material loads and the sample
// show still runs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "support/PrivateDisplay.h"
#include "support/ProgramRunner.h"
#include "support/ShowArchive.h"
#include "support/SteppedShow.h"
#include "support/TestSupport.h"

using testsupport::ProgramResult;
using testsupport::ProgramRunner;

namespace {

using Lines = std::vector<std::string>;

const std::string kSample = std::string(MORVANE_BINARY_DIR) + "/sample/data.dat";

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The archive of a minimal show whose shared scene "part1" has the given text.
std::map<std::string, std::string> showWithPart1(const std::string& part1) {
    auto entries = testsupport::showArchive(testsupport::showXml("<window title=\"T\"/><music enable=\"0\"/>"));
    entries["data/scenes/part1.xml"] = part1;
    return entries;
}

}  // namespace

TEST(ScenesE2E, BrokenSharedScenesEndTheProgramWithTheirMessage) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> archive;
        Lines err;
    } cases[] = {
        {"malformed", showWithPart1("<scene>\n  <geomobject>\n</scene>\n"),
         {"Morvane: data\\scenes\\part1.xml parser error! Error reading end tag. row:3 col:1 "}},
        {"no root", showWithPart1("<!-- a scene --><model/>"), {"Morvane: root node is not found!"}},
        {"no object", showWithPart1("<scene/>"), {"Morvane: SCENE ERROR:", "part1 HOLDS NO OBJECT"}},
        // A scene that fails to load is dropped; the demo then asks for it by name.
        {"incomplete info block", showWithPart1("<scene><scene><firstframe value=\"0\"/></scene></scene>"),
         {"Morvane: RESOURCE ERROR:", "part1 NOT FOUND in part"}},
        {"missing mesh file",
         showWithPart1("<scene><geomobject><mesh filename=\"meshes\\cube.mesh\"/></geomobject></scene>"),
         {"Morvane: data/scenes/meshes/cube.mesh NOT FOUND!"}},
    };
    for (const Case& c : cases) {
        ProgramRunner p;
        p.writeArchive(c.archive);
        ProgramResult r = p.run(90);
        EXPECT_FALSE(r.timedOut) << c.what;
        EXPECT_EQ(r.exitCode, 255) << c.what;
        EXPECT_EQ(r.errLines(), c.err) << c.what;
    }
}

TEST(ScenesE2E, UnknownLightTypeAsksAndNoEndsTheProgram) {
    const std::string light =
        "<lightobject><light_type value=\"Spot\"/></lightobject><geomobject name=\"cube\"/>";
    for (const char* answer : {"yes", "no"}) {
        ProgramRunner p;
        auto entries = showWithPart1("<scene>" + light + "</scene>");
        // A short show that ends by itself when the question lets it go on.
        entries["data/demo.xml"] = testsupport::withSharedPictures(
            testsupport::showXml("<window title=\"T\"/><music enable=\"0\"/>", "name=\"demo\" start=\"0\" end=\"1\""));
        p.writeArchive(entries);
        p.setEnv("MORVANE_ANSWER", answer);
        ProgramResult r = p.run(90);
        EXPECT_FALSE(r.timedOut) << answer;
        EXPECT_EQ(r.exitCode, std::string(answer) == "yes" ? 0 : 1) << answer << "\n" << r.err;
        ASSERT_FALSE(r.errLines().empty()) << answer;
        EXPECT_EQ(r.errLines()[0], "Morvane: UNKNOW LIGHT TYPE: Spot") << answer;
    }
}

// A material effect that does not compile, however it fails (here: text that
// is not Cg at all, and a source on which the shader compiler crashes), is a
// compile error: the compilation box, code 1, and a listing that names the line.
TEST(ScenesE2E, MaterialEffectThatDoesNotCompileEndsWithTheCompilationBox) {
    struct Case {
        const char* what;
        std::string effect;
        Lines listing;
    };
    const Case cases[] = {
        {"not an effect", "this is { not an effect",
         {"(1) : error: 'declaration' : Expected ", "(1): error at column 10, HLSL parsing failed."}},
        {"a compiler crash",
         "float4 psMain() : COLOR { return 1; }\n"
         "float4 vsMain(float1 n : NORMAL) : POSITION { float4x4 m = 1; return mul(m, n); }\n"
         "technique t { pass { VertexProgram = compile arbvp1 vsMain(); FragmentProgram = compile arbfp1 psMain(); } }\n",
         {"(2) : error: the shader compiler crashed (Segmentation fault) on the source up to this line and "
          "gave no message of its own"}},
    };
    for (const Case& c : cases) {
        ProgramRunner p;
        auto entries =
            showWithPart1("<scene><material name=\"m\"/><geomobject name=\"cube\" material_ref=\"0\"/></scene>");
        entries["data/material.cgfx"] = c.effect;
        p.writeArchive(entries);
        ProgramResult r = p.run(90);
        EXPECT_FALSE(r.timedOut) << c.what;
        EXPECT_EQ(r.exitCode, 1) << c.what << "\n" << r.err;
        Lines expected{"Cg compilation error: Program: data\\material.cgfx", "Situation: creating effect",
                       "Error: The compile returned an error."};
        expected.insert(expected.end(), c.listing.begin(), c.listing.end());
        expected.push_back("");
        EXPECT_EQ(r.errLines(), expected) << c.what;
    }
}

TEST(ScenesE2E, SampleShowRunsWithTheShaderNodeDisabled) {
    if (access(kSample.c_str(), R_OK) != 0) GTEST_SKIP() << "no sample archive " << kSample;
    std::string path;
    for (const char* tool : {"xdotool", "Xvfb"})
        if (ProgramRunner::capture({"sh", "-c", std::string("command -v ") + tool}, path) != 0)
            GTEST_SKIP() << "needs " << tool;
    auto entries = testsupport::readZip(kSample);
    const std::string xml = entries["data/demo.xml"];
    entries["data/demo.xml"] = replaced(xml, "<shader enable=\"1\"", "<shader enable=\"0\"");
    ASSERT_NE(entries["data/demo.xml"], xml);

    testsupport::PrivateDisplay server;
    ASSERT_FALSE(server.name.empty());
    testsupport::ScopedEnv display{"DISPLAY", server.name};
    ProgramRunner p;
    p.writeArchive(entries, true);
    p.setEnv("MORVANE_FRAME_STEP", "0.3");
    ASSERT_TRUE(p.start());
    std::string window = p.waitForProgramWindow(60);
    ASSERT_FALSE(window.empty()) << p.wait(0).err;
    // Frames run: the debug title shows the show's time going on through the
    // opening fade into part one.
    testsupport::SteppedShow show(p, window, 0.3, 5);
    ASSERT_TRUE(show.playUntil(8)) << show.failure() << "\n" << p.wait(0).err;
    EXPECT_TRUE(ProgramRunner::sendKey(window, "Escape"));
    ProgramResult r = p.wait(60);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err.find("Morvane:"), std::string::npos) << r.err;
}
