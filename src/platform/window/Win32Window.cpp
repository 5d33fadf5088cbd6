// Window classes, windows, the message queue and display modes over SDL2.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/msgbox/MessageBox.h"
#include "platform/window/ActiveWindow.h"
#include "platform/window/KeyMap.h"
#include "platform/window/WindowLayer.h"

namespace {

// Runs at exit. Every handle's SDL pointer is cleared before SDL_Quit, so liveWindow then treats
// each handle as gone.
void shutDownVideo() {
    setActiveWindow(nullptr);
    for (auto& w : windowLayer().windows) w->sdl = nullptr;
    SDL_Quit();
}

// This is a linear search; destroyed windows have a null sdl and never match.
WindowHandle* windowOfSdlId(Uint32 id) {
    for (auto& w : windowLayer().windows)
        if (w->sdl && SDL_GetWindowID(w->sdl) == id) return w.get();
    return nullptr;
}

// Keys without a focus window (input sent straight to the window while
// another has the focus) go to the active window, as keyboard input does.
WindowHandle* keyTarget(Uint32 id) {
    if (WindowHandle* w = windowOfSdlId(id)) return w;
    SDL_Window* active = activeWindow();
    // If no live handle is active, null is returned and the message is queued with no window.
    for (auto& w : windowLayer().windows)
        if (active && w->sdl == active) return w.get();
    return nullptr;
}

// Messages queue in order of posting and are stamped with GetTickCount.
void post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG m{};
    m.hwnd = window;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = GetTickCount();
    windowLayer().queue.push_back(m);
}

// Keys with no virtual-key mapping are dropped.
void feedKey(const SDL_KeyboardEvent& key) {
    int vk = virtualKeyOf(key.keysym.sym);
    if (vk == 0) return;
    bool down = key.type == SDL_KEYDOWN;
    bool alt = (key.keysym.mod & KMOD_ALT) != 0;
    // Alt combinations and F10 are system keys; with Ctrl (AltGr) they are not.
    bool ctrl = (key.keysym.mod & KMOD_CTRL) != 0;
    bool system = ((alt || vk == VK_MENU) && !ctrl) || vk == VK_F10;
    UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    // Repeat count 1, scan code, context (Alt), previous state, transition.
    uint32_t bits = 1u | ((static_cast<uint32_t>(key.keysym.scancode) & 0xFFu) << 16);
    // Example: the first press of scancode 4 with Alt held gives 0x20040001; its release with Alt
    // still held adds bits 30 and 31, giving 0xE0040001.
    if (alt) bits |= 1u << 29;
    if (!down || key.repeat) bits |= 1u << 30;
    if (!down) bits |= 1u << 31;
    post(keyTarget(key.windowID), message, static_cast<WPARAM>(vk), static_cast<LPARAM>(bits));
}

// Events for windows that are not live are ignored.
void feedWindowEvent(const SDL_WindowEvent& e) {
    WindowHandle* w = windowOfSdlId(e.windowID);
    if (!w) return;
    switch (e.event) {
    case SDL_WINDOWEVENT_CLOSE:
        post(w, WM_CLOSE, 0, 0);
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        // Size changes while minimised are not posted, and a repeat of the last posted size posts
        // nothing, so reportedWidth and reportedHeight always hold the last WM_SIZE posted.
        if (!w->minimized && (e.data1 != w->reportedWidth || e.data2 != w->reportedHeight)) {
            w->reportedWidth = e.data1;
            w->reportedHeight = e.data2;
            post(w, WM_SIZE, SIZE_RESTORED,
                 MAKELPARAM(static_cast<WORD>(e.data1), static_cast<WORD>(e.data2)));
        }
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        if (!w->minimized) {
            w->minimized = true;
            // Zeroing the reported size makes the next restore post its size unless that size is
            // also 0x0.
            w->reportedWidth = 0;
            w->reportedHeight = 0;
            post(w, WM_SIZE, SIZE_MINIMIZED, 0);
        }
        break;
    case SDL_WINDOWEVENT_RESTORED:
    // Restoring or maximising reads the size from SDL rather than from the event data.
    case SDL_WINDOWEVENT_MAXIMIZED: {
        w->minimized = false;
        int width = 0, height = 0;
        SDL_GetWindowSize(w->sdl, &width, &height);
        if (width != w->reportedWidth || height != w->reportedHeight) {
            w->reportedWidth = width;
            w->reportedHeight = height;
            post(w, WM_SIZE, e.event == SDL_WINDOWEVENT_MAXIMIZED ? SIZE_MAXIMIZED : SIZE_RESTORED,
                 MAKELPARAM(static_cast<WORD>(width), static_cast<WORD>(height)));
        }
        break;
    }
    // Only gaining focus changes the active window here; losing focus changes nothing.
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        setActiveWindow(w->sdl);
        break;
    default:
        break;
    }
}

