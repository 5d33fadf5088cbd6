// The main window, its procedure and the main loop against scripted input,
// and the show's GL context on that window.
#include <gtest/gtest.h>

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/globals.h"
#include "core/messages.h"
#include "platform/window/ActiveWindow.h"
#include "platform/window/GLLoader.h"
#include "platform/window/Win32.h"
#include "platform/window/WindowLayer.h"
#include "support/ScriptedEvents.h"

namespace {

using testsupport::ScriptedEvents;

// Fixture sharing one main window across the suite: SetUpTestSuite creates it once, and SetUp
// gives each test an empty message queue and cleared key flags. Tests that change the window's
// title or size put them back for the tests that follow.
class MainWindow : public ::testing::Test {
protected:
    // With no X display, SDL is sent to its offscreen video driver; the 0 passed to setenv keeps
    // any driver the environment already names. The null check means the window is created once
    // per process, since nothing in the suite destroys it.
    static void SetUpTestSuite() {
        if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
        if (!mainWindow.hwnd) mainWindow.create(SW_SHOWNORMAL);
    }

    void SetUp() override {
        ASSERT_NE(mainWindow.hwnd, nullptr);
        // The SDL ID of the window, which every scripted event carries so that it is routed to
        // this window.
        id = SDL_GetWindowID(sdlWindowOf(mainWindow.hwnd));
        // Nothing left over from an earlier test: no message, no quit, no keys.
        MSG m;
        // Draining the queue also drops a WM_QUIT left posted by an earlier test, which would
        // otherwise end the next loop before its first frame.
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
        std::memset(mainWindow.keys, 0, sizeof mainWindow.keys);
    }

    // Runs the loop; `perFrame` sees the frame number (from 1) and may add input.
    int loop(const std::function<void(int)>& perFrame, int maxFrames = 50) {
        int frames = 0;
        // runMessageLoop is driven with the window's MSG and a frame callback. The tests below
        // expect it to dispatch every waiting message before a frame, and to stop without another
        // frame once WM_QUIT is read.
        runMessageLoop(mainWindow.msg, [&] {
            ++frames;
            perFrame(frames);
            // Posting a quit at the cap bounds every loop: with the default of 50, a script that
            // never presses Escape still returns after 50 frames. The return value counts the
            // frames run.
            if (frames >= maxFrames) PostQuitMessage(0);
        });
        return frames;
    }

    // Injects SDL keyboard, window and quit events; events added from inside a frame callback are
    // handled before the next frame.
    ScriptedEvents script;
    Uint32 id = 0;
};

TEST_F(MainWindow, CreatedWithItsSettings) {
    SDL_Window* w = sdlWindowOf(mainWindow.hwnd);
    ASSERT_NE(w, nullptr);
    // The test expects the device context handle to be the same handle as the window.
    EXPECT_EQ(mainWindow.hdc, mainWindow.hwnd);
    EXPECT_STREQ(SDL_GetWindowTitle(w), "SoLaNiR");
    // WM_SIZE during creation wrote the real client size.
    int cw = 0, ch = 0;
    SDL_GetWindowSize(w, &cw, &ch);
    EXPECT_EQ(mainWindow.width, cw);
    EXPECT_EQ(mainWindow.height, ch);
    // With default settings the window is neither resizable nor borderless.
    EXPECT_FALSE(SDL_GetWindowFlags(w) & SDL_WINDOW_RESIZABLE);
    EXPECT_FALSE(SDL_GetWindowFlags(w) & SDL_WINDOW_BORDERLESS);
    // Shown, it is the window that title printing writes to.
    EXPECT_EQ(activeWindow(), w);
    printTitle("frame %d", 7);
    EXPECT_STREQ(SDL_GetWindowTitle(w), "frame 7");
    // Puts the configured title back, since the window and its title are shared with later tests.
    SetWindowText(mainWindow.hwnd, mainWindow.title.c_str());
}

// Four key events wait before the first frame, and the single frame must see A and Space down and
// B up. That holds only if B's press and release were both dispatched first. Escape added in frame
// 1 ends the loop, so exactly one frame runs.
TEST_F(MainWindow, EveryWaitingMessageIsHandledBeforeAFrame) {
    script.key(id, SDLK_a, true);
    script.key(id, SDLK_b, true);
    script.key(id, SDLK_b, false);
    script.key(id, SDLK_SPACE, true);
    std::vector<std::vector<int>> seen;
    int frames = loop([&](int n) {
        seen.push_back({mainWindow.keys['A'], mainWindow.keys['B'], mainWindow.keys[VK_SPACE]});
        if (n == 1) script.key(id, SDLK_ESCAPE, true);
    });
    EXPECT_EQ(frames, 1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], (std::vector<int>{1, 0, 1}));
}

