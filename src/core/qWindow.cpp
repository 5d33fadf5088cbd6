/*
 * Creates the show's window and runs its frame loop. readParameters fills the size, rate and mode
 * flags. create registers the class, switches the display mode when fullscreen is asked for, and
 * opens a centred window. run reads the test switches and hands frame to the message loop, which
 * calls it whenever no message is waiting. Each frame advances the music clock, maps it into the
 * show's time window with demoTime, draws, swaps and decides whether to quit. windowProc writes
 * the global mainWindow's size and key table and the camera.
 */
#include "core/qWindow.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "core/globals.h"
#include "core/glFrameState.h"
#include "core/messages.h"
#include "platform/msgbox/MessageBox.h"

namespace {
const char* const kWindowClass = "MORVANE_WINDOWS_CLASS";
}  // namespace

qWindow::qWindow(qXmlNode* parent) : qXmlNode("window", parent) {}

qWindow::~qWindow() = default;

void qWindow::readParameters() {
    getString(attributes, "title", title);
    getInt(attributes, "width", width);
    getInt(attributes, "height", height);
    getInt(attributes, "colorBits", colorBits);
    getInt(attributes, "hz", hz);
    getBool(attributes, "fullscreen", fullscreen);
    getBool(attributes, "dialog", dialog);
    getBool(attributes, "resize", resize);
    getInt(attributes, "texture", texture);
    getInt(attributes, "multisample", multisample);
}


void qWindow::create(int show) {
    HINSTANCE instance = GetModuleHandle(nullptr);
    WNDCLASSEX wc{};
    wc.cbSize = sizeof(WNDCLASSEX);
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
    wc.lpfnWndProc = windowProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = GetStockObject(BLACK_BRUSH);
    wc.lpszClassName = kWindowClass;
    wc.hIconSm = LoadIcon(nullptr, IDI_APPLICATION);
    // Failing registration is fatal, and Win32 refuses to register the same class twice, so create
    // is run once.
    if (!RegisterClassEx(&wc)) fatalError("RegisterClassEx Error : %lu", static_cast<unsigned long>(GetLastError()));

    // This is the client size asked for; AdjustWindowRectEx below grows it to the outer size of
    // the chosen style.
    RECT rect{0, 0, width, height};
    DWORD style = 0;
    DWORD exStyle = 0;
    if (fullscreen) {
        DEVMODE mode{};
        mode.dmSize = sizeof(DEVMODE);
        mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
        mode.dmBitsPerPel = static_cast<DWORD>(colorBits);
        mode.dmPelsWidth = static_cast<DWORD>(width);
        mode.dmPelsHeight = static_cast<DWORD>(height);
        mode.dmDisplayFrequency = static_cast<DWORD>(hz);
        // If the mode cannot be set, the user can fall back to a window, which clears fullscreen
        // so the windowed style below applies, or quit with exit code -1.
        if (ChangeDisplaySettings(&mode, CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL) {
            style = WS_POPUP;
            exStyle = WS_EX_APPWINDOW;
            // The cursor is hidden only when the fullscreen mode was actually set.
            ShowCursor(0);
        } else if (MessageBox(nullptr, "ChangeDisplaySettings Error!\nDo you want to use window mode?", title.c_str(),
                              MB_YESNO | MB_ICONEXCLAMATION) == IDYES) {
            fullscreen = false;
        } else {
            std::exit(-1);
        }
    }
    if (!fullscreen) {
        style = WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU;
        if (resize) style |= WS_THICKFRAME | WS_MAXIMIZEBOX;
        exStyle = WS_EX_APPWINDOW | WS_EX_WINDOWEDGE;
    }
    AdjustWindowRectEx(&rect, style, 0, exStyle);
    // Centres the client size, not the adjusted outer size: on a 1920 x 1080 screen an 800 x 600
    // window goes to (560, 240).
    POINT position = windowPosition(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), width, height);

    hwnd = CreateWindowEx(0, kWindowClass, title.c_str(), style, static_cast<int>(position.x),
                          static_cast<int>(position.y), rect.right - rect.left, rect.bottom - rect.top, nullptr,
                          nullptr, instance, nullptr);
    if (!hwnd) fatalError("CreateWindowEx Error : %lu", static_cast<unsigned long>(GetLastError()));
    // Vertical sync that the driver refuses is kept by the window layer at this rate.
    setRefreshRate(hwnd, hz);
    // CS_OWNDC gives the window a device context of its own, so the hdc kept here stays usable for
    // the window's lifetime.
    hdc = GetDC(hwnd);
    ShowWindow(hwnd, show);
    UpdateWindow(hwnd);
}

