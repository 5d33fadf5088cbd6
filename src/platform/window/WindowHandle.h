#pragma once
// What a window handle of the window layer holds.
#include <chrono>
#include <string>

#include "platform/window/Win32.h"

// The GL attributes a window's surface was made for.
struct SurfaceFormat {
    int red = 8, green = 8, blue = 8, alpha = 8;
    int depth = 24, stencil = 0;
    bool doubleBuffer = true;
    bool operator==(const SurfaceFormat& o) const {
        return red == o.red && green == o.green && blue == o.blue && alpha == o.alpha && depth == o.depth &&
               stencil == o.stencil && doubleBuffer == o.doubleBuffer;
    }
    bool operator!=(const SurfaceFormat& o) const { return !(*this == o); }
};

struct WindowHandle {
    SDL_Window* sdl = nullptr;
    WNDPROC proc = nullptr;
    std::string className;
    DWORD style = 0;
    DWORD exStyle = 0;
    bool fullscreen = false;
    bool visible = false;
    bool minimized = false;
    // The client size last reported through WM_SIZE (-1: none yet).
    int reportedWidth = -1, reportedHeight = -1;
    SurfaceFormat surface;
    int pixelFormat = 0;
    // Paced swaps: the rate asked for (0: the display's) and the next tick.
    int refreshRate = 0;
    std::chrono::steady_clock::time_point nextSwap{};
    // Whether a swap of the window with that context presents anything, or
    // only a flush makes its drawing reach the driver.
    void* swapCheckedFor = nullptr;
    bool flushOnSwap = false;
};