// With a source set, events come only from it and SDL's queue is not polled. Otherwise SDL is
// polled only once its events subsystem is up.
void pumpEvents() {
    WindowLayer& layer = windowLayer();
    SDL_Event event;
    if (layer.source) {
        while (layer.source->poll(event)) feedEvent(event);
        return;
    }
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return;
    while (SDL_PollEvent(&event)) feedEvent(event);
}

// A null window matches any window, and the range 0..0 matches any message; otherwise the range is
// inclusive at both ends.
bool matches(const MSG& m, HWND window, UINT low, UINT high) {
    if (window && m.hwnd != window) return false;
    if (low == 0 && high == 0) return true;
    return m.message >= low && m.message <= high;
}

// Bits come from bytes per pixel, so a 4-byte format reads as 32.
int bitsPerPixel(Uint32 format) { return SDL_BYTESPERPIXEL(format) * 8; }

void fillMode(const SDL_DisplayMode& in, DEVMODE* out) {
    out->dmSize = sizeof(DEVMODE);
    out->dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
    out->dmBitsPerPel = static_cast<DWORD>(bitsPerPixel(in.format));
    out->dmPelsWidth = static_cast<DWORD>(in.w);
    out->dmPelsHeight = static_cast<DWORD>(in.h);
    out->dmDisplayFlags = 0;
    out->dmDisplayFrequency = static_cast<DWORD>(in.refresh_rate);
}

// Only fields flagged in dmFields are compared. For example, a DEVMODE with only DM_PELSWIDTH set
// to 800 matches every mode 800 pixels wide.
bool modeMatches(const SDL_DisplayMode& m, const DEVMODE& want) {
    if ((want.dmFields & DM_PELSWIDTH) && static_cast<DWORD>(m.w) != want.dmPelsWidth) return false;
    if ((want.dmFields & DM_PELSHEIGHT) && static_cast<DWORD>(m.h) != want.dmPelsHeight) return false;
    if ((want.dmFields & DM_BITSPERPEL) && static_cast<DWORD>(bitsPerPixel(m.format)) != want.dmBitsPerPel)
        return false;
    // 0 and 1 ask for the default rate; a display that does not know its rate matches any.
    if ((want.dmFields & DM_DISPLAYFREQUENCY) && want.dmDisplayFrequency > 1 && m.refresh_rate != 0 &&
        static_cast<DWORD>(m.refresh_rate) != want.dmDisplayFrequency)
        return false;
    return true;
}

// Only the addresses of these are used, as non-null handles.
char moduleInstance;
char stockObject;

}  // namespace

// A function-local static, made on first use; every file here shares this one state.
WindowLayer& windowLayer() {
    static WindowLayer layer;
    return layer;
}

// Hints and the exit handler are set once, even if starting video fails. Later calls then retry
// the start without registering shutDownVideo again.
bool ensureVideo() {
    static bool prepared = false;
    if (!prepared) {
        prepared = true;
        // Closing the window asks through WM_CLOSE alone; a full-screen window
        // stays up when it loses the focus.
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
        std::atexit(shutDownVideo);
    }
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "video: %s\n", SDL_GetError());
        return false;
    }
    return true;
}

