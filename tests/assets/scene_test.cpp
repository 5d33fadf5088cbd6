// Scene files read without OpenGL: the info block, lights and their
// transforms, texture-map placement, indices and the loader's messages.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>

#include "SceneXml.h"
#include "assets/qGeomObject.h"
#include "assets/qLightObject.h"
#include "assets/qMap.h"
#include "assets/qMaterial.h"
#include "assets/qScene.h"
#include "assets/qSceneContext.h"
#include "assets/qTransform.h"
#include "core/globals.h"
#include "support/FatalTrap.h"
#include "support/TestImages.h"

namespace {

using namespace scenexml;

// The first element of a parsed text.
class Doc {
public:
    // The text is parsed once, at construction. root() returns the document's first element, or
    // null when nothing parsed. The document owns every element it hands out, so those elements
    // are valid only while this Doc lives.
    explicit Doc(const std::string& text) { doc.Parse(text.c_str()); }
    TiXmlElement* root() { return doc.RootElement(); }

private:
    TiXmlDocument doc;
};

// A scene parsed from text, as init parses an archive entry.
std::unique_ptr<qScene> loadScene(const std::string& text, bool* loaded = nullptr) {
    // The scene is returned even when loadBuffer fails, so tests can see how far the read got. The
    // backslashed fileName is the one the light-limit note quotes back.
    auto scene = std::make_unique<qScene>();
    scene->fileName = "data\\scenes\\test.xml";
    bool ok = scene->loadBuffer(scene->fileName, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    if (loaded) *loaded = ok;
    return scene;
}

// gtest accepts only letters, digits and underscores in parameter names, so every other character
// becomes '_', e.g. "no row0" becomes "no_row0". The cast to unsigned char keeps std::isalnum
// defined for bytes above 127.
template <typename Case>
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    std::string n = info.param.name;
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
}


// Every SceneFile test starts with shaderManager.enable false;
// ObjectsAreReadWhateverTheOrderOfKinds relies on this to expect no materials.
class SceneFile : public ::testing::Test {
protected:
    void SetUp() override { shaderManager.enable = false; }
};

// ---- transform record ----

struct TransformCase {
    const char* name;
    const char* element;  // the value element changed
    const char* text;     // its new value; null leaves the element out
    // The expected result of qTransform::parse for this case.
    bool loads;
};

// Leaving out any value fails, and so does a row or vector with too few numbers or with a word. A
// rotation_angle that is not a number, or that has two numbers, still loads.
const TransformCase kTransformCases[] = {
    {"complete", "", "", true},
    {"no inherit_position", "inherit_position", nullptr, false},
    {"no inherit_rotation", "inherit_rotation", nullptr, false},
    {"no inherit_scale", "inherit_scale", nullptr, false},
    {"no row0", "row0", nullptr, false},
    {"no row1", "row1", nullptr, false},
    {"no row2", "row2", nullptr, false},
    {"no row3", "row3", nullptr, false},
    {"no position", "position", nullptr, false},
    {"no rotation_axis", "rotation_axis", nullptr, false},
    {"no rotation_angle", "rotation_angle", nullptr, false},
    {"no scale", "scale", nullptr, false},
    {"position of two numbers", "position", "1,2", false},
    {"row1 of two numbers", "row1", "1,2", false},
    {"scale with a word", "scale", "1,x,1", false},
    {"rotation_angle not a number", "rotation_angle", "abc", true},
    {"rotation_angle of two numbers", "rotation_angle", "0.5,2", true},
};

class TransformTable : public ::testing::TestWithParam<TransformCase> {};

// Each value is copied unchanged except the one named by the case. That value is replaced by
// c.text, or dropped when c.text is null. For example, "no scale" drops scale, while "scale with a
// word" keeps it as "1,x,1".
TEST_P(TransformTable, EveryValueIsRequired) {
    const TransformCase& c = GetParam();
    auto values = tmValues("4,5,6", "0,1,0");
    std::vector<std::pair<std::string, std::string>> changed;
    for (const auto& v : values) {
        if (v.first != c.element)
            changed.push_back(v);
        else if (c.text)
            changed.push_back({v.first, c.text});
    }
    Doc doc("<lightobject>" + transform(changed) + "</lightobject>");
    qTransform t;
    EXPECT_EQ(t.parse(doc.root()), c.loads);
    // The tag is checked on failing cases too, so parse sets it whether or not the record loads.
    EXPECT_EQ(t.tag, "tm");
}

// Makes gtest print a case by its name rather than as raw bytes.
void PrintTo(const TransformCase& c, std::ostream* os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(Values, TransformTable, ::testing::ValuesIn(kTransformCases), caseName<TransformCase>);

// Each row fills four consecutive matrix entries. The fourth entry is 0 for rows 0 to 2 and 1 for
// row3: row0 "0,1,0" gives 0,1,0,0, and row3 "1,2,3" gives 1,2,3,1.
TEST(TransformRecord, RowsFillTheColumnsAndTheAngleIsRead) {
    auto values = tmValues("4,5,6", "0,1,0");
    for (auto& v : values) {
        if (v.first == "row0") v.second = "0,1,0";
        if (v.first == "row1") v.second = "-1,0,0";
        if (v.first == "row3") v.second = "1,2,3";
        if (v.first == "rotation_angle") v.second = "1.5";
        if (v.first == "scale") v.second = "2,3,4";
    }
    // Only the first <tm> counts; the order of the values does not matter.
    std::reverse(values.begin(), values.end());
    // The second <tm>, whose position is 9,9,9, is ignored; position must still read 4,5,6.
    Doc doc("<lightobject>" + transform(values) + transform(tmValues("9,9,9")) + "</lightobject>");
    qTransform t;
    ASSERT_TRUE(t.parse(doc.root()));
    const Matrix4 expected = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
    EXPECT_EQ(t.matrix, expected);
    EXPECT_EQ(t.position, (Vec3{4, 5, 6}));
    EXPECT_EQ(t.rotationAxis, (Vec3{0, 1, 0}));
    EXPECT_FLOAT_EQ(t.rotationAngle, 1.5f);
    EXPECT_EQ(t.scale, (Vec3{2, 3, 4}));
    EXPECT_EQ(t.inheritScale, (Vec3{1, 1, 1}));

    // A null element fails, and so does an element with no <tm> child.
    qTransform none;
    EXPECT_FALSE(none.parse(nullptr));
    Doc bare("<lightobject/>");
    EXPECT_FALSE(none.parse(bare.root()));
}

TEST(TransformRecord, ValueMustBeTheFirstAttribute) {
    auto values = tmValues();
    std::string text = transform(values);
    const std::string plain = "<scale value=\"1,1,1\"/>";
    // The same value behind a unit attribute makes the whole transform fail, because only the
    // first attribute is read as the value.
    text.replace(text.find(plain), plain.size(), "<scale unit=\"m\" value=\"1,1,1\"/>");
    Doc doc("<lightobject>" + text + "</lightobject>");
    qTransform t;
    EXPECT_FALSE(t.parse(doc.root()));
}

// ---- lights ----

struct LightTypeCase {
    const char* name;
    const char* element;  // the whole light_type element, or "" for none
    bool loads;
    LightType type;
    // The expected message without the "Morvane: " prefix.
    const char* question;  // expected on stderr, or null for no question
};

// Only the exact words Omni and Directional load; any change of case fails. The word read is
// echoed after the question. A missing element, or value in second place, gives an empty word. The
// type in failing rows is never checked.
const LightTypeCase kLightTypes[] = {
    {"Omni", "<light_type value=\"Omni\"/>", true, Omni, nullptr},
    {"Directional", "<light_type value=\"Directional\"/>", true, Directional, nullptr},
    {"lower case omni", "<light_type value=\"omni\"/>", false, Omni, "UNKNOW LIGHT TYPE: omni\n"},
    {"upper case", "<light_type value=\"DIRECTIONAL\"/>", false, Omni, "UNKNOW LIGHT TYPE: DIRECTIONAL\n"},
    {"Spot", "<light_type value=\"Spot\"/>", false, Omni, "UNKNOW LIGHT TYPE: Spot\n"},
    {"missing", "", false, Omni, "UNKNOW LIGHT TYPE: \n"},
    {"other attribute first", "<light_type kind=\"x\" value=\"Omni\"/>", false, Omni, "UNKNOW LIGHT TYPE: \n"},
};

class LightTypes : public ::testing::TestWithParam<LightTypeCase> {};

// The name is read whether or not the light loads. The given index (3) is kept only on success;
// otherwise the index is -1.
TEST_P(LightTypes, OnlyTheTwoWordsLoad) {
    const LightTypeCase& c = GetParam();
    Doc doc(std::string("<lightobject name=\"sun\">") + c.element + transform(tmValues()) +
            "<lightsettings>" + value("color", "1,1,1") + "</lightsettings></lightobject>");
    qLightObject light;
    ::testing::internal::CaptureStderr();
    const bool loaded = light.parseLight(doc.root(), 3);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(loaded, c.loads);
    EXPECT_EQ(light.name, "sun");
    if (c.loads) {
        EXPECT_EQ(light.type, c.type);
        EXPECT_EQ(light.index, 3);
    } else {
        EXPECT_EQ(light.index, -1);
    }
    if (c.question)
        EXPECT_EQ(err, std::string("Morvane: ") + c.question);
    else
        EXPECT_EQ(err, "");
}

void PrintTo(const LightTypeCase& c, std::ostream* os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(Words, LightTypes, ::testing::ValuesIn(kLightTypes), caseName<LightTypeCase>);

TEST(Light, TransformAndSettingsAreRequired) {
    struct Case {
        const char* what;
        std::string text;
        bool loads;
    } cases[] = {
        {"complete", light("Omni", "1,2,3", "0,0,1", "2,0.5,0"), true},
        {"colour of two numbers", light("Omni", "0,0,0", "0,0,1", "1,1"), false},
        {"no settings", "<lightobject>" + value("light_type", "Omni") + transform(tmValues()) + "</lightobject>", false},
        {"settings without colour",
         "<lightobject>" + value("light_type", "Omni") + transform(tmValues()) + "<lightsettings/></lightobject>", false},
        {"no transform",
         "<lightobject>" + value("light_type", "Omni") + "<lightsettings>" + value("color", "1,1,1") +
             "</lightsettings></lightobject>",
         false},
    };
    // Each case gets a fresh light so that nothing read by the previous case carries over.
    for (const Case& c : cases) {
        Doc doc(c.text);
        qLightObject l;
        EXPECT_EQ(l.parseLight(doc.root(), 0), c.loads) << c.what;
    }
    // The complete case is parsed again so its fields can be checked.
    Doc doc(cases[0].text);
    qLightObject l;
    ASSERT_TRUE(l.parseLight(doc.root(), 0));
    // Colours above 1 are kept as they are.
    EXPECT_EQ(l.settings.color, (Vec3{2, 0.5f, 0}));
    EXPECT_EQ(l.transform.position, (Vec3{1, 2, 3}));
    EXPECT_EQ(l.settings.tag, "lightsettings");
    // A null element fails.
    EXPECT_FALSE(l.parseLight(nullptr, 0));
}

// ---- the info block ----

TEST_F(SceneFile, InfoBlockNeedsAllSixValues) {
    // Leaving out any one of the six values fails the load. The light placed after the info block
    // is then never read, so lights stays empty.
    for (const char* omitted : {"firstframe", "lastframe", "framespeed", "ticksperframe", "background_static",
                                "ambient_static"}) {
        bool loaded = true;
        auto s = loadScene(scene(info(omitted) + light("Omni")), &loaded);
        EXPECT_FALSE(loaded) << omitted;
        // Nothing after the info block was read.
        EXPECT_TRUE(s->lights.empty()) << omitted;
    }
    bool loaded = false;
    auto s = loadScene(scene(info()), &loaded);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(s->lastFrame, 100);
    EXPECT_EQ(s->frameSpeed, 30);
    EXPECT_EQ(s->ticksPerFrame, 160);
    EXPECT_EQ(s->backgroundStatic, (Vec3{0.1f, 0.2f, 0.3f}));
    EXPECT_EQ(s->ambientStatic, (Vec3{0.4f, 0.5f, 0.6f}));
    EXPECT_EQ(s->environmentMap, nullptr);
}

// Unlike texture-map numbers, a value that is not a number here leaves the field as it was. For a
// vector, reading stops at the first bad part: 0.4 is stored, and the preset 9s remain in the
// other two parts.
TEST_F(SceneFile, InfoValuesThatAreNotNumbersKeepTheField) {
    std::string text = info();
    auto swap = [&](const std::string& from, const std::string& to) { text.replace(text.find(from), from.size(), to); };
    swap("<firstframe value=\"0\"/>", "<firstframe value=\"soon\"/>");
    swap("<ambient_static value=\"0.4,0.5,0.6\"/>", "<ambient_static value=\"0.4,x,0.6\"/>");
    auto s = std::make_unique<qScene>();
    s->firstFrame = 7;
    s->ambientStatic = {9, 9, 9};
    // Each temporary from scene(text) lives to the end of the statement, and both calls build the
    // same text, so the size matches the data.
    ASSERT_TRUE(s->loadBuffer("t.xml", reinterpret_cast<const unsigned char*>(scene(text).data()), scene(text).size()));
    EXPECT_EQ(s->firstFrame, 7);
    EXPECT_EQ(s->ambientStatic, (Vec3{0.4f, 9, 9}));

    // "value" must be the first attribute.
    text = info();
    // A value behind another attribute fails the whole load rather than keeping the field.
    swap("<framespeed value=\"30\"/>", "<framespeed unit=\"fps\" value=\"30\"/>");
    bool loaded = true;
    loadScene(scene(text), &loaded);
    EXPECT_FALSE(loaded);
}

// The load succeeds even though an <other/> element comes before the scene element, and the light
// inside is still read.
TEST_F(SceneFile, RootWithoutInfoBlockLoadsAndASecondInfoBlockIsIgnored) {
    bool loaded = false;
    auto s = loadScene("<?xml version=\"1.0\"?><!-- a scene --><other/>" + scene(light("Omni")), &loaded);
    EXPECT_TRUE(loaded);
    EXPECT_EQ(s->lights.size(), 1u);
    // The second info block leaves out firstframe yet the load succeeds, so only the first info
    // block is read.
    s = loadScene(scene(info() + info("firstframe")), &loaded);
    EXPECT_TRUE(loaded);
}

// ---- lists and indices ----

TEST_F(SceneFile, LightsThatFailTakeNoIndex) {
    ::testing::internal::CaptureStderr();
    // Light b fails on its type and prints the only message; light c fails on a two-number colour
    // and prints nothing. Indices count only lights that loaded, so d gets 1, not 3.
    auto s = loadScene(scene(light("Omni", "0,0,0", "0,0,1", "1,1,1", "a") + light("Spot", "0,0,0", "0,0,1", "1,1,1", "b") +
                             light("Omni", "0,0,0", "0,0,1", "1,1", "c") + light("Directional", "0,0,0", "0,0,1", "1,1,1", "d")));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Morvane: UNKNOW LIGHT TYPE: Spot\n");
    ASSERT_EQ(s->lights.size(), 2u);
    EXPECT_EQ(s->lights[0]->name, "a");
    EXPECT_EQ(s->lights[0]->index, 0);
    EXPECT_EQ(s->lights[1]->name, "d");
    EXPECT_EQ(s->lights[1]->index, 1);
}

// With a limit of 8, lights l0 to l7 are kept and the single note reads "8 lights can be drawn; 3
// more light elements are left out".
TEST_F(SceneFile, LightsBeyondWhatGLOffersAreLeftOutWithOneNote) {
    std::string content;
    for (int i = 0; i < 11; ++i) content += light("Omni", "0,0,0", "0,0,1", "1,1,1", "l" + std::to_string(i));
    ::testing::internal::CaptureStderr();
    auto s = loadScene(scene(content));
    const std::string err = ::testing::internal::GetCapturedStderr();
    const int limit = maxSceneLights();
    ASSERT_EQ(static_cast<int>(s->lights.size()), limit);
    EXPECT_EQ(s->lights.back()->index, limit - 1);
    EXPECT_EQ(err, "Morvane: data\\scenes\\test.xml: " + std::to_string(limit) + " lights can be drawn; " +
                       std::to_string(11 - limit) + " more light elements are left out\n");
    // The shaders read eight: a GL that offers more still gives eight, so no
    // material's effect reads past them.
    struct Case {
        int gl, limit;
    } cases[] = {{16, 8}, {8, 8}, {6, 6}, {0, 8}};
    // sceneLightLimit caps at eight: 16 gives 8, 8 gives 8, 6 gives 6, and 0 gives 8.
    for (const Case& c : cases) EXPECT_EQ(sceneLightLimit(c.gl), c.limit) << c.gl;
}

// Only top-level geomobjects enter objects; a nested one lands in its parent's childObjects. A
// light after the objects is still read.
TEST_F(SceneFile, ObjectsAreReadWhateverTheOrderOfKinds) {
    auto s = loadScene(scene("<geomobject name=\"first\" material_ref=\"abc\"/>" +
                             std::string("<geomobject name=\"group\"><geomobject name=\"child\"/></geomobject>") +
                             light("Omni")));
    ASSERT_EQ(s->objects.size(), 2u);
    EXPECT_EQ(s->objects[0]->name, "first");
    // Text without leading digits reads as 0.
    EXPECT_EQ(s->objects[0]->materialRef, 0);
    // A geomobject without material_ref gets -1.
    EXPECT_EQ(s->objects[1]->materialRef, -1);
    ASSERT_EQ(s->objects[1]->childObjects.size(), 1u);
    EXPECT_EQ(s->objects[1]->childObjects[0]->name, "child");
    // With the shader node disabled no material loads: nothing to link to.
    EXPECT_TRUE(s->materials.empty());
    EXPECT_EQ(s->objects[0]->material, nullptr);
    EXPECT_EQ(s->lights.size(), 1u);
}

TEST_F(SceneFile, MaterialRefIsReadAsAtoiDoes) {
    // Leading spaces are skipped, trailing text is ignored and a sign is accepted, so " 7x" gives
    // 7 and "+4" gives 4. Empty text or text with no leading digits gives 0.
    const std::pair<const char*, int> cases[] = {{"2", 2}, {" 7x", 7}, {"-3", -3}, {"+4", 4}, {"abc", 0}, {"", 0}};
    for (const auto& c : cases) {
        Doc doc(std::string("<geomobject material_ref=\"") + c.first + "\"/>");
        qGeomObject o;
        ASSERT_TRUE(o.parse(doc.root()));
        EXPECT_EQ(o.materialRef, c.second) << c.first;
        // Scale is 1,1,1 when the element gives none.
        EXPECT_EQ(o.scale, (Vec3{1, 1, 1}));
    }
}

// current is set by a load even when it fails, and deleting that scene resets current to null.
TEST_F(SceneFile, CurrentSceneIsForgottenWhenItIsDeleted) {
    bool loaded = true;
    auto failed = loadScene(scene(info("lastframe")), &loaded);
    EXPECT_FALSE(loaded);
    EXPECT_EQ(qScene::current, failed.get());
    failed.reset();
    EXPECT_EQ(qScene::current, nullptr);

    // Creating and deleting a scene that never loaded leaves current on good.
    auto good = loadScene(scene(""));
    auto other = std::make_unique<qScene>();
    other.reset();
    EXPECT_EQ(qScene::current, good.get());
}

// ---- texture maps ----

TEST(TextureMap, FivePlacementNumbersAreRequired) {
    for (const char* omitted : {"uoffset", "voffset", "utiling", "vtiling", "angle"}) {
        std::string text = map("map_diffuse");
        const std::string needle = std::string("<") + omitted + " value=\"";
        size_t at = text.find(needle);
        // Removes the whole element, from its opening "<name" through its "/>".
        text.erase(at, text.find("/>", at) + 2 - at);
        Doc doc("<material>" + text + "</material>");
        EXPECT_EQ(qMap::readMap(doc.root(), "map_diffuse"), nullptr) << omitted;
    }
    // With all five numbers present the map loads and takes its name attribute.
    Doc doc("<material>" + map("map_diffuse", "", "dm") + "</material>");
    std::unique_ptr<qMap> m(qMap::readMap(doc.root(), "map_diffuse"));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->name, "dm");
    // Without a bitmap the map has no texture.
    EXPECT_EQ(m->texture.id, 0u);
    // Asking for a child name that is absent gives null, and so does a null parent.
    EXPECT_EQ(qMap::readMap(doc.root(), "map_bump"), nullptr);
    EXPECT_EQ(qMap::readMap(nullptr, "map_diffuse"), nullptr);
}

TEST(TextureMap, NumbersAndNestedMaps) {
    // The placement is read from map_reflect itself. Its children are map "a", map "b" with an
    // empty bitmap, "broken" with only uoffset, and a second "a" that holds a nested map.
    std::string text = "<map_reflect name=\"r\">" + value("uoffset", "0.25") + value("voffset", "x") +
                       value("utiling", "2") + value("vtiling", "3") + value("angle", "90") +
                       map("map_generic", "", "a") + map("map_generic", value("bitmap", ""), "b") +
                       "<map_generic name=\"broken\">" + value("uoffset", "0") + "</map_generic>" +
                       map("map_generic", map("map_generic", "", "inner"), "a") + "</map_reflect>";
    Doc doc("<material>" + text + "</material>");
    std::unique_ptr<qMap> m(qMap::readMap(doc.root(), "map_reflect"));
    ASSERT_NE(m, nullptr);
    EXPECT_FLOAT_EQ(m->uoffset, 0.25f);
    // Unlike info values, a number here that cannot be read becomes 0 instead of keeping an
    // earlier value.
    EXPECT_FLOAT_EQ(m->voffset, 0.0f);  // not a number reads as 0
    EXPECT_FLOAT_EQ(m->utiling, 2.0f);
    EXPECT_FLOAT_EQ(m->vtiling, 3.0f);
    EXPECT_FLOAT_EQ(m->angle, 90.0f);
    // The two entries are "a" and "b". "broken" lacks four placement numbers, and the second "a"
    // does not replace the first.
    ASSERT_EQ(m->subMaps.size(), 2u);
    // The first map of a name stays: it has no nested map of its own.
    EXPECT_TRUE(m->subMaps.at("a")->subMaps.empty());
    EXPECT_EQ(m->subMaps.count("broken"), 0u);

    // readMap with an empty name reads the given element itself.
    Doc self(map("map_generic", "", "self"));
    std::unique_ptr<qMap> s(qMap::readMap(self.root(), ""));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->name, "self");
}

// ---- loading from the archive ----

class SceneArchive : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The suite builds these entries once. Their keys use forward slashes while the tests give
        // fileName with backslashes, and the missing-file message shows the slashed form.
        testsupport::openArchive({
            {"data/scenes/plain.xml", scene(info() + light("Omni"))},
            {"top.xml", scene("")},
            {"data/scenes/broken.xml", "<scene>\n  <lightobject>\n</scene>\n"},
            {"data/scenes/noroot.xml", "<!-- nothing --><other/>"},
            {"data/scenes/commentroot.xml", "<!--scene-->"},
            {"data/scenes/empty.xml", ""},
        });
    }
    void SetUp() override { shaderManager.enable = false; }
};

