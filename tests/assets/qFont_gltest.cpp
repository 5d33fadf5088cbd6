#include <gtest/gtest.h>
#include <epoxy/gl.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "assets/qFont.h"
#include "core/globals.h"
#include "support/GLDraw.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"
#include "timeline/TimelineTestUtil.h"

namespace {

using namespace testsupport;

const int kWidth = 160, kHeight = 120;
const float kAspect = 4.0f / 3.0f;

// A 16 x 16 sheet of 4-texel cells, row 0 at the top: A red, B green, C blue,
// the newline's cell yellow and the tab's cyan, every other cell transparent.
Image glyphSheet() {
    Image sheet = solidImage(64, 64, {0, 0, 0, 0});
    auto fill = [&](int code, std::initializer_list<unsigned char> rgba) {
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                unsigned char* p = sheet.at((code % 16) * 4 + x, (code / 16) * 4 + y);
                int i = 0;
                for (unsigned char c : rgba) p[i++] = c;
            }
    };
    fill('A', {255, 0, 0, 255});
    fill('B', {0, 255, 0, 255});
    fill('C', {0, 0, 255, 255});
    fill('\n', {255, 255, 0, 255});
    fill('\t', {0, 255, 255, 255});
    return sheet;
}

// One drawn glyph as GL's feedback reports it.
struct Glyph {
    float left, bottom, right, top;  // 2D-view units
    float s0, t0, s1, t1;            // texture rectangle
};

class FontGL : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        openArchive({{"data/cells.png", encodePng(glyphSheet())}, {"data/empty.png", ""}});
    }
    void SetUp() override {
        ASSERT_TRUE(gl.ok());
        textureCache.clear();
        camera.aspect = kAspect;
        glViewport(0, 0, kWidth, kHeight);
        glDisable(GL_DEPTH_TEST);
        background(0, 0, 0);
    }
    void background(float r, float g, float b) {
        glClearColor(r, g, b, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    std::unique_ptr<qFont> loaded(float sizeX = 0.1f, float sizeY = 0.2f, float width = 1.0f) {
        auto font = std::make_unique<qFont>();
        EXPECT_TRUE(font->load("data\\cells.png", sizeX, sizeY, width));
        return font;
    }
    // The glyph quads `draw` makes, in drawing order (GL may split a quad into
    // triangles: pieces with the same rectangle are one glyph).
    static std::vector<Glyph> feedback(const std::function<void()>& draw) {
        std::vector<GLfloat> buffer(1 << 16);
        glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR_TEXTURE, buffer.data());
        glRenderMode(GL_FEEDBACK);
        draw();
        const GLint used = glRenderMode(GL_RENDER);
        std::vector<Glyph> glyphs;
        for (GLint i = 0; i < used;) {
            const GLint token = static_cast<GLint>(buffer[i++]);
            if (token != GL_POLYGON_TOKEN) {
                ADD_FAILURE() << "unexpected feedback token " << token;
                break;
            }
            const int n = static_cast<int>(buffer[i++]);
            Glyph g{1e9f, 1e9f, -1e9f, -1e9f, 1e9f, 1e9f, -1e9f, -1e9f};
            for (int v = 0; v < n; ++v, i += 11) {
                const float x = buffer[i] / kWidth * 2 * kAspect - kAspect, y = buffer[i + 1] / kHeight * 2 - 1;
                const float s = buffer[i + 7], t = buffer[i + 8];
                g = {std::fmin(g.left, x), std::fmin(g.bottom, y), std::fmax(g.right, x), std::fmax(g.top, y),
                     std::fmin(g.s0, s),   std::fmin(g.t0, t),     std::fmax(g.s1, s),    std::fmax(g.t1, t)};
            }
            const bool samePiece = !glyphs.empty() && std::fabs(glyphs.back().left - g.left) < 1e-4f &&
                                   std::fabs(glyphs.back().bottom - g.bottom) < 1e-4f &&
                                   glyphs.back().s0 == g.s0 && glyphs.back().t1 == g.t1;
            if (!samePiece) glyphs.push_back(g);
        }
        return glyphs;
    }
    // The character code whose cell a glyph shows, for a sheet whose first row starts at v = 1.
    static int code(const Glyph& g) {
        return static_cast<int>(std::lround(g.s0 * 16)) + 16 * static_cast<int>(std::lround((1 - g.t1) * 16));
    }
    // The pixel under a point of the 2D view.
    std::vector<int> at(float x, float y) {
        return gl.pixel(static_cast<int>((x + kAspect) / (2 * kAspect) * kWidth), static_cast<int>((y + 1) / 2 * kHeight));
    }

    GLContext gl{kWidth, kHeight};
};

}  // namespace

