/*
 * Checks the window module's pure helpers and its settings reading without opening a window.
 * demoTime maps a running clock to the show's time and says when a streamed, repeating demo must
 * seek back; demoEnded decides when a show is over; windowPosition centres a client area on a
 * screen. The WindowSettings fixture binds a qWindow to the window element of a parsed document
 * and runs its three read steps in order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/qWindow.h"

namespace {

struct TimeCase {
    float clock, start, end;
    bool repeat, stream;
    float time;
    bool seek;
};

TEST(DemoTime, TableOfCases) {
    // Without repeat the time is start plus clock, so 3 with start 5 gives 8. With repeat and no
    // stream it is start plus the clock modulo the window's length, so 9 in [2,6) gives 2 + 9 mod
    // 4 = 3.
    const TimeCase cases[] = {
        // Without repeat the clock is shifted by the demo's start, stream or not.
        {10.02f, 0, 10, false, false, 10.02f, false},
        {3, 5, 10, false, true, 8, false},
        {0, 5, 10, false, false, 5, false},
        // Repeat without a stream folds the clock into [start, end).
        {0, 2, 6, true, false, 2, false},
        {3, 2, 6, true, false, 5, false},
        {4, 2, 6, true, false, 2, false},
        {9, 2, 6, true, false, 3, false},
        // Repeat with a stream keeps the clock and seeks once it reaches the end.
        {5.9f, 2, 6, true, true, 5.9f, false},
        {6, 2, 6, true, true, 6, true},
        {7.5f, 2, 6, true, true, 7.5f, true},
        // An empty window cannot be folded into: the show stands at its start.
        {3, 0, 0, true, false, 0, false},
    };
    for (const TimeCase& c : cases) {
        DemoTime t = demoTime(c.clock, c.start, c.end, c.repeat, c.stream);
        EXPECT_NEAR(t.time, c.time, 1e-5) << c.clock << " " << c.start << " " << c.end << " " << c.repeat;
        // A zero-length window must still give a number, here 0, rather than NaN.
        EXPECT_FALSE(std::isnan(t.time));
        EXPECT_EQ(t.seekToStart, c.seek) << c.clock << " " << c.start << " " << c.end;
    }
}

TEST(DemoTime, RepeatWithoutStreamStaysInsideTheWindow) {
    // The 0.37 steps land on clocks at many points within the 4-long window, so folded times near
    // both edges are checked.
    for (float c = 0; c < 50; c += 0.37f) {
        float t = demoTime(c, 2, 6, true, false).time;
        EXPECT_GE(t, 2.0f);
        EXPECT_LT(t, 6.0f);
    }
}

TEST(DemoTime, EndsAtTheEndOnlyWithoutRepeat) {
    // Without repeat the show ends once its time reaches the end; with repeat it never ends.
    EXPECT_FALSE(demoEnded(9.99f, 10, false));
    EXPECT_TRUE(demoEnded(10, 10, false));
    EXPECT_TRUE(demoEnded(10.02f, 10, false));
    EXPECT_FALSE(demoEnded(10.02f, 10, true));
    // A demo without an end ends after its first frame.
    EXPECT_TRUE(demoEnded(0, 0, false));
    // s = 5, e = 10: the frame time is 5 + clock, so the show ends once the clock reaches 5.
    EXPECT_FALSE(demoEnded(demoTime(4.9f, 5, 10, false, false).time, 10, false));
    EXPECT_TRUE(demoEnded(demoTime(5, 5, 10, false, false).time, 10, false));
}

TEST(WindowPosition, CentresTheClientSizeTruncatingTowardZero) {
    struct Case {
        int sw, sh, w, h;
        long x, y;
    } cases[] = {
        {1024, 768, 640, 480, 192, 144},
        {1024, 768, 1024, 768, 0, 0},
        {1024, 768, 641, 481, 191, 143},
        {1024, 768, 1280, 1024, -128, -128},
        {1024, 768, 1027, 771, -1, -1},  // -3 / 2 truncates to -1
        {800, 600, 0, 0, 400, 300},
    };
    // Each offset is (screen - client) / 2 in C++ integer division: (1024 - 641) / 2 = 191 and
    // (1024 - 1280) / 2 = -128.
    for (const Case& c : cases) {
        POINT p = windowPosition(c.sw, c.sh, c.w, c.h);
        EXPECT_EQ(p.x, c.x) << c.w << "x" << c.h;
        EXPECT_EQ(p.y, c.y) << c.w << "x" << c.h;
    }
}

// Fixture binding a qWindow to a parsed document. bind runs readAttributes, readParameterElements
// and readParameters in that order, the last turning the read maps into fields.
class WindowSettings : public ::testing::Test {
protected:
    void bind(const char* xml) {
        ASSERT_TRUE(doc.loadBuffer(std::strlen(xml), xml));
        window.element = doc.FirstChildElement("engine")->FirstChildElement("window");
        ASSERT_NE(window.element, nullptr);
        window.readAttributes();
        window.readParameterElements();
        window.readParameters();
    }
    qXmlDocument doc;
    // root is declared before window, so it exists when window's constructor adds itself to root's
    // children.
    qXmlNode root{"engine"};
    qWindow window{&root};
};

TEST_F(WindowSettings, DefaultsBeforeConfiguration) {
    EXPECT_EQ(window.tag, "window");
    ASSERT_EQ(root.children.size(), 1u);
    EXPECT_EQ(root.children[0], &window);
    EXPECT_EQ(window.title, "SoLaNiR");
    EXPECT_EQ(window.width, 640);
    EXPECT_EQ(window.height, 480);
    EXPECT_EQ(window.colorBits, 32);
    EXPECT_EQ(window.hz, 60);
    EXPECT_FALSE(window.fullscreen);
    EXPECT_FALSE(window.dialog);
    EXPECT_FALSE(window.resize);
    EXPECT_EQ(window.texture, 256);
    EXPECT_EQ(window.multisample, 0);
    EXPECT_EQ(window.hwnd, nullptr);
    for (unsigned char k : window.keys) EXPECT_EQ(k, 0);
}

TEST_F(WindowSettings, ReadsEveryAttribute) {
    bind("<engine><window title=\"Show\" width=\"800\" height=\"600\" colorBits=\"16\" hz=\"75\" "
         "fullscreen=\"yes\" dialog=\"on\" resize=\"1\" texture=\"512\" multisample=\"4\"/></engine>");
    EXPECT_EQ(window.title, "Show");
    EXPECT_EQ(window.width, 800);
    EXPECT_EQ(window.height, 600);
    EXPECT_EQ(window.colorBits, 16);
    EXPECT_EQ(window.hz, 75);
    EXPECT_TRUE(window.fullscreen);
    EXPECT_TRUE(window.dialog);
    EXPECT_TRUE(window.resize);
    EXPECT_EQ(window.texture, 512);
    EXPECT_EQ(window.multisample, 4);
}

TEST_F(WindowSettings, MalformedValuesAndParameterChildrenKeepDefaults) {
    // Unparseable numbers keep their defaults, and parameter children change neither title nor
    // texture, which the window reads from attributes.
    bind("<engine><window width=\"wide\" height=\"\" fullscreen=\"Yes\">"
         "<parameter name=\"title\" value=\"ignored\"/><parameter name=\"texture\" value=\"1024\"/>"
         "</window></engine>");
    EXPECT_EQ(window.width, 640);
    EXPECT_EQ(window.height, 480);
    EXPECT_FALSE(window.fullscreen);  // truth words are case-sensitive
    EXPECT_EQ(window.title, "SoLaNiR");
    EXPECT_EQ(window.texture, 256);
}

}  // namespace
