// Scenes drawn on Mesa: lights, materials through their effect, maps.
#include <gtest/gtest.h>
#include <epoxy/gl.h>

#include <cctype>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "SceneGL.h"
#include "SceneXml.h"
#include "assets/qGeomObject.h"
#include "assets/qLightObject.h"
#include "assets/qMap.h"
#include "assets/qMaterial.h"
#include "assets/qScene.h"
#include "core/globals.h"
#include "support/GLDraw.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"

namespace {

using namespace scenexml;
using scenegl::rgb;
using testsupport::near;

// A sawtooth height field, 0, 64, 128, 192 repeating along x.
std::string sawtoothPng() {
    // The image is 256 x 4 RGB with the pixels pushed row by row. The bump case draws only s up to
    // 0.25, so 64 columns, or 16 teeth, span the quad.
    testsupport::Image img{256, 4, 3, {}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 256; ++x)
            for (int c = 0; c < 3; ++c) img.pixels.push_back(static_cast<unsigned char>((x % 4) * 64));
    return testsupport::encodePng(img);
}

// One white directional light along +z, then a material.
std::string litScene(const std::string& material) {
    // The light stands at the origin with axis +z and colour white; the material follows it inside
    // the same scene.
    return scene(light("Directional", "0,0,0", "0,0,1", "1,1,1") + material);
}

std::string material(const std::string& values, const std::string& name = "m") {
    // Materials default to the name m, and values become the element's children unchanged.
    return "<material name=\"" + name + "\">" + values + "</material>";
}

// Perspective from the origin down -z; a quad at z = -2 fills the view.
void perspectiveView() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // With the near plane at 1 and half-width 1, the frustum at depth 2 spans -2 to 2, which is
    // exactly the quad's 4-unit width.
    glFrustum(-1, 1, -1, 1, 1, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// The quad at z = -2, normal +z, tangent +x and binormal +y on texture units 1 and 2.
void drawQuad(float smax = 1.0f, float x0 = -2, float x1 = 2) {
    glBegin(GL_QUADS);
    glNormal3f(0, 0, 1);
    // Tangent and binormal are current texture coordinates set once, so all four vertices share
    // them.
    glMultiTexCoord3f(GL_TEXTURE1, 1, 0, 0);
    glMultiTexCoord3f(GL_TEXTURE2, 0, 1, 0);
    // smax sets how far s reaches across the quad; below 1 only part of the texture is shown.
    glMultiTexCoord2f(GL_TEXTURE0, 0, 0);
    glVertex3f(x0, -2, -2);
    glMultiTexCoord2f(GL_TEXTURE0, smax, 0);
    glVertex3f(x1, -2, -2);
    glMultiTexCoord2f(GL_TEXTURE0, smax, 1);
    glVertex3f(x1, 2, -2);
    glMultiTexCoord2f(GL_TEXTURE0, 0, 1);
    glVertex3f(x0, 2, -2);
    glEnd();
}

// The same quad in n x n pieces, for the fixed function's per-vertex lighting.
void drawGrid(int n) {
    // With n = 32 each cell is 0.125 wide, giving per-vertex lighting enough vertices to show a
    // nearby light's fall-off.
    const float step = 4.0f / static_cast<float>(n);
    glBegin(GL_QUADS);
    glNormal3f(0, 0, 1);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const float x = -2 + step * static_cast<float>(i);
            const float y = -2 + step * static_cast<float>(j);
            glVertex3f(x, y, -2);
            glVertex3f(x + step, y, -2);
            glVertex3f(x + step, y + step, -2);
            glVertex3f(x, y + step, -2);
        }
    glEnd();
}

// Each map channel with a material that shows it, the centre colour without
// the map and with it.
struct MapCase {
    const char* channel;
    const char* values;  // the material's children besides the map
    const char* image;   // the map's picture
    // Expected centre RGB from 0 to 255 when the scene has no map.
    std::vector<int> without;
    // Empty means only a loose check follows: the red channel must drop below 200.
    std::vector<int> with;
    // How far s reaches when the quad is drawn; the bump case uses 0.25.
    float smax = 1.0f;
};

// Grey diffuse only, with no ambient or specular, so under the white light the centre comes to
// about 128.
const char* const kGrey = "<ambient value=\"0,0,0\"/><diffuse value=\"0.5,0.5,0.5\"/><specular value=\"0,0,0\"/>";

const MapCase kMapCases[] = {
    {"diffuse", kGrey, "red.png", {128, 128, 128}, {128, 0, 0}},
    {"ambient", "<ambient value=\"1,1,1\"/><diffuse value=\"0,0,0\"/><specular value=\"0,0,0\"/>", "blue.png",
     {51, 51, 51}, {0, 0, 51}},
    {"specular",
     "<ambient value=\"0,0,0\"/><diffuse value=\"0,0,0\"/><specular value=\"1,1,1\"/>"
     "<shine value=\"0.1\"/><shinestrength value=\"1\"/>",
     "green.png", {255, 255, 255}, {0, 255, 0}},
    {"shine",
     "<ambient value=\"0,0,0\"/><diffuse value=\"0,0,0\"/><specular value=\"1,1,1\"/>"
     "<shine value=\"0.1\"/><shinestrength value=\"1\"/>",
     "black.png", {255, 255, 255}, {0, 0, 0}},
    {"selfillum", "<ambient value=\"0,0,0\"/><diffuse value=\"0.5,0.5,0.5\"/><emission value=\"0.5,0,0\"/>",
     "white.png", {255, 128, 128}, {128, 128, 128}},
    {"bump", "<ambient value=\"0,0,0\"/><diffuse value=\"1,1,1\"/><specular value=\"0,0,0\"/>", "sawtooth.png",
     {255, 255, 255}, {}, 0.25f},
    {"opacity", "<diffuse value=\"1,1,1\"/><transparency value=\"0.5\"/>", "black.png", {255, 255, 255},
     {0, 0, 255}},
    {"reflect", kGrey, "red.png", {128, 128, 128}, {217, 128, 128}},
    {"glow", kGrey, "blue.png", {128, 128, 128}, {128, 128, 255}},
};

// gtest prints each case by its channel name instead of its raw bytes.
void PrintTo(const MapCase& c, std::ostream* os) { *os << c.channel; }

class SceneGL : public scenegl::SceneFixture {
protected:
    // Each channel gets a no_ scene without its map and a scene with it, both stored under
    // data/scenes.
    static void SetUpTestSuite() {
        // three.xml holds a plain material, three lights and a material with a diffuse map, a bump
        // map and a glow map that has no bitmap.
        std::map<std::string, std::string> entries = {
            {"data/scenes/maps/red.png", testsupport::encodePng(testsupport::solidImage(8, 8, {255, 0, 0}))},
            {"data/scenes/maps/green.png", testsupport::encodePng(testsupport::solidImage(8, 8, {0, 255, 0}))},
            {"data/scenes/maps/blue.png", testsupport::encodePng(testsupport::solidImage(8, 8, {0, 0, 255}))},
            {"data/scenes/maps/white.png", testsupport::encodePng(testsupport::solidImage(8, 8, {255, 255, 255}))},
            {"data/scenes/maps/black.png", testsupport::encodePng(testsupport::solidImage(8, 8, {0, 0, 0}))},
            {"data/scenes/maps/sawtooth.png", sawtoothPng()},
            {"data/scenes/three.xml",
             scene(material("") + light("Omni") + light("Omni") + light("Directional") +
                   material(map("map_diffuse", value("bitmap", "maps\\red.png")) +
                            map("map_bump", value("bitmap", "maps\\white.png")) +
                            "<map_glow>" + value("uoffset", "0") + "</map_glow>"))},
            {"data/scenes/colours.xml", litScene(material(kGrey))},
        };
        for (const MapCase& c : kMapCases) {
            // The element name is map_ plus the channel, so each channel string must match a map
            // name the material reads.
            const std::string element = std::string("map_") + c.channel;
            entries[std::string("data/scenes/no_") + c.channel + ".xml"] = litScene(material(c.values));
            entries[std::string("data/scenes/") + c.channel + ".xml"] =
                litScene(material(c.values + map(element, value("bitmap", std::string("maps\\") + c.image))));
        }
        open(entries);
    }
    void SetUp() override {
        SceneFixture::SetUp();
        // Debug light shapes start off in each test, because one test turns them on.
        debugStats.light = false;
    }
};

// ---- lights ----

TEST_F(SceneGL, DirectionalLightLightsWhatFacesItWhereverItStands) {
    // Worked for facing: diffuse 0.8 times light (1, 0.5, 0.25) plus 0.2 * 0.2 gives 0.84, 0.44
    // and 0.24, or 214, 112 and 61. From behind or grazing only the 0.04 remains, about 10.
    struct Case {
        const char* what;
        const char* position;
        const char* axis;
        std::vector<int> centre;
    } cases[] = {
        // Fixed-function defaults: material diffuse 0.8, ambient 0.2 under a model ambient of 0.2.
        {"facing", "0,0,-50", "0,0,1", {214, 112, 61}},
        {"far off to the side", "900,-300,5", "0,0,1", {214, 112, 61}},
        {"from behind", "0,0,50", "0,0,-1", {10, 10, 10}},
        {"grazing", "0,0,0", "1,0,0", {10, 10, 10}},
    };
    for (const Case& c : cases) {
        bool loaded = false;
        // A fresh scene for each case keeps the lights from one case out of the next.
        auto s = std::make_unique<qScene>();
        std::string text = scene(light("Directional", c.position, c.axis, "1,0.5,0.25"));
        loaded = s->loadBuffer("d.xml", reinterpret_cast<const unsigned char*>(text.data()), text.size());
        ASSERT_TRUE(loaded);
        glClear(GL_COLOR_BUFFER_BIT);
        perspectiveView();
        // applyLights sets up the GL lights and enables lighting; the quad is drawn afterwards so
        // those lights fall on it.
        s->applyLights(0);
        EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
        drawQuad();
        EXPECT_TRUE(near(at(32, 32), c.centre[0], c.centre[1], c.centre[2], 3)) << c.what << ": " << rgb(at(32, 32));
        // A corner pixel must match the centre, since a directional light reaches the whole plane
        // alike, and the far-off position must not change the result.
        EXPECT_TRUE(near(at(5, 60), c.centre[0], c.centre[1], c.centre[2], 3)) << c.what << ": " << rgb(at(5, 60));
    }
    float diffuse[4];
    glGetLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    // After the loop the first light's diffuse alpha must read 0, not 1.
    EXPECT_FLOAT_EQ(diffuse[3], 0.0f);
}

TEST_F(SceneGL, OmniLightShinesFromItsPosition) {
    // Close to the quad's right edge: the right side is lit, the left side hardly.
    std::string text = scene(light("Omni", "1.8,0,-1.5", "0,0,1", "1,1,1"));
    qScene s;
    ASSERT_TRUE(s.loadBuffer("o.xml", reinterpret_cast<const unsigned char*>(text.data()), text.size()));
    perspectiveView();
    s.applyLights(0);
    // The grid gives per-vertex lighting enough points to light the right side strongly and the
    // left side hardly at all.
    drawGrid(32);
    auto right = at(60, 32);
    auto left = at(3, 32);
    EXPECT_GT(right[0], 150) << rgb(right);
    EXPECT_LT(left[0], 90) << rgb(left);

    // Behind the quad it lights nothing.
    text = scene(light("Omni", "0,0,-10", "0,0,1", "1,1,1"));
    qScene behind;
    ASSERT_TRUE(behind.loadBuffer("b.xml", reinterpret_cast<const unsigned char*>(text.data()), text.size()));
    glClear(GL_COLOR_BUFFER_BIT);
    perspectiveView();
    behind.applyLights(0);
    drawQuad();
    // Only the ambient 10 remains, as on a face turned away from the light.
    EXPECT_TRUE(near(at(32, 32), 10, 10, 10, 3)) << rgb(at(32, 32));
}

TEST_F(SceneGL, DebugShapesMarkTheLightsWithoutChangingTheLighting) {
    std::string text = scene(light("Omni", "0,0,-4", "0,0,1", "0,1,0"));
    // The frame is read after applyLights and before the quad, so it holds only what applyLights
    // itself drew.
    auto lit = [&]() {
        qScene s;
        EXPECT_TRUE(s.loadBuffer("l.xml", reinterpret_cast<const unsigned char*>(text.data()), text.size()));
        glClear(GL_COLOR_BUFFER_BIT);
        perspectiveView();
        s.applyLights(0);
        std::vector<unsigned char> shape = gl->readPixels();
        drawQuad();
        return std::make_pair(shape, at(32, 32));
    };
    auto plain = lit();
    debugStats.light = true;
    auto marked = lit();
    ASSERT_NE(lightDebugQuadric, nullptr);
    // A green wire sphere where the light stands, then the same lit quad.
    int green = 0;
    for (size_t i = 0; i < marked.first.size(); i += 4)
        if (marked.first[i + 1] > 200 && marked.first[i] < 50) ++green;
    EXPECT_GT(green, 10);
    int drawn = 0;
    // OR-ing each pixel's RGB bytes sums to 0 only if nothing at all was drawn while debug shapes
    // were off.
    for (size_t i = 0; i < plain.first.size(); i += 4) drawn += plain.first[i] | plain.first[i + 1] | plain.first[i + 2];
    EXPECT_EQ(drawn, 0);
    // The lit quad's centre must be identical with and without the shape.
    EXPECT_EQ(plain.second, marked.second);
    // Drawing the shape must not leave lighting switched off.
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
}

// With no lights, applyLights switches lighting off even when it was on, and update keeps it off.
TEST_F(SceneGL, SceneWithoutLightsSwitchesLightingOff) {
    qScene s;
    glEnable(GL_LIGHTING);
    s.applyLights(0);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    s.update(0);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
}

TEST_F(SceneGL, FewerLightsLeaveTheOthersEnabled) {
    auto four = scene(light("Omni") + light("Omni") + light("Omni") + light("Omni"));
    auto two = scene(light("Omni") + light("Directional"));
    qScene a, b;
    ASSERT_TRUE(a.loadBuffer("a.xml", reinterpret_cast<const unsigned char*>(four.data()), four.size()));
    ASSERT_TRUE(b.loadBuffer("b.xml", reinterpret_cast<const unsigned char*>(two.data()), two.size()));
    a.applyLights(0);
    b.applyLights(0);
    // Applying the two-light scene after the four-light one leaves lights 0 to 3 enabled, and
    // light 4, never used, stays disabled.
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(glIsEnabled(GL_LIGHT0 + i)) << i;
    EXPECT_FALSE(glIsEnabled(GL_LIGHT4));
}

// ---- materials ----

TEST_F(SceneGL, MaterialsCompileForTheirMapsAndTheSceneLights) {
    auto s = load("data\\scenes\\three.xml");
    ASSERT_EQ(s->lights.size(), 3u);
    ASSERT_EQ(s->materials.size(), 2u);
    // NUM_LIGHTS comes from the three lights of the scene being loaded.
    EXPECT_EQ(s->materials[0]->effect.options, (std::vector<std::string>{"-DNUM_LIGHTS=3"}));
    // Only the two floats are registered without maps.
    EXPECT_TRUE(s->materials[0]->effect.textureUniforms.empty());
    EXPECT_EQ(s->materials[0]->effect.floatUniforms.size(), 2u);
    // Options go in channel order; the map that failed to read adds none.
    qMaterial* m = s->materials[1];
    // The glow map without a bitmap is not in maps, so there are two texture uniforms, not three.
    EXPECT_EQ(m->effect.options, (std::vector<std::string>{"-DNUM_LIGHTS=3", "-DBUMP_MAP", "-DDIFFUSE_MAP"}));
    EXPECT_TRUE(m->hasBump);
    EXPECT_EQ(m->maps.size(), 2u);
    EXPECT_EQ(m->effect.textureUniforms.size(), 2u);
    EXPECT_EQ(m->maps.at("diffuse")->bitmap, "maps\\red.png");
    // The texture name is the scene's directory followed by the map's bitmap.
    EXPECT_EQ(m->maps.at("diffuse")->texture.name, "data\\scenes\\maps\\red.png");
    EXPECT_NE(m->maps.at("diffuse")->texture.id, 0u);

    // Made while no scene is current: no light-count option.
    qScene::current = nullptr;
    qMaterial bare{MaterialMapTable{}};
    EXPECT_TRUE(bare.effect.options.empty());
}

TEST_F(SceneGL, MaterialValuesReachGL) {
    struct Case {
        const char* what;
        std::string values;
        GLenum cull;  // GL_NONE: culling off
        GLenum polygonMode;
        GLenum shadeModel;
        float lineWidth;
        // Transparency above 0 turns blending on, and depth writes must then be off.
        bool blend;
        // Expected shine times 128 clamped to 0..128: 0.25 gives 32, 3 gives 128 and -1 gives 0.
        float shininess;
        // Specular is scaled by shinestrength in all four components, so 1, 1, 1 at strength 0.5
        // reads back as 0.5 each, alpha included.
        Vec4 specular;
        // A colour of one number sets red only; green, blue and alpha keep 1.
        Vec4 diffuse;
    } cases[] = {
        {"defaults", "", GL_BACK, GL_FILL, GL_SMOOTH, 2.0f, false, 0, {0, 0, 0, 0}, {1, 1, 1, 1}},
        {"two-sided", value("twosided", "true"), GL_NONE, GL_FILL, GL_SMOOTH, 2.0f, false, 0, {0, 0, 0, 0},
         {1, 1, 1, 1}},
        {"flat, wire false", value("shading", "Constant") + value("wire", "false"), GL_BACK, GL_FILL, GL_FLAT, 2.0f,
         false, 0, {0, 0, 0, 0}, {1, 1, 1, 1}},
        {"wire without width", value("wire", "yes"), GL_BACK, GL_LINE, GL_SMOOTH, 2.0f, false, 0, {0, 0, 0, 0},
         {1, 1, 1, 1}},
        {"wire of width 3", value("wire", "1") + value("wiresize", "3"), GL_BACK, GL_LINE, GL_SMOOTH, 3.0f, false, 0,
         {0, 0, 0, 0}, {1, 1, 1, 1}},
        {"shine and strength", value("shine", "0.25") + value("specular", "1,1,1") + value("shinestrength", "0.5"),
         GL_BACK, GL_FILL, GL_SMOOTH, 2.0f, false, 32, {0.5f, 0.5f, 0.5f, 0.5f}, {1, 1, 1, 1}},
        {"shine above the range", value("shine", "3"), GL_BACK, GL_FILL, GL_SMOOTH, 2.0f, false, 128, {0, 0, 0, 0},
         {1, 1, 1, 1}},
        {"shine below the range", value("shine", "-1"), GL_BACK, GL_FILL, GL_SMOOTH, 2.0f, false, 0, {0, 0, 0, 0},
         {1, 1, 1, 1}},
        {"colour of one number", value("diffuse", "0.25"), GL_BACK, GL_FILL, GL_SMOOTH, 2.0f, false, 0,
         {0, 0, 0, 0}, {0.25f, 1, 1, 1}},
        {"transparent", value("transparency", "0.5"), GL_BACK, GL_FILL, GL_SMOOTH, 2.0f, true, 0, {0, 0, 0, 0},
         {1, 1, 1, 1}},
        {"transparency 0", value("transparency", "0"), GL_BACK, GL_FILL, GL_SMOOTH, 2.0f, false, 0, {0, 0, 0, 0},
         {1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TiXmlDocument doc;
        doc.Parse(material(c.values).c_str());
        std::unique_ptr<qMaterial> m(qMaterial::create(doc.RootElement()));
        ASSERT_NE(m, nullptr);
        // Line width 2 and front-face culling are set before begin, so each case shows what begin
        // replaces: culling becomes back-face unless two-sided, and the width changes only when
        // wiresize is given.
        glLineWidth(2.0f);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_FRONT);
        m->begin();
        EXPECT_EQ(glIsEnabled(GL_CULL_FACE), c.cull != GL_NONE);
        if (c.cull != GL_NONE) {
            GLint face = 0;
            glGetIntegerv(GL_CULL_FACE_MODE, &face);
            EXPECT_EQ(static_cast<GLenum>(face), c.cull);
        }
        GLint modes[2] = {0, 0};
        glGetIntegerv(GL_POLYGON_MODE, modes);
        EXPECT_EQ(static_cast<GLenum>(modes[0]), c.polygonMode);
        EXPECT_EQ(static_cast<GLenum>(modes[1]), c.polygonMode);
        GLint shade = 0;
        glGetIntegerv(GL_SHADE_MODEL, &shade);
        EXPECT_EQ(static_cast<GLenum>(shade), c.shadeModel);
        float width = 0;
        glGetFloatv(GL_LINE_WIDTH, &width);
        EXPECT_FLOAT_EQ(width, c.lineWidth);
        EXPECT_EQ(glIsEnabled(GL_BLEND), c.blend);
        GLboolean depthWrites = GL_FALSE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
        // Depth writes are off exactly when blending is on.
        EXPECT_EQ(depthWrites == GL_TRUE, !c.blend);
        float value[4];
        glGetMaterialfv(GL_FRONT, GL_SHININESS, value);
        EXPECT_FLOAT_EQ(value[0], c.shininess);
        // Specular is read from the back face and diffuse from the front, so begin must set the
        // material on both faces.
        glGetMaterialfv(GL_BACK, GL_SPECULAR, value);
        EXPECT_EQ((Vec4{value[0], value[1], value[2], value[3]}), c.specular);
        glGetMaterialfv(GL_FRONT, GL_DIFFUSE, value);
        EXPECT_EQ((Vec4{value[0], value[1], value[2], value[3]}), c.diffuse);
        m->end();
        // Neither begin nor end may raise a GL error.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

// id is read from its leading digits, so 12abc gives 12; class fills materialClass, and unknown
// attributes and comment children are skipped.
TEST_F(SceneGL, MaterialAttributesAndEmissionAlpha) {
    TiXmlDocument doc;
    doc.Parse("<material name=\"steel\" id=\"12abc\" class=\"Standard\" other=\"x\">"
              "<emission value=\"0.1,0.2,0.3\"/><!--ambient--><ambient other=\"1\" value=\"0,0,0\"/></material>");
    std::unique_ptr<qMaterial> m(qMaterial::create(doc.RootElement()));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->name, "steel");
    EXPECT_EQ(m->id, 12);
    EXPECT_EQ(m->materialClass, "Standard");
    EXPECT_EQ(m->emission, (Vec4{0.1f, 0.2f, 0.3f, 1}));
    EXPECT_EQ(m->ambient, (Vec4{1, 1, 1, 1}));  // "value" is not its first attribute
    // create returns null for a null node and for a non-element node.
    EXPECT_EQ(qMaterial::create(nullptr), nullptr);
    TiXmlComment comment("material");
    EXPECT_EQ(qMaterial::create(&comment), nullptr);
}

// Every option that touches GL state is forced on a bump material, and every value snapshot reads
// must come back after end.
TEST_F(SceneGL, MaterialBeginAndEndLeaveTheStateAsFound) {
    auto s = load("data\\scenes\\bump.xml");
    ASSERT_EQ(s->materials.size(), 1u);
    qMaterial* m = s->materials[0];
    m->wire = true;
    m->wireSize = 4;
    m->shading = 0;
    m->transparency = 0.5f;

    const unsigned char grey[4] = {9, 9, 9, 255};
    // Each of units 0 to 2 gets its own texture, so a binding changed on any unit shows.
    GLuint textures[3] = {testsupport::makeTexture(2, grey), testsupport::makeTexture(2, grey),
                          testsupport::makeTexture(2, grey)};
    for (int unit = 0; unit < 3; ++unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, textures[unit]);
    }
    // Unit 1 stays active, so restoring the active unit is checked against a unit other than the
    // default.
    glActiveTexture(GL_TEXTURE1);
    const float red[4] = {1, 0, 0, 1};
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, red);
    glDisable(GL_CULL_FACE);
    glLineWidth(1.5f);

    auto snapshot = [&]() {
        std::vector<float> v;
        GLint i = 0;
        for (GLenum e : {GL_CURRENT_PROGRAM, GL_ACTIVE_TEXTURE, GL_POLYGON_MODE, GL_SHADE_MODEL, GL_CULL_FACE_MODE,
                         GL_BLEND_SRC, GL_BLEND_DST, GL_MATRIX_MODE}) {
            glGetIntegerv(e, &i);
            v.push_back(static_cast<float>(i));
        }
        for (GLenum e : {GL_CULL_FACE, GL_BLEND, GL_LIGHTING, GL_TEXTURE_2D}) v.push_back(glIsEnabled(e));
        GLboolean mask = 0;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
        v.push_back(mask);
        float f[4];
        glGetFloatv(GL_LINE_WIDTH, f);
        v.push_back(f[0]);
        glGetMaterialfv(GL_FRONT, GL_DIFFUSE, f);
        v.insert(v.end(), f, f + 4);
        for (int unit = 0; unit < 4; ++unit) {
            glActiveTexture(GL_TEXTURE0 + unit);
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &i);
            v.push_back(static_cast<float>(i));
        }
        // The snapshot switches units to read them, so it returns to unit 1 to avoid disturbing
        // what it measures.
        glActiveTexture(GL_TEXTURE1);
        return v;
    };
    const auto before = snapshot();
    m->begin();
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    EXPECT_NE(program, 0);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    const auto during = snapshot();
    m->end();
    // begin must change something, or the restore check would prove nothing.
    EXPECT_NE(before, during);
    EXPECT_EQ(snapshot(), before);
    // Unit 0 is made active again for the tests that follow.
    glActiveTexture(GL_TEXTURE0);
}

