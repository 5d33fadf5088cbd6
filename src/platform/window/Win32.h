#pragma once
// A small window layer over SDL2 that offers the Win32, WGL and GDI calls the
// engine makes, with the meaning the engine expects.
#include <cstdint>

#include "platform/PlatformTypes.h"

struct SDL_Window;

using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

// HDC is a window of this layer (HWND) seen as a drawing surface.
using HDC = WindowHandle*;
using HGLRC = void*;
using HINSTANCE = void*;
using HICON = void*;
using HCURSOR = void*;
using HBRUSH = void*;
using HMENU = void*;
using HGDIOBJ = void*;
using ATOM = uint16_t;
using LPCSTR = const char*;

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
enum : int {
    VK_CAPITAL = 0x14, VK_SNAPSHOT = 0x2C, VK_LWIN = 0x5B, VK_RWIN = 0x5C, VK_APPS = 0x5D,
    VK_NUMPAD0 = 0x60, VK_MULTIPLY = 0x6A, VK_ADD = 0x6B, VK_SUBTRACT = 0x6D, VK_DECIMAL = 0x6E,
    VK_DIVIDE = 0x6F, VK_NUMLOCK = 0x90, VK_SCROLL = 0x91, VK_OEM_1 = 0xBA, VK_OEM_PLUS = 0xBB,
    VK_OEM_COMMA = 0xBC, VK_OEM_MINUS = 0xBD, VK_OEM_PERIOD = 0xBE, VK_OEM_2 = 0xBF, VK_OEM_3 = 0xC0,
    VK_OEM_4 = 0xDB, VK_OEM_5 = 0xDC, VK_OEM_6 = 0xDD, VK_OEM_7 = 0xDE
};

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
// Presents the back buffer. Where the surface has no real swap (a single
// buffer, SDL's offscreen driver) the frame's drawing is flushed to the
// driver instead. With a swap interval that the driver refused (wglSwapIntervalEXT) or
// cannot keep without a real swap, the swap waits for the next tick of the
// window's refresh rate.
BOOL SwapBuffers(HDC dc);
// The refresh rate that paced swaps of the window keep: hz when above 0,
// else the rate of its display mode, else 60.
void setRefreshRate(HWND window, int hz);
// GetDeviceCaps(dc, VREFRESH): that refresh rate in Hz; 0 for a dead handle.
constexpr int VREFRESH = 116;
int GetDeviceCaps(HDC dc, int index);

// ---- Windows, classes and the message queue ----

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

struct WNDCLASSEX {
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
    HICON hIconSm;
};

enum : UINT {
    WM_NULL = 0x0000, WM_CREATE = 0x0001, WM_DESTROY = 0x0002, WM_SIZE = 0x0005, WM_CLOSE = 0x0010,
    WM_QUIT = 0x0012, WM_KEYDOWN = 0x0100, WM_KEYUP = 0x0101, WM_CHAR = 0x0102,
    WM_SYSKEYDOWN = 0x0104, WM_SYSKEYUP = 0x0105, WM_SYSCOMMAND = 0x0112
};
// WM_SIZE kinds (wParam).
enum : WPARAM { SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2 };
enum : WPARAM { SC_CLOSE = 0xF060 };

enum : UINT { CS_VREDRAW = 0x0001, CS_HREDRAW = 0x0002, CS_OWNDC = 0x0020 };
enum : DWORD {
    WS_POPUP = 0x80000000u, WS_VISIBLE = 0x10000000u, WS_CLIPSIBLINGS = 0x04000000u,
    WS_CLIPCHILDREN = 0x02000000u, WS_CAPTION = 0x00C00000u, WS_SYSMENU = 0x00080000u,
    WS_THICKFRAME = 0x00040000u, WS_MINIMIZEBOX = 0x00020000u, WS_MAXIMIZEBOX = 0x00010000u
};
enum : DWORD { WS_EX_WINDOWEDGE = 0x00000100u, WS_EX_APPWINDOW = 0x00040000u };
enum : UINT { PM_NOREMOVE = 0, PM_REMOVE = 1 };
enum : int {
    SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOWMINIMIZED = 2, SW_SHOWMAXIMIZED = 3, SW_SHOW = 5,
    SW_MINIMIZE = 6, SW_RESTORE = 9, SW_SHOWDEFAULT = 10
};
enum : int { SM_CXSCREEN = 0, SM_CYSCREEN = 1 };
enum : int { BLACK_BRUSH = 4 };

// Resource names of the stock icon and cursor.
#define IDI_APPLICATION (reinterpret_cast<LPCSTR>(32512))
#define IDC_ARROW (reinterpret_cast<LPCSTR>(32512))

HINSTANCE GetModuleHandle(LPCSTR moduleName);
HICON LoadIcon(HINSTANCE instance, LPCSTR name);
HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name);
HGDIOBJ GetStockObject(int object);
DWORD GetLastError();
void SetLastError(DWORD code);