// qScene::path is static: it becomes the folder with its trailing backslash, and the next init
// overwrites it. A file at the top level gives an empty path. current then points at the scene
// initialized last.
TEST_F(SceneArchive, PathIsTheFolderOfTheFile) {
    qScene s;
    s.fileName = "data\\scenes\\plain.xml";
    ASSERT_TRUE(s.init());
    EXPECT_EQ(qScene::path, "data\\scenes\\");
    EXPECT_EQ(s.lights.size(), 1u);
    qScene top;
    top.fileName = "top.xml";
    ASSERT_TRUE(top.init());
    EXPECT_EQ(qScene::path, "");
    EXPECT_EQ(qScene::current, &top);
}

// An empty entry returns false instead of ending the program as the cases below do.
TEST_F(SceneArchive, EmptyEntryFails) {
    qScene s;
    s.fileName = "data\\scenes\\empty.xml";
    EXPECT_FALSE(s.init());
}

// EXPECT_EXIT matches the message as a regular expression, hence the doubled backslashes for
// broken.xml. Its row 3, col 1 is where </scene> arrives while <lightobject> is still open.
TEST_F(SceneArchive, FailuresEndTheProgramWithTheirMessages) {
    struct Case {
        const char* file;
        const char* message;
    } cases[] = {
        {"data\\scenes\\missing.xml", "data/scenes/missing.xml NOT FOUND!"},
        {"data\\scenes\\broken.xml",
         "data\\\\scenes\\\\broken.xml parser error! Error reading end tag. row:3 col:1 \n"},
        {"data\\scenes\\noroot.xml", "root node is not found!"},
        {"data\\scenes\\commentroot.xml", "root node is not found!"},
    };
    // The threadsafe style runs each death case in a freshly started process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const Case& c : cases) {
        qScene s;
        s.fileName = c.file;
        EXPECT_EXIT(s.init(), ::testing::ExitedWithCode(255), c.message) << c.file;
    }
}