// A handle counts as live only while it is in the list and its SDL window exists. Destroyed
// handles stay in the list with a null sdl, and any pointer not in the list gives null.
WindowHandle* liveWindow(HWND window) {
    if (!window) return nullptr;
    for (auto& w : windowLayer().windows)
        if (w.get() == window) return w->sdl ? w.get() : nullptr;
    return nullptr;
}

void applyGLAttributes(const SurfaceFormat& f) {
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, f.red);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, f.green);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, f.blue);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, f.alpha);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, f.depth);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, f.stencil);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, f.doubleBuffer ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
}

// The new window is made before the old one is destroyed, so a failure leaves the handle's old
// window in place. It starts hidden and is shown only after any full-screen switch.
bool makeSdlWindow(WindowHandle* w, const char* title, int x, int y, int width, int height, bool visible) {
    applyGLAttributes(w->surface);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    if (w->style & WS_POPUP) flags |= SDL_WINDOW_BORDERLESS;
    if (w->style & WS_THICKFRAME) flags |= SDL_WINDOW_RESIZABLE;
    const WindowLayer& layer = windowLayer();
    // A full-screen window ignores the given position and size and takes those of the chosen mode.
    if (w->fullscreen) {
        x = 0;
        y = 0;
        width = layer.fullscreenMode.w;
        height = layer.fullscreenMode.h;
    }
    // Zero or negative sizes become 1.
    SDL_Window* sdl = SDL_CreateWindow(title ? title : "", x, y, width > 0 ? width : 1, height > 0 ? height : 1, flags);
    if (!sdl) return false;
    if (w->fullscreen) {
        SDL_DisplayMode mode = layer.fullscreenMode;
        SDL_SetWindowDisplayMode(sdl, &mode);
        SDL_SetWindowFullscreen(sdl, SDL_WINDOW_FULLSCREEN);
    }
    // If the replaced window was the active one, the new window becomes active.
    bool wasActive = w->sdl && activeWindow() == w->sdl;
    if (w->sdl) SDL_DestroyWindow(w->sdl);
    w->sdl = sdl;
    if (visible) SDL_ShowWindow(sdl);
    if (wasActive) setActiveWindow(sdl);
    return true;
}

// WM_SIZE goes straight to the window procedure, and only on a change. The first report always
// goes, since the reported size starts at -1.
void reportSize(WindowHandle* w, int width, int height, WPARAM kind) {
    if (width == w->reportedWidth && height == w->reportedHeight) return;
    w->reportedWidth = width;
    w->reportedHeight = height;
    SendMessage(w, WM_SIZE, kind, MAKELPARAM(static_cast<WORD>(width), static_cast<WORD>(height)));
}

void setEventSource(EventSource* source) { windowLayer().source = source; }

void feedEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        feedKey(event.key);
        break;
    case SDL_WINDOWEVENT:
        feedWindowEvent(event.window);
        break;
    case SDL_QUIT: {
        // A request to end (a signal, the session): every window is asked to close.
        bool any = false;
        for (auto& w : windowLayer().windows)
            if (w->sdl) {
                post(w.get(), WM_CLOSE, 0, 0);
                any = true;
            }
        // With no live window to ask, the quit is posted at once.
        if (!any) PostQuitMessage(0);
        break;
    }
    default:
        break;
    }
}

HINSTANCE GetModuleHandle(LPCSTR) { return &moduleInstance; }
// The name pointer itself serves as the handle.
HICON LoadIcon(HINSTANCE, LPCSTR name) { return const_cast<char*>(name); }
HCURSOR LoadCursor(HINSTANCE, LPCSTR name) { return const_cast<char*>(name); }
HGDIOBJ GetStockObject(int) { return &stockObject; }
DWORD GetLastError() { return windowLayer().lastError; }
void SetLastError(DWORD code) { windowLayer().lastError = code; }

