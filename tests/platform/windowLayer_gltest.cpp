// The window layer's classes, windows, display modes, pixel formats and
// extension loader, on SDL's offscreen driver.
#include <gtest/gtest.h>

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/window/GLLoader.h"
#include "platform/window/Win32.h"
#include "support/ScriptedEvents.h"

namespace {

// Each message the recording procedure sees, with its lParam, in arrival order; `SetUp` empties it
// before every test.
std::vector<std::pair<UINT, LPARAM>> received;

// Records the message and posts a quit on `WM_DESTROY`, then leaves the rest to `DefWindowProc`,
// so closing a window really destroys it.
LRESULT recordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    received.emplace_back(message, lParam);
    if (message == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProc(window, message, wParam, lParam);
}

const char* const kClass = "LAYER_TEST_CLASS";

class Win32Layer : public ::testing::Test {
protected:
    // Picks SDL's offscreen driver when there is no X display, without overriding a driver already
    // set (the 0 argument). The class is registered once for the whole suite, which is why
    // `ClassRegistration` sees a second registration fail.
    static void SetUpTestSuite() {
        if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
        WNDCLASSEX wc{};
        wc.cbSize = sizeof(WNDCLASSEX);
        wc.style = CS_OWNDC;
        wc.lpfnWndProc = recordingProc;
        wc.lpszClassName = kClass;
        RegisterClassEx(&wc);
    }
    // Drains the queue so messages left by an earlier test, such as the quit posted on
    // destruction, are not read by this one.
    void SetUp() override {
        received.clear();
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    // Every test window sits at (10, 20) and is 200 by 100 unless told otherwise.
    HWND make(DWORD style, int w = 200, int h = 100) {
        return CreateWindowEx(0, kClass, "layer test", style, 10, 20, w, h, nullptr, nullptr,
                              GetModuleHandle(nullptr), nullptr);
    }
    testsupport::ScriptedEvents script;
};

TEST_F(Win32Layer, ClassRegistration) {
    WNDCLASSEX wc{};
    wc.cbSize = sizeof(WNDCLASSEX);
    wc.lpfnWndProc = recordingProc;
    wc.lpszClassName = kClass;
    EXPECT_EQ(RegisterClassEx(&wc), 0);
    EXPECT_EQ(GetLastError(), 1410u);  // already exists
    wc.lpszClassName = "OTHER_CLASS";
    // The name is new this time, so the failure comes from the `cbSize` value alone.
    wc.cbSize = 48;
    EXPECT_EQ(RegisterClassEx(&wc), 0);
    // An unknown class gives no window and error 1407.
    EXPECT_EQ(CreateWindowEx(0, "NO_SUCH_CLASS", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), 1407u);
}

// Creation sends `WM_CREATE`, then `WM_SIZE` carrying the width in the low word and the height in
// the high word of lParam. The window stays hidden until shown, and `WS_THICKFRAME` makes it
// resizable.
TEST_F(Win32Layer, CreationSendsCreateAndSizeThenShowActivates) {
    HWND w = make(WS_CAPTION | WS_SYSMENU | WS_THICKFRAME);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].first, static_cast<UINT>(WM_CREATE));
    EXPECT_EQ(received[1].first, static_cast<UINT>(WM_SIZE));
    EXPECT_EQ(LOWORD(received[1].second), 200);
    EXPECT_EQ(HIWORD(received[1].second), 100);
    SDL_Window* sdl = sdlWindowOf(w);
    EXPECT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_HIDDEN);
    EXPECT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_RESIZABLE);
    ShowWindow(w, SW_SHOW);
    EXPECT_FALSE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_HIDDEN);
    EXPECT_EQ(received.size(), 2u);  // same size: no second WM_SIZE

    // Closing through the default procedure destroys the window.
    received.clear();
    // `WM_CLOSE` reaches `DefWindowProc`, which destroys the window: `WM_DESTROY` arrives last,
    // and the handle then maps to no SDL window.
    EXPECT_EQ(SendMessage(w, WM_CLOSE, 0, 0), 0);
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received.back().first, static_cast<UINT>(WM_DESTROY));
    EXPECT_EQ(sdlWindowOf(w), nullptr);
    MSG m{};
    m.hwnd = w;
    m.message = WM_KEYDOWN;
    EXPECT_EQ(DispatchMessage(&m), 0);  // a stale handle is only invalid
    // The quit posted by `recordingProc` on destruction waits in the queue.
    EXPECT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
}

