#pragma once
// The application window: its settings, creation (optionally in a full-screen
// display mode), the key-down flags and the main loop.
#include <functional>
#include <string>

#include "core/qXmlNode.h"
#include "platform/window/Win32.h"

class qWindow : public qXmlNode {
public:
    explicit qWindow(qXmlNode* parent);
    ~qWindow() override;

    void readParameters() override;
    // Shows the start-up dialog when `dialog` is set; false when it was cancelled.
    bool runSetupDialog(HINSTANCE instance);
    void create(int show);
    // Returns once the quit message has been taken from the queue.
    void run();
    // One frame of the main loop: clock, keys, demo time, drawing, swap.
    void frame();

    HWND hwnd = nullptr;
    HDC hdc = nullptr;
    std::string title = "SoLaNiR";
    int width = 640;
    int height = 480;
    int colorBits = 32;
    int hz = 60;
    bool fullscreen = false;
    bool dialog = false;
    bool resize = false;
    unsigned char keys[256] = {};
    int texture = 256;
    int multisample = 0;
    MSG msg{};

    // Diagnostic switches read by run() from the environment, for the
    // end-to-end and benchmark runs: MORVANE_GL_CHECK=1 ends the program with
    // a message when a frame leaves GL changed (glFrameState.h);
    // MORVANE_FRAMES=N quits after N frames. (MORVANE_FRAME_STEP is the
    // music clock's, qMusic.h.)
    bool checkGLState = false;
    long frameLimit = 0;
    long framesDrawn = 0;
};

LRESULT windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Handles every waiting message, then runs `frame` whenever none is waiting;
// returns when WM_QUIT is taken, without another frame.
void runMessageLoop(MSG& msg, const std::function<void()>& frame);

// The demo time of a frame from the clock and the demo's window.
struct DemoTime {
    float time;        // the frame's time, also the clock afterwards
    bool seekToStart;  // the stream must go back to the demo's start
};
DemoTime demoTime(float clock, float start, float end, bool repeat, bool stream);
// Whether the show ends after the frame drawn at `time`.
bool demoEnded(float time, float end, bool repeat);

// Outer top-left corner of a window of the given client size on the screen.
POINT windowPosition(int screenWidth, int screenHeight, int width, int height);