// The class is stored under a copy of its name, and lpszClassName is pointed at that copy so it
// does not depend on the caller's string. The menu name is cleared rather than copied, and a name
// already registered fails.
ATOM RegisterClassEx(const WNDCLASSEX* wc) {
    WindowLayer& layer = windowLayer();
    if (!wc || wc->cbSize != sizeof(WNDCLASSEX) || !wc->lpszClassName || !wc->lpfnWndProc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto inserted = layer.classes.emplace(wc->lpszClassName, *wc);
    if (!inserted.second) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    inserted.first->second.lpszClassName = inserted.first->first.c_str();
    inserted.first->second.lpszMenuName = nullptr;
    // Each successful registration returns a larger value, and it is never 0, which callers read
    // as failure.
    return static_cast<ATOM>(0xC000 + layer.classes.size());
}

// The parent, menu, instance and parameter are ignored. The handle goes into the list before
// WM_CREATE so that liveWindow finds it inside the procedure; the first WM_SIZE follows.
HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND, HMENU, HINSTANCE, void*) {
    WindowLayer& layer = windowLayer();
    auto cls = className ? layer.classes.find(className) : layer.classes.end();
    if (cls == layer.classes.end()) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    if (!ensureVideo()) {
        SetLastError(ERROR_GEN_FAILURE);
        return nullptr;
    }
    auto handle = std::make_unique<WindowHandle>();
    handle->proc = cls->second.lpfnWndProc;
    handle->className = cls->first;
    handle->style = style;
    handle->exStyle = exStyle;
    // A window is full-screen only if it is a popup and ChangeDisplaySettings has chosen a mode.
    handle->fullscreen = (style & WS_POPUP) && layer.fullscreenModeSet;
    if (!makeSdlWindow(handle.get(), windowName, x, y, width, height, false)) {
        std::fprintf(stderr, "window: %s\n", SDL_GetError());
        SetLastError(ERROR_GEN_FAILURE);
        return nullptr;
    }
    WindowHandle* w = handle.get();
    layer.windows.push_back(std::move(handle));
    SendMessage(w, WM_CREATE, 0, 0);
    int cw = 0, ch = 0;
    SDL_GetWindowSize(w->sdl, &cw, &ch);
    reportSize(w, cw, ch, SIZE_RESTORED);
    return w;
}

// WM_DESTROY is sent while the window is still live, so the procedure can still use it. After this
// the handle stays in the list with a null sdl, and calls on it fail.
BOOL DestroyWindow(HWND window) {
    WindowHandle* w = liveWindow(window);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    SendMessage(w, WM_DESTROY, 0, 0);
    if (activeWindow() == w->sdl) setActiveWindow(nullptr);
    SDL_DestroyWindow(w->sdl);
    w->sdl = nullptr;
    return 1;
}

// The return value is the visibility before the call. Any command but SW_HIDE shows the window and
// makes it active.
BOOL ShowWindow(HWND window, int command) {
    WindowHandle* w = liveWindow(window);
    if (!w) return 0;
    BOOL wasVisible = w->visible ? 1 : 0;
    if (command == SW_HIDE) {
        SDL_HideWindow(w->sdl);
        w->visible = false;
        return wasVisible;
    }
    SDL_ShowWindow(w->sdl);
    w->visible = true;
    setActiveWindow(w->sdl);
    if (command == SW_MINIMIZE || command == SW_SHOWMINIMIZED) {
        SDL_MinimizeWindow(w->sdl);
        w->minimized = true;
        // A minimised window reports 0x0 with SIZE_MINIMIZED.
        reportSize(w, 0, 0, SIZE_MINIMIZED);
        return wasVisible;
    }
    if (command == SW_SHOWMAXIMIZED) SDL_MaximizeWindow(w->sdl);
    if (command == SW_RESTORE) SDL_RestoreWindow(w->sdl);
    w->minimized = false;
    int cw = 0, ch = 0;
    SDL_GetWindowSize(w->sdl, &cw, &ch);
    reportSize(w, cw, ch, command == SW_SHOWMAXIMIZED ? SIZE_MAXIMIZED : SIZE_RESTORED);
    return wasVisible;
}

