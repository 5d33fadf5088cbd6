// Time, keyboard and cursor state, and the buffer swap.
#include <SDL.h>
#include <time.h>

#include "platform/window/ActiveWindow.h"
#include "platform/window/Win32.h"
#include "platform/window/WindowHandle.h"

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

BOOL SwapBuffers(HDC dc) {
    SDL_Window* w = sdlWindowOf(dc);
    if (!w) return 0;
    SDL_GL_SwapWindow(w);
    return 1;
}