// SDL key events scripted for the window come out as Win32 key messages, in order, with the lParam
// bits set as Win32 sets them.
TEST_F(Win32Layer, KeyMessagesCarryWin32Bits) {
    HWND w = make(WS_POPUP);
    ASSERT_NE(w, nullptr);
    ShowWindow(w, SW_SHOW);
    Uint32 id = SDL_GetWindowID(sdlWindowOf(w));
    script.key(id, SDLK_q, true);
    script.key(id, SDLK_q, true, true);
    script.key(id, SDLK_q, false);
    script.key(id, SDLK_F4, true, false, KMOD_RALT);
    script.key(0, SDLK_x, true);  // no focus window: the active window
    script.key(id, SDLK_VOLUMEUP, true);  // no virtual key: no message
    struct Expect {
        HWND hwnd;
        UINT message;
        WPARAM key;
        bool repeatBit, upBit, altBit;
    } expected[] = {
        {w, WM_KEYDOWN, 'Q', false, false, false},
        {w, WM_KEYDOWN, 'Q', true, false, false},
        {w, WM_KEYUP, 'Q', true, true, false},
        {w, WM_SYSKEYDOWN, VK_F4, false, false, true},
        {w, WM_KEYDOWN, 'X', false, false, false},
    };
    MSG m;
    for (const Expect& e : expected) {
        ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(m.hwnd, e.hwnd);
        EXPECT_EQ(m.message, e.message);
        EXPECT_EQ(m.wParam, e.key);
        // Win32 key lParam: the low 16 bits are the repeat count (1 here), bit 29 is set when Alt
        // is held, bit 30 when the key was already down, and bit 31 on release; a key-up therefore
        // has both 30 and 31 set.
        uintptr_t bits = static_cast<uintptr_t>(m.lParam);
        EXPECT_EQ((bits & 0xFFFF), 1u);
        EXPECT_EQ(((bits >> 30) & 1) != 0, e.repeatBit) << e.key;
        EXPECT_EQ(((bits >> 31) & 1) != 0, e.upBit) << e.key;
        EXPECT_EQ(((bits >> 29) & 1) != 0, e.altBit) << e.key;
    }
    // Six events gave five messages: the volume key made none.
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    DestroyWindow(w);
}

// `PM_NOREMOVE` leaves the message queued. A range filter finds `WM_CLOSE` although it was posted
// second, and a window filter finds the key message, leaving the queue empty.
TEST_F(Win32Layer, PeekWithoutRemovingAndFilters) {
    HWND w = make(WS_POPUP);
    ASSERT_NE(w, nullptr);
    PostMessage(w, WM_KEYDOWN, 'A', 0);
    PostMessage(nullptr, WM_CLOSE, 0, 0);
    MSG m;
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));
    ASSERT_TRUE(PeekMessage(&m, nullptr, WM_CLOSE, WM_CLOSE, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_CLOSE));
    ASSERT_TRUE(PeekMessage(&m, w, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.wParam, static_cast<WPARAM>('A'));
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    DestroyWindow(w);
    // Destroying the window posts a quit through `recordingProc`; draining it keeps it out of
    // later tests.
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
}