// Objects of one material drawn with glColor keep their colours.
TEST_F(SceneGL, CurrentColourTintsTheMaterial) {
    auto s = load("data\\scenes\\colours.xml");
    ASSERT_EQ(s->materials.size(), 1u);
    perspectiveView();
    s->applyLights(0);
    qMaterial* m = s->materials[0];
    m->begin();
    glColor3f(1, 0, 0);
    // The halves span x from -2 to 0 and 0 to 2 and are sampled at columns 16 and 48; with diffuse
    // 0.5 each current colour comes out at half strength, 128.
    drawQuad(1, -2, 0);
    glColor3f(0, 1, 0);
    drawQuad(1, 0, 2);
    m->end();
    EXPECT_TRUE(near(at(16, 32), 128, 0, 0, 4)) << rgb(at(16, 32));
    EXPECT_TRUE(near(at(48, 32), 0, 128, 0, 4)) << rgb(at(48, 32));
}

class MaterialMaps : public SceneGL, public ::testing::WithParamInterface<MapCase> {};

TEST_P(MaterialMaps, EachMapShowsInThePicture) {
    const MapCase& c = GetParam();
    auto draw = [&](const std::string& file) {
        // A scene that yields no material returns -1s, so the colour check fails as well.
        auto s = load(file);
        EXPECT_EQ(s->materials.size(), 1u);
        if (s->materials.empty()) return std::vector<int>{-1, -1, -1};
        qMaterial* m = s->materials[0];
        if (c.channel == std::string("selfillum")) m->selfillumStrength = 1;
        // A blue clear colour makes a see-through result read 0, 0, 255, as the opacity case
        // expects.
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        perspectiveView();
        s->applyLights(0);
        m->begin();
        drawQuad(c.smax);
        m->end();
        return at(32, 32);
    };
    auto without = draw(std::string("data\\scenes\\no_") + c.channel + ".xml");
    EXPECT_TRUE(near(without, c.without[0], c.without[1], c.without[2], 5)) << rgb(without);
    auto with = draw(std::string("data\\scenes\\") + c.channel + ".xml");
    if (c.with.empty())
        EXPECT_LT(with[0], 200) << rgb(with);  // the bumps tilt the surface away from the light
    else
        EXPECT_TRUE(near(with, c.with[0], c.with[1], c.with[2], 5)) << rgb(with);
}

