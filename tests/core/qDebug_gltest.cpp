// The debug statistics as they appear in a real window's title.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/qDebug.h"
#include "platform/window/ActiveWindow.h"

namespace {

// Replaces the millisecond clock; each test sets fakeTicks before calling update.
DWORD fakeTicks = 0;
DWORD readFakeTicks() { return fakeTicks; }

class DebugTitle : public ::testing::Test {
protected:
    void SetUp() override {
        // Without an X display, SDL's offscreen driver is used; the final 0 keeps any driver
        // already chosen.
        if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window = SDL_CreateWindow("untouched", 0, 0, 32, 32, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        setActiveWindow(window);
        // tickCount, frameCount and lastMeasure are statics shared by every qDebug, so the clock
        // is swapped here and restored in TearDown, and the counters are reset so that each test
        // starts a fresh measurement.
        savedTicks = qDebug::tickCount;
        qDebug::tickCount = readFakeTicks;
        qDebug::frameCount = 0.0f;
        qDebug::lastMeasure = 0.0f;
    }
    void TearDown() override {
        qDebug::tickCount = savedTicks;
        setActiveWindow(nullptr);
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    std::string title() const { return SDL_GetWindowTitle(window); }
    // A node configured from `<debug .../>` markup.
    void configure(qDebug& node, const char* markup) {
        // doc is a fixture member because node.element points into it; loadTree then reads the
        // element's attributes.
        ASSERT_TRUE(doc.loadBuffer(strlen(markup), markup));
        node.element = doc.RootElement();
        node.loadTree();
    }

    SDL_Window* window = nullptr;
    DWORD (*savedTicks)() = nullptr;
    qXmlDocument doc;
};

}  // namespace

TEST_F(DebugTitle, ModeFromTheTitleAttribute) {
    struct Case {
        const char* markup;
        DebugMode mode;
    };
    // Only the exact lowercase names select a mode; "FPS" or a missing title gives DEBUG_TITLE.
    const Case cases[] = {
        {"<debug title=\"fps\"/>", DEBUG_FPS},   {"<debug title=\"time\"/>", DEBUG_TIME},
        {"<debug title=\"perf\"/>", DEBUG_PERF}, {"<debug title=\"FPS\"/>", DEBUG_TITLE},
        {"<debug/>", DEBUG_TITLE},
    };
    for (const Case& c : cases) {
        qDebug node(nullptr);
        configure(node, c.markup);
        EXPECT_EQ(node.mode, c.mode) << c.markup;
    }
    qDebug node(nullptr);
    // The flags accept "yes", "on" and "1" as true.
    configure(node, "<debug title=\"x\" light=\"yes\" normal=\"on\" log_source_ref=\"1\"/>");
    EXPECT_TRUE(node.light);
    EXPECT_TRUE(node.normal);
    EXPECT_TRUE(node.logSourceRef);
}

TEST_F(DebugTitle, NoDebugElementNeverWrites) {
    qDebug node(nullptr);
    // An unconfigured node must leave the title alone.
    node.update(12.0f);
    EXPECT_EQ(title(), "untouched");
}

TEST_F(DebugTitle, TimeFormat) {
    qDebug node(nullptr);
    node.mode = DEBUG_TIME;
    // The text is MM:SS followed by the raw seconds. Negative times wrap within the minute, so -5
    // shows 00:55, and values just below a whole minute show 59 seconds, never 60.
    const std::pair<float, const char*> cases[] = {
        {125.5f, "02:05 125.500000"}, {5.0f, "00:05 5.000000"}, {-5.0f, "00:55 -5.000000"}, {0.0f, "00:00 0.000000"},
        // Just below 0 and just below whole minutes the seconds stay below 60.
        {-1e-7f, "00:59 -0.000000"}, {-1.7e-6f, "00:59 -0.000002"}, {59.999996f, "00:59 59.999996"},
        {119.99999f, "01:59 119.999992"}};
    for (const auto& c : cases) {
        node.update(c.first);
        EXPECT_EQ(title(), c.second) << c.first;
    }
}

TEST_F(DebugTitle, TitleIsWrittenOnlyWhenItsTextChanges) {
    struct Case {
        const char* what;
        DebugMode mode;
        bool timeMoves;
        unsigned long fewest, most;  // title writes over 181 frames at 60 per second
    };
    // 181 frames at 60 per second span three seconds: the fps text changes about once per
    // measurement (2 to 4 writes), perf and a frozen time write once, and moving time writes on
    // every frame.
    const Case cases[] = {
        {"fps: one text per measurement", DEBUG_FPS, true, 2, 4},
        {"perf: always the same text", DEBUG_PERF, true, 1, 1},
        {"time standing still", DEBUG_TIME, false, 1, 1},
        {"time moving", DEBUG_TIME, true, 181, 181},
    };
    for (const Case& c : cases) {
        SDL_SetWindowTitle(window, "untouched");
        qDebug::frameCount = 0.0f;
        qDebug::lastMeasure = 0.0f;
        qDebug node(nullptr);
        node.mode = c.mode;
        // windowTitleWrites counts real title writes, so the difference counts only the writes
        // made by this case.
        const unsigned long before = windowTitleWrites();
        for (int frame = 0; frame <= 180; ++frame) {
            // frame * 1000 / 60 advances the ticks by 16 or 17 ms per frame, starting at 5001.
            fakeTicks = 5000 + static_cast<DWORD>(frame * 1000 / 60) + 1;
            node.update(c.timeMoves ? static_cast<float>(frame) / 60.0f : 3.0f);
        }
        const unsigned long writes = windowTitleWrites() - before;
        EXPECT_GE(writes, c.fewest) << c.what;
        EXPECT_LE(writes, c.most) << c.what;
    }
}

TEST_F(DebugTitle, TitleTextShownOnceAndUnformatted) {
    qDebug node(nullptr);
    // The title text is shown once and verbatim, with no format expansion; the mode then drops to
    // DEBUG_NONE, so a title set later by someone else stays.
    configure(node, "<debug title=\"100% %d %s\"/>");
    node.update(0.0f);
    EXPECT_EQ(title(), "100% %d %s");
    EXPECT_EQ(node.mode, DEBUG_NONE);
    SDL_SetWindowTitle(window, "later");
    node.update(1.0f);
    EXPECT_EQ(title(), "later");

    qDebug empty(nullptr);
    configure(empty, "<debug/>");
    // An empty title attribute still writes once and clears the title.
    empty.update(0.0f);
    EXPECT_EQ(title(), "");
}

TEST_F(DebugTitle, PerfWithNoSourcePrintsSafely) {
    qDebug node(nullptr);
    node.mode = DEBUG_PERF;
    node.update(3.0f);
    EXPECT_EQ(title(), "src=(null) line=0 time=-1");
    node.perfSource = "part1.cpp";
    node.perfLine = 12;
    node.update(3.0f);
    EXPECT_EQ(title(), "src=part1.cpp line=12 time=-1");
}

TEST_F(DebugTitle, FrameRateMeasuredEachSecond) {
    qDebug node(nullptr);
    node.mode = DEBUG_FPS;
    fakeTicks = 5000;
    // The first call measures from a single frame: min still holds INT_MAX, while act and max are
    // 1.
    node.update(0.0f);  // first call measures at once
    EXPECT_EQ(title(), "min=2147483647 act=1 max=1");
    // 60 frames per second for three seconds.
    for (int frame = 1; frame <= 180; ++frame) {
        fakeTicks = 5000 + static_cast<DWORD>(frame * 1000 / 60) + 1;
        node.update(0.0f);
    }
    // The rounding of the 16 and 17 ms steps leaves the rate at 60 or 61.
    EXPECT_GE(node.actFps, 60);
    EXPECT_LE(node.actFps, 61);
    EXPECT_GE(node.minFps, 60);
    EXPECT_LE(node.maxFps, 61);
    EXPECT_EQ(title(), "min=" + std::to_string(node.minFps) + " act=" + std::to_string(node.actFps) +
                           " max=" + std::to_string(node.maxFps));
    // A slow second lowers the minimum; extremes are never reset.
    const int maxBefore = node.maxFps;
    DWORD t = fakeTicks;
    // 12 frames 100 ms apart run at 10 per second, so the next measurement pulls the minimum down
    // to 11 or less.
    for (int frame = 1; frame <= 12; ++frame) {
        t += 100;
        fakeTicks = t;
        node.update(0.0f);
    }
    EXPECT_LE(node.minFps, 11);
    EXPECT_EQ(node.maxFps, maxBefore);
}