// The current mode matches the screen metrics; index 0 is a listed mode, and index 100000 lies
// past the list, so it returns false.
TEST_F(Win32Layer, DisplayModesAndScreenMetrics) {
    DEVMODE current{};
    ASSERT_TRUE(EnumDisplaySettings(nullptr, ENUM_CURRENT_SETTINGS, &current));
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), static_cast<int>(current.dmPelsWidth));
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), static_cast<int>(current.dmPelsHeight));
    DEVMODE first{};
    EXPECT_TRUE(EnumDisplaySettings(nullptr, 0, &first));
    EXPECT_FALSE(EnumDisplaySettings(nullptr, 100000, &first));

    DEVMODE odd{};
    odd.dmSize = sizeof(DEVMODE);
    odd.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
    odd.dmPelsWidth = 123;
    odd.dmPelsHeight = 45;
    // A 123 by 45 mode is not among those offered, so switching to it is refused.
    EXPECT_EQ(ChangeDisplaySettings(&odd, CDS_FULLSCREEN), DISP_CHANGE_BADMODE);

    // `CDS_TEST` only checks the mode; `CDS_FULLSCREEN` switches to it, and the screen width
    // follows.
    DEVMODE same = first;
    EXPECT_EQ(ChangeDisplaySettings(&same, CDS_TEST), DISP_CHANGE_SUCCESSFUL);
    ASSERT_EQ(ChangeDisplaySettings(&same, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), static_cast<int>(first.dmPelsWidth));
    // A popup the size of the switched mode goes full screen in SDL when shown, while a window
    // with a caption stays windowed.
    HWND popup = make(WS_POPUP, static_cast<int>(first.dmPelsWidth), static_cast<int>(first.dmPelsHeight));
    ASSERT_NE(popup, nullptr);
    ShowWindow(popup, SW_SHOW);
    EXPECT_TRUE(SDL_GetWindowFlags(sdlWindowOf(popup)) & SDL_WINDOW_FULLSCREEN);
    HWND framed = make(WS_CAPTION);
    EXPECT_FALSE(SDL_GetWindowFlags(sdlWindowOf(framed)) & SDL_WINDOW_FULLSCREEN);
    // A null mode goes back to the desktop mode, and the popup leaves full screen.
    EXPECT_EQ(ChangeDisplaySettings(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
    EXPECT_FALSE(SDL_GetWindowFlags(sdlWindowOf(popup)) & SDL_WINDOW_FULLSCREEN);
    DestroyWindow(popup);
    DestroyWindow(framed);
}

TEST_F(Win32Layer, PixelFormatContextAndLoader) {
    // Without a current context the loader stays uninitialised.
    wglMakeCurrent(nullptr, nullptr);
    // An earlier test in the same process may already have readied the loader, which keeps its
    // flags with no context, so these checks run only when it is still uninitialised.
    if (!glLoaderReady()) {
        EXPECT_FALSE(glLoaderHasExtension("GL_EXT_framebuffer_object"));
        EXPECT_FALSE(glLoaderReady());
    }

    HWND w = make(WS_CAPTION);
    ASSERT_NE(w, nullptr);
    ShowWindow(w, SW_SHOW);
    HDC dc = GetDC(w);
    // Asks for a double-buffered window surface with 32 colour, 16 depth and 8 stencil bits.
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.cColorBits = 32;
    pfd.cDepthBits = 16;
    pfd.cStencilBits = 8;
    int format = ChoosePixelFormat(dc, &pfd);
    ASSERT_GT(format, 0);
    // The same request picks the same format again.
    EXPECT_EQ(ChoosePixelFormat(dc, &pfd), format);
    // The window is made again for this surface; its handle, title and size stay.
    ASSERT_TRUE(SetPixelFormat(dc, format, &pfd));
    EXPECT_STREQ(SDL_GetWindowTitle(sdlWindowOf(w)), "layer test");
    PIXELFORMATDESCRIPTOR other = pfd;
    other.cDepthBits = 24;
    // Once a format is set, one chosen for 24 depth bits is refused, while setting the same format
    // again is accepted.
    EXPECT_FALSE(SetPixelFormat(dc, ChoosePixelFormat(dc, &other), &other));
    EXPECT_TRUE(SetPixelFormat(dc, format, &pfd));

    HGLRC context = wglCreateContext(dc);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(wglGetCurrentContext(), nullptr);  // creating does not bind
    ASSERT_TRUE(wglMakeCurrent(dc, context));
    EXPECT_EQ(wglGetCurrentContext(), context);
    GLint stencil = 0;
    // The stencil depth is read back through GL with the context current and must be the 8 bits
    // asked for.
    glGetIntegerv(GL_STENCIL_BITS, &stencil);
    EXPECT_EQ(stencil, 8);

    // The loader initialises only with a context current, and it must report `glLoaderVersion` of
    // at least 21.
    EXPECT_TRUE(glLoaderInit());
    EXPECT_GE(glLoaderVersion(), 21);
    EXPECT_TRUE(glLoaderHasExtension("GL_EXT_framebuffer_object"));
    EXPECT_FALSE(glLoaderHasExtension("GL_NO_such_extension"));
    wglSwapIntervalEXT(1);  // best effort

    // The flags found then are kept without a context.
    ASSERT_TRUE(wglMakeCurrent(nullptr, nullptr));
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    EXPECT_TRUE(glLoaderHasExtension("GL_EXT_framebuffer_object"));
    EXPECT_TRUE(glLoaderHasVersion(1, 2));
    // The context is deleted only after it is no longer current.
    EXPECT_TRUE(wglDeleteContext(context));
    DestroyWindow(w);
}

}  // namespace