// Fails (0, ERROR_CLASS_ALREADY_EXISTS) for a name registered before.
ATOM RegisterClassEx(const WNDCLASSEX* windowClass);
// The window starts hidden; WM_CREATE and WM_SIZE are sent to its procedure
// before this returns. WS_POPUP gives a borderless window, which is full
// screen in the mode of a successful ChangeDisplaySettings(CDS_FULLSCREEN);
// WS_THICKFRAME makes it resizable.
HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                    int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* param);
// Sends WM_DESTROY, then closes the window.
BOOL DestroyWindow(HWND window);
// Showing a window makes it the active window (title printing goes there).
BOOL ShowWindow(HWND window, int command);
BOOL UpdateWindow(HWND window);
HDC GetDC(HWND window);
BOOL SetWindowText(HWND window, LPCSTR text);
BOOL GetClientRect(HWND window, RECT* rect);
// The frame of a window belongs to the window manager, outside the window's
// own rectangle: the rectangle is left as it is.
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle);
int GetSystemMetrics(int index);

// Messages come from the layer's queue; when it is empty, new input is taken
// from the event source (EventSource.h) first. WM_QUIT is returned once the
// queue holds nothing else.
BOOL PeekMessage(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlag);
// Produces no character messages: nothing in the program reads them.
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
// Alt+F4 (WM_SYSKEYDOWN) closes through WM_SYSCOMMAND SC_CLOSE, WM_CLOSE destroys.
LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

inline WORD LOWORD(LPARAM value) { return static_cast<WORD>(static_cast<uintptr_t>(value) & 0xFFFF); }
inline WORD HIWORD(LPARAM value) { return static_cast<WORD>((static_cast<uintptr_t>(value) >> 16) & 0xFFFF); }
inline LPARAM MAKELPARAM(WORD low, WORD high) {
    return static_cast<LPARAM>(static_cast<uint32_t>(low) | (static_cast<uint32_t>(high) << 16));
}

enum : UINT { MB_OK = 0x0, MB_YESNO = 0x4, MB_ICONERROR = 0x10, MB_ICONEXCLAMATION = 0x30, MB_ICONINFORMATION = 0x40 };
// Returns IDOK, IDYES or IDNO (platform/msgbox/MessageBox.h).
int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// ---- Display modes ----

struct DEVMODE {
    WORD dmSize;
    DWORD dmFields;
    DWORD dmBitsPerPel;
    DWORD dmPelsWidth;
    DWORD dmPelsHeight;
    DWORD dmDisplayFlags;
    DWORD dmDisplayFrequency;
};

enum : DWORD {
    DM_BITSPERPEL = 0x00040000u, DM_PELSWIDTH = 0x00080000u, DM_PELSHEIGHT = 0x00100000u,
    DM_DISPLAYFREQUENCY = 0x00400000u
};
enum : DWORD { CDS_TEST = 0x2, CDS_FULLSCREEN = 0x4 };
enum : long { DISP_CHANGE_SUCCESSFUL = 0, DISP_CHANGE_FAILED = -1, DISP_CHANGE_BADMODE = -2 };
constexpr DWORD ENUM_CURRENT_SETTINGS = static_cast<DWORD>(-1);
constexpr DWORD ENUM_REGISTRY_SETTINGS = static_cast<DWORD>(-2);

// Modes of the first display; a frequency of 0 means the display does not say.
BOOL EnumDisplaySettings(LPCSTR deviceName, DWORD modeNumber, DEVMODE* mode);
// With CDS_FULLSCREEN: accepted when the display lists the mode (a mode of
// unknown frequency matches any); the next WS_POPUP window goes full screen in
// it. The desktop's mode comes back when the process ends. Null restores it.
long ChangeDisplaySettings(DEVMODE* mode, DWORD flags);

// ---- Pixel formats and GL contexts ----

struct PIXELFORMATDESCRIPTOR {
    WORD nSize;
    WORD nVersion;
    DWORD dwFlags;
    BYTE iPixelType;
    BYTE cColorBits;
    BYTE cRedBits;
    BYTE cRedShift;
    BYTE cGreenBits;
    BYTE cGreenShift;
    BYTE cBlueBits;
    BYTE cBlueShift;
    BYTE cAlphaBits;
    BYTE cAlphaShift;
    BYTE cAccumBits;
    BYTE cAccumRedBits;
    BYTE cAccumGreenBits;
    BYTE cAccumBlueBits;
    BYTE cAccumAlphaBits;
    BYTE cDepthBits;
    BYTE cStencilBits;
    BYTE cAuxBuffers;
    BYTE iLayerType;
    BYTE bReserved;
    DWORD dwLayerMask;
    DWORD dwVisibleMask;
    DWORD dwDamageMask;
};
static_assert(sizeof(PIXELFORMATDESCRIPTOR) == 40, "PIXELFORMATDESCRIPTOR is 40 bytes");

enum : DWORD { PFD_DOUBLEBUFFER = 0x01, PFD_DRAW_TO_WINDOW = 0x04, PFD_SUPPORT_OPENGL = 0x20 };
enum : BYTE { PFD_TYPE_RGBA = 0, PFD_MAIN_PLANE = 0 };

// A format number for the descriptor (colour, alpha, depth and stencil bits,
// double buffering); 0 for a null descriptor.
int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* descriptor);
// Once per window. The window is made again when its surface does not suit
// the format (the handle stays the same).
BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* descriptor);
// A compatibility-profile context for the window's pixel format; the current
// context does not change.
HGLRC wglCreateContext(HDC dc);
BOOL wglMakeCurrent(HDC dc, HGLRC context);
BOOL wglDeleteContext(HGLRC context);
HGLRC wglGetCurrentContext();
// For the current context. False when the driver refuses the interval (Xvfb
// does) or accepts it without keeping it; swaps with that context are then
// paced by the layer (SwapBuffers).
BOOL wglSwapIntervalEXT(int interval);