TEST_F(MainWindow, NoFrameAfterTheQuitButTheQueueBeforeItIsHandled) {
    // Escape arrives together with other input: all of it is dispatched, and
    // the loop ends without drawing.
    script.key(id, SDLK_ESCAPE, true);
    script.key(id, SDLK_c, true);
    script.key(id, SDLK_ESCAPE, false);
    // The Escape press posts the quit, yet C's press and Escape's release queued after it are
    // still dispatched before the loop stops, so C reads 1 and Escape 0.
    int frames = loop([](int) {});
    EXPECT_EQ(frames, 0);
    EXPECT_EQ(mainWindow.keys['C'], 1);
    EXPECT_EQ(mainWindow.keys[VK_ESCAPE], 0);

    // Escape pressed during a frame: that frame was the last.
    int frames2 = loop([&](int n) {
        if (n == 3) {
            script.key(id, SDLK_ESCAPE, true);
            script.key(id, SDLK_d, true);
        }
    });
    EXPECT_EQ(frames2, 3);
    EXPECT_EQ(mainWindow.keys['D'], 1);
}

TEST_F(MainWindow, KeyFlagsFollowDownRepeatAndUp) {
    std::vector<int> flags;
    // Each frame records the W flag before scripting its own input, so entry n shows the effect of
    // frame n-1's event: 0 untouched, 1 after the press, 0 after the manual clear, 1 after the
    // repeat, 0 after the release.
    int frames = loop([&](int n) {
        flags.push_back(mainWindow.keys['W']);
        switch (n) {
        case 1:
            script.key(id, SDLK_w, true);
            break;
        case 2:
            mainWindow.keys['W'] = 0;  // a reader acts on the press and clears it
            break;
        case 3:
            script.key(id, SDLK_w, true, true);  // auto-repeat sets it again
            break;
        case 4:
            script.key(id, SDLK_w, false);
            break;
        case 5:
            script.key(id, SDLK_ESCAPE, true);
            break;
        }
    });
    EXPECT_EQ(frames, 5);
    EXPECT_EQ(flags, (std::vector<int>{0, 1, 0, 1, 0}));
}

TEST_F(MainWindow, SystemKeysLeaveTheFlagsAndAltF4Closes) {
    // A left Alt press, Alt+A and F10 arrive as system keys and leave every flag at 0. Alt+F4 in
    // frame 2 ends the loop after that frame without setting F4.
    script.key(id, SDLK_LALT, true, false, KMOD_LALT);
    script.key(id, SDLK_a, true, false, KMOD_LALT);
    script.key(id, SDLK_F10, true);
    int frames = loop([&](int n) {
        if (n == 2) script.key(id, SDLK_F4, true, false, KMOD_LALT);
    });
    EXPECT_EQ(frames, 2);
    EXPECT_EQ(mainWindow.keys[VK_MENU], 0);
    EXPECT_EQ(mainWindow.keys['A'], 0);
    EXPECT_EQ(mainWindow.keys[VK_F10], 0);
    EXPECT_EQ(mainWindow.keys[VK_F4], 0);
    // AltGr (Ctrl+Alt) gives ordinary keys.
    script.key(id, SDLK_e, true, false, KMOD_LCTRL | KMOD_RALT);
    script.key(id, SDLK_ESCAPE, true);
    // Escape is queued together with the AltGr E, so this loop runs no frame; it only dispatches
    // both events.
    loop([](int) {});
    EXPECT_EQ(mainWindow.keys['E'], 1);
    // Closing does not destroy the window.
    EXPECT_NE(sdlWindowOf(mainWindow.hwnd), nullptr);
}

