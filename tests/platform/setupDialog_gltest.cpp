// The start-up dialog run for real (SDL offscreen or X), driven by key events.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "core/globals.h"
#include "core/qWindowSetupDialog.h"
#include "platform/window/GLLoader.h"

namespace {

void pushKey(SDL_Keycode key) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = key;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

// A key pressed and released, as typing gives it.
void typeKey(SDL_Keycode key, Uint16 mod = KMOD_NONE) {
    for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event e{};
        e.type = type;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = key;
        e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
        e.key.keysym.mod = mod;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
}

class SetupDialogRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        mainWindow.dialog = true;
        mainWindow.width = 640;
        mainWindow.height = 480;
        mainWindow.hz = 60;
        mainWindow.fullscreen = false;
        mainWindow.texture = 256;
        mainWindow.multisample = 0;
    }
    void TearDown() override {
        mainWindow.dialog = false;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

}  // namespace

TEST_F(SetupDialogRun, ReturnStartsWithThePreselectedModeAndKeepsTheExtensionFlags) {
    // What the dialog will list and preselect on this display.
    qSetupDialog expected;
    expected.fillModes(
        [](int i, DisplayMode& m) {
            SDL_DisplayMode d{};
            if (i >= SDL_GetNumDisplayModes(0) || SDL_GetDisplayMode(0, i, &d) != 0) return false;
            m = {d.w, d.h, static_cast<int>(SDL_BYTESPERPIXEL(d.format)) * 8, d.refresh_rate};
            return true;
        },
        mainWindow.colorBits);
    SDL_DisplayMode desktop{};
    SDL_GetDesktopDisplayMode(0, &desktop);
    bool fullscreen = false;
    int item = expected.preselectMode(640, 480, 60, desktop.w, desktop.h, fullscreen);

    pushKey(SDLK_RETURN);
    EXPECT_TRUE(mainWindow.runSetupDialog(nullptr));
    if (item >= 0) {
        const VideoMode& m = expected.videoModes[static_cast<size_t>(item)];
        EXPECT_EQ(mainWindow.width, m.width);
        EXPECT_EQ(mainWindow.height, m.height);
        EXPECT_EQ(mainWindow.hz, m.frequency);
    }
    EXPECT_EQ(mainWindow.fullscreen, fullscreen);
    EXPECT_EQ(mainWindow.texture, 256);
    // The temporary context initialised the loader; it keeps its flags with no context current.
    EXPECT_TRUE(glLoaderReady());
    EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);
    EXPECT_TRUE(glLoaderHasExtension("GL_EXT_framebuffer_object"));
    EXPECT_FALSE(glLoaderHasExtension("GL_NOT_AN_EXTENSION"));
}

TEST_F(SetupDialogRun, EscapeCancels) {
    mainWindow.texture = 1024;
    pushKey(SDLK_ESCAPE);
    EXPECT_FALSE(mainWindow.runSetupDialog(nullptr));
    EXPECT_EQ(mainWindow.texture, 1024);
}

// The keyboard alone: Tab goes from control to control in template order
// (start, cancel, the mode list, fullscreen, window, the texture-size list,
// the multisample list, vsync), the arrow keys go through the list that has
// the focus, Space presses what has it (opening a list, whose items the
// arrows then go through and Return takes), Return starts, Escape cancels.
TEST_F(SetupDialogRun, KeyboardMovesBetweenControlsAndThroughLists) {
    struct Key {
        SDL_Keycode key;
        Uint16 mod;
    };
    const Key tab{SDLK_TAB, KMOD_NONE}, backTab{SDLK_TAB, KMOD_LSHIFT}, down{SDLK_DOWN, KMOD_NONE},
        space{SDLK_SPACE, KMOD_NONE}, enter{SDLK_RETURN, KMOD_NONE}, escape{SDLK_ESCAPE, KMOD_NONE};
    struct Case {
        const char* what;
        std::vector<Key> keys;
        bool started;
        int texture;
        bool vsync;
    };
    const Case cases[] = {
        {"Tab to the texture list, Down, Return", {tab, tab, tab, tab, tab, down, enter}, true, 512, true},
        {"Tab to it, Space drops it down, Down twice, Return takes the item, Return starts",
         {tab, tab, tab, tab, tab, space, down, down, enter, enter}, true, 1024, true},
        {"Shift+Tab round to vsync, Space unchecks it, Return", {backTab, space, enter}, true, 256, false},
        {"Escape cancels after moving through a list", {tab, tab, tab, tab, tab, down, escape}, false, 256, true},
    };
    for (const Case& c : cases) {
        mainWindow.texture = 256;
        openGL.vsync = true;
        for (const Key& k : c.keys) typeKey(k.key, k.mod);
        EXPECT_EQ(mainWindow.runSetupDialog(nullptr), c.started) << c.what;
        EXPECT_EQ(mainWindow.texture, c.texture) << c.what;
        EXPECT_EQ(openGL.vsync, c.vsync) << c.what;
    }
}

TEST_F(SetupDialogRun, CloseRequestCancels) {
    SDL_Event e{};
    e.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    EXPECT_FALSE(mainWindow.runSetupDialog(nullptr));
}