BOOL UpdateWindow(HWND window) { return liveWindow(window) ? 1 : 0; }

// The DC is the window handle itself, so calls taking an HDC look it up with liveWindow.
HDC GetDC(HWND window) { return liveWindow(window); }

BOOL SetWindowText(HWND window, LPCSTR text) {
    WindowHandle* w = liveWindow(window);
    if (!w) return 0;
    setWindowTitle(w->sdl, text ? text : "");
    return 1;
}

BOOL GetClientRect(HWND window, RECT* rect) {
    WindowHandle* w = liveWindow(window);
    if (!w || !rect) return 0;
    int cw = 0, ch = 0;
    SDL_GetWindowSize(w->sdl, &cw, &ch);
    *rect = RECT{0, 0, cw, ch};
    return 1;
}

// No frame is added; the rectangle is left as given.
BOOL AdjustWindowRectEx(RECT* rect, DWORD, BOOL, DWORD) { return rect ? 1 : 0; }

// Uses the chosen full-screen mode if one is set, otherwise the desktop mode of display 0; any
// other index gives 0.
int GetSystemMetrics(int index) {
    if (index != SM_CXSCREEN && index != SM_CYSCREEN) return 0;
    const WindowLayer& layer = windowLayer();
    SDL_DisplayMode mode{};
    if (layer.fullscreenModeSet) {
        mode = layer.fullscreenMode;
    } else if (!ensureVideo() || SDL_GetDesktopDisplayMode(0, &mode) != 0) {
        return 0;
    }
    return index == SM_CXSCREEN ? mode.w : mode.h;
}

// Order: the queue first, then SDL events are pumped and the queue is searched again, and WM_QUIT
// comes last. Each search returns the first matching message in queue order.
BOOL PeekMessage(MSG* msg, HWND window, UINT low, UINT high, UINT remove) {
    if (!msg) return 0;
    WindowLayer& layer = windowLayer();
    auto take = [&]() -> bool {
        for (auto it = layer.queue.begin(); it != layer.queue.end(); ++it) {
            if (!matches(*it, window, low, high)) continue;
            *msg = *it;
            if (remove & PM_REMOVE) layer.queue.erase(it);
            return true;
        }
        return false;
    };
    if (take()) return 1;
    pumpEvents();
    if (take()) return 1;
    // WM_QUIT is returned only with no window filter and a range that covers it. It is kept posted
    // unless PM_REMOVE is given.
    if (layer.quitPosted && !window && ((low == 0 && high == 0) || (WM_QUIT >= low && WM_QUIT <= high))) {
        *msg = MSG{};
        msg->message = WM_QUIT;
        msg->wParam = static_cast<WPARAM>(layer.quitCode);
        msg->time = GetTickCount();
        if (remove & PM_REMOVE) layer.quitPosted = false;
        return 1;
    }
    return 0;
}

// Returns 1 for key-down messages but queues no character messages.
BOOL TranslateMessage(const MSG* msg) {
    return msg && (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) ? 1 : 0;
}

LRESULT DispatchMessage(const MSG* msg) {
    if (!msg) return 0;
    WindowHandle* w = liveWindow(msg->hwnd);
    if (!w || !w->proc) return 0;
    return w->proc(w, msg->message, msg->wParam, msg->lParam);
}

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowHandle* w = liveWindow(window);
    if (!w || !w->proc) return 0;
    return w->proc(w, message, wParam, lParam);
}

// A null window is allowed; such a message is queued with no target, and DispatchMessage returns 0
// for it.
BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (window && !liveWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    post(window, message, wParam, lParam);
    return 1;
}