INSTANTIATE_TEST_SUITE_P(Channels, MaterialMaps, ::testing::ValuesIn(kMapCases),
                         [](const ::testing::TestParamInfo<MapCase>& info) { return std::string(info.param.channel); });

TEST_F(SceneGL, TextureMapBeginAndEndWorkOnTheTextureMatrix) {
    TiXmlDocument doc;
    doc.Parse(("<m>" + std::string("<map_diffuse>") + value("bitmap", "maps\\red.png") + value("uoffset", "0.5") +
               value("voffset", "0.25") + value("utiling", "2") + value("vtiling", "3") + value("angle", "90") +
               "</map_diffuse></m>")
                  .c_str());
    // readMap names the texture by qScene::path plus the bitmap, so the path is set here by hand.
    qScene::path = "data\\scenes\\";
    std::unique_ptr<qMap> map(qMap::readMap(doc.RootElement(), "map_diffuse"));
    ASSERT_NE(map, nullptr);
    ASSERT_NE(map->texture.id, 0u);
    glMatrixMode(GL_MODELVIEW);
    map->begin();
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_TEXTURE);
    float m[16];
    glGetFloatv(GL_TEXTURE_MATRIX, m);
    // translate * scale * rotate(90 about z)
    const float expected[16] = {0, 3, 0, 0, -2, 0, 0, 0, 0, 0, 1, 0, 0.5f, 0.25f, 0, 1};
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], expected[i], 1e-6) << i;
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), map->texture.id);
    map->end();
    glGetFloatv(GL_TEXTURE_MATRIX, m);
    // Element 0 back at 1 and element 12 back at 0 show that end removed the scale, rotation and
    // translation.
    EXPECT_FLOAT_EQ(m[0], 1);
    EXPECT_FLOAT_EQ(m[12], 0);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
    // The modelview matrix mode is restored for the tests that follow.
    glMatrixMode(GL_MODELVIEW);
}

TEST_F(SceneGL, DisabledShaderNodeLeavesEveryMaterialOut) {
    shaderManager.enable = false;
    auto s = load("data\\scenes\\three.xml");
    // With the shader manager disabled no material is created, while the three lights still load.
    EXPECT_TRUE(s->materials.empty());
    EXPECT_EQ(s->lights.size(), 3u);
}

}  // namespace