void qWindow::run() {
    const char* check = std::getenv("MORVANE_GL_CHECK");
    // Only the exact text "1" turns the GL state check on.
    checkGLState = check && std::string(check) == "1";
    const char* frames = std::getenv("MORVANE_FRAMES");
    // "300" quits after 300 frames; a missing or non-numeric value gives 0, which means no limit.
    frameLimit = frames ? std::strtol(frames, nullptr, 10) : 0;
    // One last loading step before the show. Vsync is applied only afterwards, so the loading
    // swaps did not wait for the display.
    progressScreen.step("START DEMO");
    openGL.applyVsync();
    runMessageLoop(msg, [this] { frame(); });
}

void qWindow::frame() {
    music.updateTime();
    music.handleKeys();
    // With repeat and music, a clock at or past the end sends the track back to start. music.time
    // then takes the show's time, so endFrame and the end test see that time.
    DemoTime t = demoTime(music.time, demo.start, demo.end, demo.repeat, music.stream != 0);
    if (t.seekToStart) music.seek(demo.start);
    music.time = t.time;
    // The state is captured only when the check is on; a frame that leaves GL state changed is
    // fatal and names the frame's time.
    const GLFrameState before = checkGLState ? GLFrameState::capture() : GLFrameState{};
    demo.update(t.time);
    if (checkGLState) {
        std::string changes = glFrameChanges(before);
        if (!changes.empty())
            fatalError("GL STATE CHANGED BY THE FRAME AT %.3f: %s", static_cast<double>(t.time), changes.c_str());
    }
    SwapBuffers(hdc);
    // Called after the swap, so the stepped clock advances once per shown frame.
    music.endFrame();
    ++framesDrawn;
    // Quits when a show without repeat passes its end, or when the frame limit is reached.
    if (demoEnded(music.time, demo.end, demo.repeat) || (frameLimit > 0 && framesDrawn >= frameLimit))
        PostQuitMessage(0);
}

LRESULT windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SIZE:
        // For WM_SIZE, the low and high words of lParam are the new client width and height.
        mainWindow.width = LOWORD(lParam);
        mainWindow.height = HIWORD(lParam);
        camera.resize(mainWindow.width, mainWindow.height);
        camera.apply();
        return 0;
    case WM_KEYDOWN:
        // Only codes below 256 fit the key table; others are ignored.
        if (wParam < 256) mainWindow.keys[wParam] = 1;
        if (wParam == static_cast<WPARAM>(VK_ESCAPE)) PostQuitMessage(0);
        return 0;
    case WM_KEYUP:
        if (wParam < 256) mainWindow.keys[wParam] = 0;
        // Unlike key-down, key-up still goes on to the default procedure.
        return DefWindowProc(window, message, wParam, lParam);
    case WM_CLOSE:
        PostQuitMessage(0);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProc(window, message, wParam, lParam);
    }
}

// Every waiting message is handled before the next frame, and frame runs only on an empty queue.
// WM_QUIT returns without being dispatched.
void runMessageLoop(MSG& msg, const std::function<void()>& frame) {
    for (;;) {
        if (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) return;
            TranslateMessage(&msg);
            DispatchMessage(&msg);
            continue;
        }
        frame();
    }
}

DemoTime demoTime(float clock, float start, float end, bool repeat, bool stream) {
    // Without repeat the clock is an offset from start: start 10 with clock 3 gives 13.
    if (!repeat) return {start + clock, false};
    // With music the clock is used as it is; at or past the end, the caller is asked to seek back
    // to start.
    if (stream) return {clock, clock >= end};
    float length = end - start;
    // An empty window has nothing to fold into: the show stands at its start.
    if (length == 0.0f) return {start, false};
    // Folds the clock into the window. Start 10, end 20 and clock 25 give q 2.5 and frac 0.5, so
    // 15. Clock -2 gives q -0.2, floor -1 and frac 0.8, so 18.
    double q = static_cast<double>(clock / length);
    float frac = static_cast<float>(q - std::floor(q));
    return {start + length * frac, false};
}

// A repeating show never ends by time.
bool demoEnded(float time, float end, bool repeat) { return !repeat && time >= end; }

POINT windowPosition(int screenWidth, int screenHeight, int width, int height) {
    // Integer division; a window larger than the screen gets a negative position.
    return POINT{(screenWidth - width) / 2, (screenHeight - height) / 2};
}