TEST_F(MainWindow, CloseButtonAndEndRequestsEndTheLoop) {
    // A window close event ends the loop before any frame, and an SDL quit added in frame 2 ends
    // it after two frames; neither destroys the SDL window.
    script.windowEvent(id, SDL_WINDOWEVENT_CLOSE);
    EXPECT_EQ(loop([](int) {}), 0);
    EXPECT_NE(sdlWindowOf(mainWindow.hwnd), nullptr);

    int frames = loop([&](int n) {
        if (n == 2) script.quit();
    });
    EXPECT_EQ(frames, 2);
    EXPECT_NE(sdlWindowOf(mainWindow.hwnd), nullptr);
}

TEST_F(MainWindow, SizeMessagesIncludingMinimised) {
    const int w0 = mainWindow.width, h0 = mainWindow.height;
    // Trace: minimising before frame 1 stores 0x0, so frame 1 records (0,0). The restore in frame
    // 1 brings back the SDL client size for frame 2, and the resize in frame 2 gives (320,200) in
    // frame 3. Frame 3 sets width to 1 and repeats the same size; as no WM_SIZE follows, frame 4
    // sees (1,200). Frame 4 restores the starting size and presses Escape, so exactly four frames
    // run.
    script.windowEvent(id, SDL_WINDOWEVENT_MINIMIZED);
    std::vector<std::pair<int, int>> sizes;
    loop([&](int n) {
        sizes.emplace_back(mainWindow.width, mainWindow.height);
        if (n == 1) script.windowEvent(id, SDL_WINDOWEVENT_RESTORED);
        if (n == 2) script.windowEvent(id, SDL_WINDOWEVENT_SIZE_CHANGED, 320, 200);
        if (n == 3) {
            // The same size again is no change: no WM_SIZE.
            mainWindow.width = 1;
            script.windowEvent(id, SDL_WINDOWEVENT_SIZE_CHANGED, 320, 200);
        }
        if (n == 4) {
            script.windowEvent(id, SDL_WINDOWEVENT_SIZE_CHANGED, w0, h0);
            script.key(id, SDLK_ESCAPE, true);
        }
    });
    ASSERT_EQ(sizes.size(), 4u);
    EXPECT_EQ(sizes[0], std::make_pair(0, 0));
    int cw = 0, ch = 0;
    SDL_GetWindowSize(sdlWindowOf(mainWindow.hwnd), &cw, &ch);
    EXPECT_EQ(sizes[1], std::make_pair(cw, ch));
    EXPECT_EQ(sizes[2], std::make_pair(320, 200));
    EXPECT_EQ(sizes[3], std::make_pair(1, 200));
    EXPECT_EQ(mainWindow.width, w0);
    EXPECT_EQ(mainWindow.height, h0);
}

TEST_F(MainWindow, WindowProcedureTable) {
    // windowProc is called directly here, bypassing the queue; a key press must post nothing, as
    // the empty PeekMessage after it checks.
    HWND h = mainWindow.hwnd;
    MSG m;
    EXPECT_EQ(windowProc(h, WM_KEYDOWN, 'K', 0), 0);
    EXPECT_EQ(mainWindow.keys['K'], 1);
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(windowProc(h, WM_KEYUP, 'K', 0), 0);
    EXPECT_EQ(mainWindow.keys['K'], 0);
    // Codes beyond the table are ignored.
    EXPECT_EQ(windowProc(h, WM_KEYDOWN, 300, 0), 0);
    // A system key press for K leaves the flag as the key-up above cleared it.
    EXPECT_EQ(windowProc(h, WM_SYSKEYDOWN, 'K', 0), 0);
    EXPECT_EQ(mainWindow.keys['K'], 0);

    // An Escape press, WM_CLOSE and WM_DESTROY each post one WM_QUIT. The second PeekMessage
    // checks that nothing else follows, which also leaves the queue empty for the next case.
    for (UINT quitting : {static_cast<UINT>(WM_KEYDOWN), static_cast<UINT>(WM_CLOSE), static_cast<UINT>(WM_DESTROY)}) {
        EXPECT_EQ(windowProc(h, quitting, VK_ESCAPE, 0), 0);
        ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) << quitting;
        EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
        EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    }
    EXPECT_NE(sdlWindowOf(h), nullptr);

    const int w0 = mainWindow.width, h0 = mainWindow.height;
    // MAKELPARAM packs the width into the low word and the height into the high word. Minimising
    // reports 0x0, and the restore writes the saved size back.
    EXPECT_EQ(windowProc(h, WM_SIZE, SIZE_MINIMIZED, MAKELPARAM(0, 0)), 0);
    EXPECT_EQ(mainWindow.width, 0);
    EXPECT_EQ(mainWindow.height, 0);
    windowProc(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(static_cast<WORD>(w0), static_cast<WORD>(h0)));
    EXPECT_EQ(mainWindow.width, w0);
    EXPECT_EQ(mainWindow.height, h0);
}

