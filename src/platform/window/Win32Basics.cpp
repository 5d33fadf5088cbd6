// Time, keyboard and cursor state, and the buffer swap.
#include <SDL.h>
#include <epoxy/gl.h>
#include <time.h>

#include <cstring>
#include <thread>

#include "platform/window/ActiveWindow.h"
#include "platform/window/Win32.h"
#include "platform/window/WindowHandle.h"
#include "platform/window/WindowLayer.h"

namespace {
uint64_t monotonicNanoseconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000000ull + uint64_t(ts.tv_nsec);
}
}  // namespace

DWORD GetTickCount() { return static_cast<DWORD>(monotonicNanoseconds() / 1000000ull); }

void Sleep(DWORD milliseconds) {
    timespec ts{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0) {
    }
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* counter) {
    if (!counter) return 0;
    counter->QuadPart = static_cast<LONGLONG>(monotonicNanoseconds());
    return 1;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    if (!frequency) return 0;
    frequency->QuadPart = 1000000000LL;
    return 1;
}

SDL_Window* sdlWindowOf(HWND window) { return window ? window->sdl : nullptr; }

namespace {

// A single-buffered surface, or one of a driver without a display, presents
// nothing on a swap and does not flush: the driver would queue every frame.
bool needsFlush(WindowHandle* w, void* context) {
    if (w->swapCheckedFor != context) {
        GLboolean doubleBuffered = GL_TRUE;
        glGetBooleanv(GL_DOUBLEBUFFER, &doubleBuffered);
        const char* driver = SDL_GetCurrentVideoDriver();
        w->flushOnSwap = !doubleBuffered || (driver && std::strcmp(driver, "offscreen") == 0);
        w->swapCheckedFor = context;
    }
    return w->flushOnSwap;
}

int refreshRateOf(WindowHandle* w) {
    if (w->refreshRate > 0) return w->refreshRate;
    SDL_DisplayMode mode{};
    int found = w->fullscreen ? SDL_GetWindowDisplayMode(w->sdl, &mode)
                              : SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(w->sdl), &mode);
    return found == 0 && mode.refresh_rate > 0 ? mode.refresh_rate : 60;
}

// Waits for the next tick of `interval` refresh periods; a swap that missed
// its tick starts the ticks again from now rather than catching up.
void pace(WindowHandle* w, int interval) {
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
        static_cast<double>(interval) / static_cast<double>(refreshRateOf(w))));
    Clock::time_point now = Clock::now();
    if (now < w->nextSwap) {
        std::this_thread::sleep_until(w->nextSwap);
        now = w->nextSwap;
    }
    w->nextSwap += period;
    if (w->nextSwap <= now) w->nextSwap = now + period;
}

}  // namespace

BOOL SwapBuffers(HDC dc) {
    WindowHandle* w = liveWindow(dc);
    if (!w) return 0;
    SDL_GLContext context = SDL_GL_GetCurrentContext();
    if (context && SDL_GL_GetCurrentWindow() == w->sdl) {
        bool noRealSwap = needsFlush(w, context);
        if (noRealSwap) glFlush();
        // An interval the driver does not keep, or cannot keep without a real swap, is kept here.
        auto& intervals = windowLayer().swapIntervals;
        auto asked = intervals.find(context);
        if (asked != intervals.end() && asked->second.frames > 0 && (!asked->second.kept || noRealSwap))
            pace(w, asked->second.frames);
    }
    SDL_GL_SwapWindow(w->sdl);
    return 1;
}

void setRefreshRate(HWND window, int hz) {
    if (WindowHandle* w = liveWindow(window)) w->refreshRate = hz;
}

int GetDeviceCaps(HDC dc, int index) {
    WindowHandle* w = liveWindow(dc);
    return w && index == VREFRESH ? refreshRateOf(w) : 0;
}
