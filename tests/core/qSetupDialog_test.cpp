// The start-up dialog's rules: listed modes, preselection, what start writes.
#include <gtest/gtest.h>

#include "core/qSetupDialog.h"

namespace {

// Turns a fixed list into an enumeration callback that fills out and returns true for indexes 0 to
// size minus 1, and returns false for any other index, which ends the enumeration.
std::function<bool(int, DisplayMode&)> modesOf(const std::vector<DisplayMode>& modes) {
    // The list is captured by value, so the callback stays valid after the caller's vector is
    // gone.
    return [modes](int index, DisplayMode& out) {
        if (index < 0 || index >= static_cast<int>(modes.size())) return false;
        out = modes[static_cast<size_t>(index)];
        return true;
    };
}

}  // namespace

// A mode is kept only if it is wider than 640, taller than 480 and of the requested depth, and is
// dropped only when it equals the mode kept just before it; items read "W x H F Hz".
TEST(SetupDialogModes, FilterKeepsLargerModesOfTheColourDepthAndSkipsConsecutiveRepeats) {
    const std::vector<DisplayMode> enumerated = {
        {640, 480, 32, 60},    // never listed: not larger than 640 x 480
        {800, 480, 32, 60},    // height not above 480
        {640, 600, 32, 60},    // width not above 640
        {800, 600, 16, 60},    // other depth
        {800, 600, 32, 60},    // taken
        {800, 600, 32, 60},    // consecutive repeat
        {800, 600, 32, 75},    // other frequency
        {1024, 768, 32, 60},   // taken
        {800, 600, 32, 60},    // a later repeat is listed again
        {1024, 768, 32, 60},
    };
    qSetupDialog model;
    std::vector<std::string> items = model.fillModes(modesOf(enumerated), 32);
    const std::vector<std::string> expected = {"800 x 600 60 Hz", "800 x 600 75 Hz", "1024 x 768 60 Hz",
                                               "800 x 600 60 Hz", "1024 x 768 60 Hz"};
    EXPECT_EQ(items, expected);
    // videoModes runs in step with the items, so item 1 is the 75 Hz mode.
    ASSERT_EQ(model.videoModes.size(), 5u);
    EXPECT_EQ(model.videoModes[1].frequency, 75);

    // At depth 16, the one 800 x 600 16-bit entry is the only match.
    std::vector<std::string> deep = model.fillModes(modesOf(enumerated), 16);
    EXPECT_EQ(deep, std::vector<std::string>{"800 x 600 60 Hz"});
}

// The callback never returns false, so only the table size of 4096 ends the loop.
TEST(SetupDialogModes, EnumerationStopsAtTheTableSize) {
    int calls = 0;
    auto endless = [&calls](int index, DisplayMode& out) {
        ++calls;
        out = {800 + index, 600, 32, 60};
        return true;
    };
    qSetupDialog model;
    std::vector<std::string> items = model.fillModes(endless, 32);
    EXPECT_EQ(items.size(), 4096u);
    EXPECT_EQ(model.videoModes.size(), 4096u);
    EXPECT_EQ(calls, 4096);
    // The widths run from 800 to 800 + 4095 = 4895.
    EXPECT_EQ(items.back(), "4895 x 600 60 Hz");
}

// preselectMode takes the configured width, height and rate, then the desktop size, and returns an
// item index; it may set fullscreen through its reference.
TEST(SetupDialogModes, Preselection) {
    struct Case {
        const char* what;
        std::vector<DisplayMode> modes;
        int width, height, hz;
        bool fullscreenBefore;
        int expectedItem;
        bool expectedFullscreen;
    };
    const std::vector<DisplayMode> desktop60 = {{800, 600, 32, 60}, {1024, 768, 32, 75}, {1024, 768, 32, 60}};
    const std::vector<DisplayMode> desktopNo60 = {{800, 600, 32, 60}, {1024, 768, 32, 75}};
    // An exact configured match keeps fullscreen as it was. A configured 640 x 480 falls to the
    // desktop mode at 60 Hz and switches to full screen. With no 60 Hz desktop entry it returns
    // item 0 and leaves fullscreen untouched. An empty list gives -1.
    const Case cases[] = {
        {"configured mode wins", desktop60, 1024, 768, 75, false, 1, false},
        {"640x480 default falls to the desktop at 60 Hz and full screen", desktop60, 640, 480, 60, false, 2, true},
        {"desktop only at other rates: item 0, window stays", desktopNo60, 640, 480, 60, false, 0, false},
        {"configured full screen kept", desktopNo60, 640, 480, 60, true, 0, true},
        {"empty list selects nothing", {}, 1024, 768, 60, false, -1, false},
    };
    for (const Case& c : cases) {
        qSetupDialog model;
        model.fillModes(modesOf(c.modes), 32);
        // The starting value is copied per case, so one case's change to fullscreen cannot leak
        // into the next.
        bool fullscreen = c.fullscreenBefore;
        EXPECT_EQ(model.preselectMode(c.width, c.height, c.hz, 1024, 768, fullscreen), c.expectedItem) << c.what;
        EXPECT_EQ(fullscreen, c.expectedFullscreen) << c.what;
    }
}