void PostQuitMessage(int exitCode) {
    WindowLayer& layer = windowLayer();
    layer.quitPosted = true;
    layer.quitCode = exitCode;
}

// Alt+F4 leads to SC_CLOSE, then WM_CLOSE, then DestroyWindow; bit 29 is the Alt bit that feedKey
// sets. All messages return 0.
LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SYSKEYDOWN:
        if (wParam == static_cast<WPARAM>(VK_F4) && (static_cast<uintptr_t>(lParam) & (1u << 29)))
            SendMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of wParam are masked off before comparing.
        if ((wParam & 0xFFF0) == SC_CLOSE) SendMessage(window, WM_CLOSE, 0, 0);
        return 0;
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    default:
        return 0;
    }
}

// Yes/No boxes become questions; otherwise the error icon bits choose Error, and anything else is
// Information.
int MessageBox(HWND, LPCSTR text, LPCSTR caption, UINT type) {
    MessageBoxKind kind = (type & 0xF) == MB_YESNO ? MessageBoxKind::Question
                          : (type & 0xF0) == MB_ICONERROR ? MessageBoxKind::Error
                                                           : MessageBoxKind::Information;
    return showMessageBox(caption, text, kind);
}

// ENUM_CURRENT_SETTINGS reports the chosen full-screen mode if one is set. ENUM_REGISTRY_SETTINGS
// reports the desktop mode. Any other number indexes the modes of display 0.
BOOL EnumDisplaySettings(LPCSTR, DWORD number, DEVMODE* mode) {
    if (!mode || !ensureVideo()) return 0;
    SDL_DisplayMode m{};
    const WindowLayer& layer = windowLayer();
    if (number == ENUM_CURRENT_SETTINGS) {
        if (layer.fullscreenModeSet) m = layer.fullscreenMode;
        else if (SDL_GetDesktopDisplayMode(0, &m) != 0) return 0;
    } else if (number == ENUM_REGISTRY_SETTINGS) {
        if (SDL_GetDesktopDisplayMode(0, &m) != 0) return 0;
    } else {
        int count = SDL_GetNumDisplayModes(0);
        if (count < 0 || number >= static_cast<DWORD>(count) || SDL_GetDisplayMode(0, static_cast<int>(number), &m) != 0)
            return 0;
    }
    fillMode(m, mode);
    return 1;
}

// A null mode leaves full-screen for every window and forgets the mode. Otherwise the first
// matching mode in SDL's list order is chosen, and CDS_TEST returns success without changing
// anything. Only windows already full-screen switch to the new mode, and no match gives
// DISP_CHANGE_BADMODE.
long ChangeDisplaySettings(DEVMODE* mode, DWORD flags) {
    WindowLayer& layer = windowLayer();
    if (!mode) {
        layer.fullscreenModeSet = false;
        for (auto& w : layer.windows)
            if (w->sdl && w->fullscreen) {
                SDL_SetWindowFullscreen(w->sdl, 0);
                w->fullscreen = false;
            }
        return DISP_CHANGE_SUCCESSFUL;
    }
    if (!ensureVideo()) return DISP_CHANGE_FAILED;
    int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode m{};
        if (SDL_GetDisplayMode(0, i, &m) != 0 || !modeMatches(m, *mode)) continue;
        if (flags & CDS_TEST) return DISP_CHANGE_SUCCESSFUL;
        layer.fullscreenMode = m;
        layer.fullscreenModeSet = true;
        for (auto& w : layer.windows)
            if (w->sdl && w->fullscreen) {
                SDL_SetWindowDisplayMode(w->sdl, &m);
                SDL_SetWindowFullscreen(w->sdl, SDL_WINDOW_FULLSCREEN);
            }
        return DISP_CHANGE_SUCCESSFUL;
    }
    return DISP_CHANGE_BADMODE;
}
