#pragma once
// A small window layer over SDL2 that offers the Win32, WGL and GDI calls the
// engine makes, with the meaning the engine expects.
#include <cstdint>

struct SDL_Window;

using DWORD = uint32_t;
using UINT = unsigned int;
using BOOL = int;
using SHORT = int16_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using LONGLONG = int64_t;

// A window of this layer; HDC is the same window seen as a drawing surface.
struct WindowHandle;
using HWND = WindowHandle*;
using HDC = WindowHandle*;
using HGLRC = void*;
using HINSTANCE = void*;

union LARGE_INTEGER {
    LONGLONG QuadPart;
};

struct POINT {
    long x;
    long y;
};

// Virtual-key codes below 256.
enum : int {
    VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11,
    VK_MENU = 0x12, VK_PAUSE = 0x13, VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_PRIOR = 0x21,
    VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26,
    VK_RIGHT = 0x27, VK_DOWN = 0x28, VK_INSERT = 0x2D, VK_DELETE = 0x2E,
    VK_F1 = 0x70, VK_F4 = 0x73, VK_F10 = 0x79, VK_F12 = 0x7B,
    VK_LBUTTON = 0x01, VK_RBUTTON = 0x02, VK_MBUTTON = 0x04
};
// Letters and digits use their upper-case ASCII codes ('A'..'Z', '0'..'9').

DWORD GetTickCount();
void Sleep(DWORD milliseconds);
BOOL QueryPerformanceCounter(LARGE_INTEGER* counter);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);

// Keyboard state of the key, read now: the top bit set while it is down.
SHORT GetAsyncKeyState(int virtualKey);
BOOL GetCursorPos(POINT* point);
BOOL SetCursorPos(int x, int y);
// Returns the display counter like Win32 (>= 0 shows the cursor).
int ShowCursor(BOOL show);

// The layer's SDL window behind a handle (null for null).
SDL_Window* sdlWindowOf(HWND window);
BOOL SwapBuffers(HDC dc);