// Texture sizes 256, 512 and 1024 map to items 0, 1 and 2; any other size gives -1.
TEST(SetupDialogLists, TextureAndSampleItems) {
    EXPECT_EQ(qSetupDialog::textureItem(256), 0);
    EXPECT_EQ(qSetupDialog::textureItem(512), 1);
    EXPECT_EQ(qSetupDialog::textureItem(1024), 2);
    EXPECT_EQ(qSetupDialog::textureItem(128), -1);

    qSetupDialog model;
    EXPECT_EQ(model.fillSamples(4), (std::vector<std::string>{"1 x", "2 x", "3 x", "4 x"}));
    // sampleCounts has a leading 0 and one more entry than the items, so item i stands for i + 1
    // samples.
    EXPECT_EQ(model.sampleCounts, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(model.fillSamples(0).empty());
    EXPECT_EQ(model.sampleCounts, std::vector<int>{0});

    // sampleItem gives count - 1 for a count from 1 to max, and -1 for 0 or anything above max.
    EXPECT_EQ(qSetupDialog::sampleItem(0, 4), -1);
    EXPECT_EQ(qSetupDialog::sampleItem(1, 4), 0);
    EXPECT_EQ(qSetupDialog::sampleItem(4, 4), 3);
    EXPECT_EQ(qSetupDialog::sampleItem(8, 4), -1);
}

// start copies the dialog choices into the settings: the first flag sets vsync and the second
// fullscreen; then come the mode, texture and sample items.
TEST(SetupDialogStart, WritesTheChoices) {
    qSetupDialog model;
    model.fillModes(modesOf({{800, 600, 32, 60}, {1024, 768, 32, 75}}), 32);
    model.fillSamples(4);
    struct Case {
        const char* what;
        SetupChoices choices;
        SetupSettings expected;
    };
    SetupSettings configured;  // 640 x 480 at 60, window, no vsync, 256, no multisample
    configured.vsync = true;
    configured.texture = 128;
    configured.multisample = 2;
    // An item of -1 keeps the configured mode and texture. The multisample value is read from
    // sampleCounts at item + 1, so item 3 gives 4, item 0 gives 1 and -1 gives 0.
    const Case cases[] = {
        {"everything chosen", {false, true, 1, 2, 3}, {1024, 768, 75, true, false, 1024, 4}},
        {"nothing selected keeps mode and size, multisample becomes 0", {true, false, -1, -1, -1},
         {640, 480, 60, false, true, 128, 0}},
        {"first multisample item is one sample", {true, false, 0, 0, 0}, {800, 600, 60, false, true, 256, 1}},
    };
    for (const Case& c : cases) {
        // Each case starts from the same configured settings.
        SetupSettings s = configured;
        model.start(c.choices, s);
        EXPECT_EQ(s.width, c.expected.width) << c.what;
        EXPECT_EQ(s.height, c.expected.height) << c.what;
        EXPECT_EQ(s.hz, c.expected.hz) << c.what;
        EXPECT_EQ(s.fullscreen, c.expected.fullscreen) << c.what;
        EXPECT_EQ(s.vsync, c.expected.vsync) << c.what;
        EXPECT_EQ(s.texture, c.expected.texture) << c.what;
        EXPECT_EQ(s.multisample, c.expected.multisample) << c.what;
    }

    // A disabled (empty) multisample list reads entry 0.
    qSetupDialog noSamples;
    SetupSettings s = configured;
    // This model has had neither fillModes nor fillSamples called, yet multisample still comes out
    // as 0.
    noSamples.start({false, false, -1, -1, -1}, s);
    EXPECT_EQ(s.multisample, 0);
}