TEST_F(FontGL, EachGlyphListDrawsItsCellAndMovesThePen) {
    struct Case {
        int code;
        float width;
        float left, bottom, right, top;
    };
    const float c = 1.0f / 16;
    const Case cases[] = {
        {0, 1, 0, 15 * c, c, 1},          {'A', 1, c, 11 * c, 2 * c, 12 * c},
        {'z', 1, 10 * c, 8 * c, 11 * c, 9 * c}, {255, 1, 15 * c, 0, 1, c},
        {0, 0.5f, 0, 7 * c, c, 0.5f},     // a sheet whose rows fill the lower half
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.code);
        auto font = loaded(0.1f, 0.2f, k.width);
        ASSERT_NE(font->glyphs.first, 0u);
        EXPECT_EQ(font->glyphs.count, 256);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        auto glyphs = feedback([&] { glCallList(font->glyphs.first + static_cast<unsigned>(k.code)); });
        ASSERT_EQ(glyphs.size(), 1u);
        const Glyph& g = glyphs[0];
        EXPECT_FLOAT_EQ(g.s0, k.left);
        EXPECT_FLOAT_EQ(g.t0, k.bottom);
        EXPECT_FLOAT_EQ(g.s1, k.right);
        EXPECT_FLOAT_EQ(g.t1, k.top);
        // A glyphSize square from the pen (identity view: window x 0 is -1).
        EXPECT_NEAR((g.right - g.left) / kAspect, 0.2f, 1e-3f);
        EXPECT_NEAR(g.top - g.bottom, 0.2f, 1e-3f);
        GLfloat m[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, m);
        EXPECT_FLOAT_EQ(m[12], 0.1f) << "pen advance";
        EXPECT_FLOAT_EQ(m[13], 0.0f);
    }
}

TEST_F(FontGL, PenPositionsAfterNewlineTabAndSpace) {
    struct Place {
        int code;
        float cell, line;
    };
    struct Case {
        const char* name;
        std::string text;
        unsigned tabWidth;
        std::vector<Place> glyphs;
    };
    const Case cases[] = {
        {"newline returns one line lower, its own glyph a cell left", "AB\nC", 4,
         {{'A', 0, 0}, {'B', 1, 0}, {'\n', -1, -1}, {'C', 0, -1}}},
        {"two newlines", "AB\n\nC", 4, {{'A', 0, 0}, {'B', 1, 0}, {'\n', -1, -1}, {'\n', -1, -2}, {'C', 0, -2}}},
        {"tab at the start", "\tX", 4, {{'\t', 2, 0}, {'X', 3, 0}}},
        {"tab after a glyph", "A\tB", 4, {{'A', 0, 0}, {'\t', 2, 0}, {'B', 3, 0}}},
        {"wider tab stops", "\tX", 8, {{'\t', 6, 0}, {'X', 7, 0}}},
        {"spaces move without drawing", "   A B", 4, {{'A', 3, 0}, {'B', 5, 0}}},
        {"only spaces", "    ", 4, {}},
        {"empty", "", 4, {}},
    };
    auto font = loaded(0.1f, 0.2f);
    const float x = -0.6f, y = 0.3f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        font->tabWidth = c.tabWidth;
        font->print("%s", c.text.c_str());
        auto glyphs = feedback([&] { font->draw(x, y); });
        ASSERT_EQ(glyphs.size(), c.glyphs.size());
        for (size_t i = 0; i < glyphs.size(); ++i) {
            EXPECT_EQ(code(glyphs[i]), c.glyphs[i].code) << i;
            EXPECT_NEAR(glyphs[i].left, x + c.glyphs[i].cell * 0.1f, 2e-3f) << i;
            EXPECT_NEAR(glyphs[i].bottom, y + c.glyphs[i].line * 0.2f, 2e-3f) << i;
        }
    }
}

TEST_F(FontGL, DrawnTextInTheTwoDView) {
    auto font = loaded(0.3f, 0.3f);
    font->print("AB\nC");
    font->draw(-0.6f, 0.3f);
    struct Spot {
        const char* what;
        float x, y;
        int r, g, b;
    };
    const Spot spots[] = {
        {"A", -0.45f, 0.45f, 255, 0, 0},      {"B", -0.15f, 0.45f, 0, 255, 0},
        {"newline glyph", -0.75f, 0.15f, 255, 255, 0}, {"C", -0.45f, 0.15f, 0, 0, 255},
        {"right of B", 0.15f, 0.45f, 0, 0, 0}, {"below C", -0.45f, -0.15f, 0, 0, 0},
    };
    for (const Spot& s : spots) EXPECT_TRUE(near(at(s.x, s.y), s.r, s.g, s.b, 3)) << s.what;
}