TEST_F(MainWindow, QuitComesAfterTheMessagesQueuedBeforeIt) {
    // Win32 hands out WM_QUIT only once no other message is waiting, so the quit posted between E
    // and F is retrieved last.
    PostMessage(mainWindow.hwnd, WM_KEYDOWN, 'E', 0);
    PostQuitMessage(0);
    PostMessage(mainWindow.hwnd, WM_KEYDOWN, 'F', 0);
    std::vector<UINT> order;
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) order.push_back(m.message);
    EXPECT_EQ(order, (std::vector<UINT>{WM_KEYDOWN, WM_KEYDOWN, WM_QUIT}));
}

TEST_F(MainWindow, CreateContextOnTheWindow) {
    // With this vendor name, createContext is expected to set vendor to GPU_INTEL and lower a
    // texture setting of 1024 to 256.
    openGL.vendor_name = "Intel";
    openGL.vsync = true;  // refused by some drivers; never fatal
    mainWindow.texture = 1024;
    // colorBits is narrowed to unsigned char for the call; the default of 32 fits.
    openGL.createContext(mainWindow.hdc, static_cast<unsigned char>(mainWindow.colorBits));
    ASSERT_NE(wglGetCurrentContext(), nullptr);
    EXPECT_EQ(openGL.vendor, GPU_INTEL);
    EXPECT_EQ(mainWindow.texture, 256);

    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    ASSERT_NE(version, nullptr);
    // A compatibility profile is required, so the version string must name it.
    EXPECT_NE(std::strstr(version, "Compatibility"), nullptr) << version;
    EXPECT_TRUE(glLoaderReady());
    EXPECT_TRUE(glLoaderHasVersion(1, 2));
    EXPECT_TRUE(glLoaderHasExtension("GL_EXT_framebuffer_object"));
    GLint depth = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    EXPECT_GE(depth, 24);

    // The context draws into the window's back buffer.
    glViewport(0, 0, mainWindow.width, mainWindow.height);
    // Clearing to red and reading the centre pixel of the back buffer must yield 255 red and 0
    // green.
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char px[4] = {};
    glReadBuffer(GL_BACK);
    glReadPixels(mainWindow.width / 2, mainWindow.height / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    EXPECT_EQ(px[0], 255);
    EXPECT_EQ(px[1], 0);
    // SwapBuffers returns 1 on success, and none of the calls above may leave a GL error.
    EXPECT_EQ(SwapBuffers(mainWindow.hdc), 1);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // The loading screen's swaps run free; the show's frames keep vsync.
    auto& intervals = windowLayer().swapIntervals;
    // swapIntervals holds, per context, the interval last set: 0 before applyVsync, 1 while vsync
    // is on, and 0 again once it is turned off.
    EXPECT_EQ(intervals[wglGetCurrentContext()].frames, 0);
    openGL.applyVsync();
    EXPECT_EQ(intervals[wglGetCurrentContext()].frames, 1);
    openGL.vsync = false;
    openGL.applyVsync();
    EXPECT_EQ(intervals[wglGetCurrentContext()].frames, 0);

    // A pending GL error asks, then fails the assertion.
    checkGLError("", __FILE__, __LINE__);
    // This glEnable leaves an error pending for the next check, while the check just above ran
    // with none pending and returned.
    glEnable(0xFFFF);
    // EXPECT_DEATH runs the check in a child process and matches its output, which must give the
    // base of the Windows-style path followed by the line.
    EXPECT_DEATH(checkGLError("", "C:\\src\\unit.cpp", 42), "unit.cpp:42");
    // The child's exit leaves the error pending in this process, so it is read off here.
    while (glGetError() != GL_NO_ERROR) {
    }
}

}  // namespace
