// Parts four and five refuse content that does not fit them: one line on
// standard error says why (an effect of another kind needs no words), then
// the demo asks whether to go on without the part, and the show plays on
// (Yes) or ends with code 1 (No).
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "support/MeshBytes.h"
#include "support/ProgramRunner.h"
#include "support/ShowArchive.h"
#include "support/TestSupport.h"

using testsupport::ProgramResult;
using testsupport::ProgramRunner;

namespace {

using testsupport::content;

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

std::string param(const std::string& name, const std::string& value) {
    return "<parameter name=\"" + name + "\" value=\"" + value + "\"/>";
}

std::string resource(const std::string& type, const std::string& name, const std::string& parameters) {
    return "<resource type=\"" + type + "\" name=\"" + name + "\">" + parameters + "</resource>";
}

std::string curves(const std::vector<const char*>& names) {
    std::string xml;
    for (const char* n : names) xml += resource("parameter", n, param("interpolate", "linear") + param("k00", "0,0"));
    return xml;
}

std::string cameraCurves() {
    std::string xml;
    for (const char* n : {"cameraPos", "cameraDir"})
        xml += resource("parameter3D", n, param("interpolate", "linear") + param("k00", "0,0,0,1"));
    return xml;
}

// Part four with everything it looks up; the demo's "part42" of the test archive holds one object.
std::string part4() {
    return "<part name=\"part4\" start=\"0\" end=\"1\" enable=\"1\">" +
           resource("postprocess", "motionBlur", param("type", "motionBlur")) +
           curves({"oaLinear", "drawHead", "postEffect", "motionBlurLen", "startEndParticle", "blackColor",
                   "whiteColor"}) +
           cameraCurves() + "</part>";
}

// Part five whose scene "scene" is the file `sceneFile`; its text scenes are empty.
std::string part5(const std::string& sceneFile) {
    std::string xml = "<part name=\"part5\" start=\"0\" end=\"1\" enable=\"1\">" +
                      resource("scene", "scene", param("filename", sceneFile));
    for (const char* text : {"text_code", "text_music", "text_2d", "text_3d"})
        xml += resource("scene", text, param("filename", "data\\scenes\\empty.xml"));
    xml += resource("postprocess", "drain", param("type", "drain"));
    xml += curves({"whiteColor", "indexText", "drainStrength", "leftToRight", "rota"});
    return xml + "</part>";
}

std::map<std::string, std::string> archive(const std::string& parts) {
    auto a = testsupport::showArchive(testsupport::showXml("<window title=\"Parts\"/><music enable=\"0\"/>",
                                                           "name=\"demo\" start=\"0\" end=\"0.3\"", parts));
    for (const char* f : {"motionblur.cg", "drain.cg"})
        a[std::string("data/shader/") + f] = content(std::string("data/shader/") + f);
    a["data/glow.jpg"] = testsupport::readZip(std::string(MORVANE_BINARY_DIR) + "/sample/data.dat")["data/glow.jpg"];
    a["data/scenes/empty.xml"] = "<scene></scene>\n";
    // An object whose mesh has normals and positions but no texture coordinates.
    const std::vector<VertexNV> vertices = {{{0, 0, 1}, {0, 0, 0}}, {{0, 0, 1}, {1, 0, 0}}, {{0, 0, 1}, {0, 1, 0}}};
    a["data/scenes/nv.mesh"] = testsupport::meshFile(MeshLayoutNV, {{0, 1, 2}}, vertices, false);
    a["data/scenes/untextured.xml"] =
        "<scene><geomobject name=\"flat\"><mesh filename=\"nv.mesh\" static=\"false\"/></geomobject></scene>\n";
    return a;
}

struct RefusalCase {
    const char* name;
    std::string parts;
    std::string why;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class PartRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(PartRefusal, SaysWhyAndAsks) {
    const RefusalCase& c = GetParam();
    const std::string part = c.parts.find("part5") != std::string::npos ? "part5" : "part4";
    std::vector<std::string> lines = {"Morvane: LOAD PART ERROR: " + part};
    if (!c.why.empty()) lines.insert(lines.begin(), "Morvane: " + part + ": " + c.why);
    {
        ProgramRunner p;
        p.writeArchive(archive(c.parts));
        ProgramResult r = p.run(60);
        EXPECT_EQ(r.exitCode, 0) << "Yes goes on without the part\n" << r.err;
        EXPECT_EQ(r.errLines(), lines);
    }
    ProgramRunner p;
    p.writeArchive(archive(c.parts));
    p.setEnv("MORVANE_ANSWER", "no");
    ProgramResult r = p.run(60);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.errLines(), lines);
}

INSTANTIATE_TEST_SUITE_P(
    Parts4And5, PartRefusal,
    ::testing::Values(
        // Its motion blur holds another kind of effect: nothing to say but the question.
        RefusalCase{"Part4WithABlurForItsMotionBlur",
                    replaced(part4(), "value=\"motionBlur\"/>", "value=\"blur\"/>"), ""},
        RefusalCase{"Part4WithoutAHead", part4(),
                    "the scene part42 holds 0 materials and 1 objects; the head needs 2 and 6"},
        RefusalCase{"Part5WithNothingToTwist", part5("data\\scenes\\empty.xml"),
                    "its scene holds no object to twist"},
        RefusalCase{"Part5WithAnUntexturedMesh", part5("data\\scenes\\untextured.xml"),
                    "the first object of its scene needs a mesh with texture coordinates, normals and positions"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

}  // namespace