TEST_F(FontGL, ColourAngleAndScale) {
    auto font = loaded(0.2f, 0.2f);
    font->print("AB");
    // Half-transparent white over blue: the glyph's colour is blended in.
    background(0, 0, 1);
    font->color[3] = 0.5f;
    font->draw(0, 0);
    EXPECT_TRUE(near(at(0.1f, 0.1f), 128, 0, 128, 3));
    EXPECT_TRUE(near(at(0.3f, 0.1f), 0, 128, 128, 3));
    // Turned a quarter counter-clockwise and doubled: B stands above A, left of the origin.
    background(0, 0, 0);
    font->color[3] = 1;
    font->angle = 90;
    font->scale[0] = font->scale[1] = 2;
    font->draw(0, 0);
    EXPECT_TRUE(near(at(-0.2f, 0.2f), 255, 0, 0, 3));
    EXPECT_TRUE(near(at(-0.2f, 0.6f), 0, 255, 0, 3));
    EXPECT_TRUE(near(at(0.2f, 0.2f), 0, 0, 0, 3));
    EXPECT_TRUE(near(at(0.3f, 0.1f), 0, 0, 0, 3));
}

TEST_F(FontGL, DrawRestoresWhatItChangesExceptCulling) {
    auto font = loaded();
    font->print("A");
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ZERO);
    glColor4f(0.25f, 0.5f, 0.75f, 1);
    GLint stack = 0;
    glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &stack);
    font->draw(0, 0);
    GLint depthFunc = 0, depthMask = 0, src = 0, stackAfter = -1, mode = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
    glGetIntegerv(GL_DEPTH_WRITEMASK, &depthMask);
    glGetIntegerv(GL_BLEND_SRC_RGB, &src);
    glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &stackAfter);
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_EQ(depthFunc, GL_LESS);
    EXPECT_EQ(depthMask, GL_TRUE);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(src, GL_ONE);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE)) << "face culling stays off";
    EXPECT_EQ(stackAfter, stack);
    EXPECT_EQ(mode, GL_PROJECTION);
    EXPECT_FLOAT_EQ(colour[1], 0.5f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(FontGL, SizesOfZeroOrBelowBecomeATenth) {
    auto font = std::make_unique<qFont>();
    ASSERT_TRUE(font->load("data\\cells.png", 0, -1, 1));
    EXPECT_FLOAT_EQ(font->advance, 0.1f);
    EXPECT_FLOAT_EQ(font->glyphSize, 0.1f);
    EXPECT_EQ(font->glyphs.name, " font.data\\cells.png sizex=0.10 sizey=0.10 width=1.0000");
}

TEST_F(FontGL, ASheetWithoutTextureLoadsNoGlyphsAndDrawsNothing) {
    auto font = std::make_unique<qFont>();
    EXPECT_FALSE(font->load("data\\empty.png", 0.2f, 0.2f, 1));
    EXPECT_EQ(font->glyphs.first, 0u);
    font->print("AB");
    background(0.2f, 0.2f, 0.2f);
    font->draw(0, 0);
    EXPECT_TRUE(near(at(0.1f, 0.1f), 51, 51, 51, 1));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(FontGL, AMissingWidthMeansAFullSheet) {
    // Bound in the configuration tree: attributes.
    auto bound = std::make_unique<qFont>();
    bound->attributes = {{"filename", "data\\cells.png"}, {"size", "0.1,0.2"}};
    bound->readParameters();
    // Built by the font resource: <parameter> children.
    auto resource = timelinetest::loadResource(
        "demo", "<resource type=\"font\" name=\"font\"><parameter name=\"filename\" value=\"data\\cells.png\"/>"
                "<parameter name=\"size\" value=\"0.1,0.2\"/></resource>");
    ASSERT_TRUE(resource.loaded);
    qFont* made = nullptr;
    resource.resource->getFont(made);
    ASSERT_NE(made, nullptr);
    for (qFont* font : {bound.get(), made}) {
        ASSERT_NE(font->glyphs.first, 0u);
        EXPECT_FLOAT_EQ(font->glyphSize, 0.2f);
        font->print("A");
        auto glyphs = feedback([&] { font->draw(0, 0); });
        ASSERT_EQ(glyphs.size(), 1u);
        EXPECT_EQ(code(glyphs[0]), 'A');
        EXPECT_FLOAT_EQ(glyphs[0].t1, 0.75f);
    }
    // A disabled font reads nothing.
    auto off = std::make_unique<qFont>();
    off->enable = false;
    off->attributes = bound->attributes;
    off->readParameters();
    EXPECT_EQ(off->glyphs.first, 0u);
}