// An ending in the middle of a scene (fatal messages that tests and fuzz
// targets catch) frees the object, light or material being read and what it
// had made; the sanitizer run's leak check shows it. Found by the scene fuzz target.
TEST_F(SceneArchive, AnEndingWhileReadingFreesWhatTheReadPartMade) {
    // The missing mesh sits inside a child object, so the ending comes while a nested object is
    // being read. In the second case the material's second map names a bitmap that is absent.
    const std::string missingMesh = "<geomobject name=\"p\"><geomobject name=\"c\">"
                                    "<mesh filename=\"meshes\\missing.mesh\"/></geomobject></geomobject>";
    const std::string missingMap =
        "<material name=\"m\">" + map("map_diffuse") +
        "<map_reflect><bitmap value=\"maps\\missing.png\"/><uoffset value=\"0\"/><voffset value=\"0\"/>"
        "<utiling value=\"1\"/><vtiling value=\"1\"/><angle value=\"0\"/></map_reflect></material>";
    struct Case {
        std::string content, message;
    } cases[] = {
        {light("Omni") + "<geomobject name=\"first\"/>" + missingMesh,
         "data/scenes/meshes/missing.mesh NOT FOUND!"},
        {light("Omni") + missingMap, "data/scenes/maps/missing.png NOT FOUND!"},
    };
    // Materials load only with the shader node enabled, so the map case needs this to reach the
    // bitmap.
    shaderManager.enable = true;
    for (const Case& c : cases) {
        qScene s;
        s.fileName = "data\\scenes\\test.xml";
        // loadBuffer is called directly, so the scene folder is entered first. The expected
        // messages carry that folder ahead of the relative mesh and bitmap paths.
        enterScenePath(s.fileName);
        const std::string text = scene(c.content);
        // catchFatal runs the load and returns the fatal ending it caught, whose text is compared
        // below.
        auto ending = testsupport::catchFatal(
            [&] { s.loadBuffer(s.fileName, reinterpret_cast<const unsigned char*>(text.data()), text.size()); });
        ASSERT_TRUE(ending) << c.content;
        EXPECT_EQ(ending->text, c.message);
    }
}

}  // namespace
