// The start-up dialog run for real (SDL offscreen or X), driven by key events.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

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

TEST_F(SetupDialogRun, CloseRequestCancels) {
    SDL_Event e{};
    e.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    EXPECT_FALSE(mainWindow.runSetupDialog(nullptr));
}
