// Pixel formats and GL contexts of the layer's windows, over SDL's GL calls.
#include <SDL.h>

#include <cstdio>

#include "platform/window/WindowLayer.h"

namespace {

// Only colour, alpha, depth, stencil bits and the double-buffer flag are read. For example,
// cColorBits 16 gives 5/6/5 with no alpha, 24 gives 8/8/8 with alpha 0, and 32 gives 8/8/8 with
// alpha 8.
SurfaceFormat surfaceOf(const PIXELFORMATDESCRIPTOR& pfd) {
    SurfaceFormat f;
    if (pfd.cColorBits <= 16) {
        f.red = 5;
        f.green = 6;
        f.blue = 5;
    } else {
        f.red = f.green = f.blue = 8;
    }
    // 32 colour bits carry an alpha channel of 8 bits unless alpha bits are given.
    f.alpha = pfd.cAlphaBits ? pfd.cAlphaBits : (pfd.cColorBits >= 32 ? 8 : 0);
    f.depth = pfd.cDepthBits;
    f.stencil = pfd.cStencilBits;
    f.doubleBuffer = (pfd.dwFlags & PFD_DOUBLEBUFFER) != 0;
    return f;
}

// Descriptors count as one format when they map to the same surface, so fields that surfaceOf does
// not read never tell two formats apart.
bool sameFormat(const PIXELFORMATDESCRIPTOR& a, const PIXELFORMATDESCRIPTOR& b) {
    return surfaceOf(a) == surfaceOf(b);
}

}  // namespace

// Format numbers are 1-based indexes into the layer's list. A descriptor whose surface is new is
// appended, so the list never holds two equal surfaces. Example: from an empty list, a 32-bit
// descriptor returns 1, the same one again returns 1, and a 16-bit one returns 2. The HDC is not
// read.
int ChoosePixelFormat(HDC, const PIXELFORMATDESCRIPTOR* descriptor) {
    if (!descriptor) return 0;
    auto& formats = windowLayer().formats;
    for (size_t i = 0; i < formats.size(); ++i)
        if (sameFormat(formats[i], *descriptor)) return static_cast<int>(i + 1);
    formats.push_back(*descriptor);
    return static_cast<int>(formats.size());
}

// A window keeps one pixel format for its life. Setting the same number again succeeds without
// work, while a different number, or one outside 1 to the list size, fails with
// ERROR_INVALID_PIXEL_FORMAT.
BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR*) {
    WindowHandle* w = liveWindow(dc);
    auto& formats = windowLayer().formats;
    if (!w || format < 1 || static_cast<size_t>(format) > formats.size()) {
        SetLastError(ERROR_INVALID_PIXEL_FORMAT);
        return 0;
    }
    if (w->pixelFormat != 0) {
        if (w->pixelFormat == format) return 1;
        SetLastError(ERROR_INVALID_PIXEL_FORMAT);
        return 0;
    }
    SurfaceFormat wanted = surfaceOf(formats[static_cast<size_t>(format - 1)]);
    if (wanted != w->surface) {
        // SDL fixes a window's surface when it makes the window: make it again.
        int x = 0, y = 0, cw = 0, ch = 0;
        SDL_GetWindowPosition(w->sdl, &x, &y);
        SDL_GetWindowSize(w->sdl, &cw, &ch);
        std::string title = SDL_GetWindowTitle(w->sdl);
        // The old surface is kept because makeSdlWindow reads w->surface for its GL attributes; it
        // is put back if remaking fails, so the window stays as it was.
        SurfaceFormat old = w->surface;
        w->surface = wanted;
        if (!makeSdlWindow(w, title.c_str(), x, y, cw, ch, w->visible)) {
            std::fprintf(stderr, "pixel format: %s\n", SDL_GetError());
            w->surface = old;
            SetLastError(ERROR_INVALID_PIXEL_FORMAT);
            return 0;
        }
        // The remade window may come out another size; reportSize sends WM_SIZE only when the size
        // differs from the last one reported.
        int nw = 0, nh = 0;
        SDL_GetWindowSize(w->sdl, &nw, &nh);
        reportSize(w, nw, nh, SIZE_RESTORED);
    }
    w->pixelFormat = format;
    return 1;
}

// SDL's GL attributes are global, so they are set from this window's surface right before the
// context is made.
HGLRC wglCreateContext(HDC dc) {
    WindowHandle* w = liveWindow(dc);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    applyGLAttributes(w->surface);
    SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext previous = SDL_GL_GetCurrentContext();
    SDL_GLContext context = SDL_GL_CreateContext(w->sdl);
    if (!context) {
        std::fprintf(stderr, "GL context: %s\n", SDL_GetError());
        SetLastError(ERROR_INVALID_PIXEL_FORMAT);
        return nullptr;
    }
    // Creating does not change the current context.
    if (previous) SDL_GL_MakeCurrent(previousWindow, previous);
    else SDL_GL_MakeCurrent(w->sdl, nullptr);
    return context;
}

// A null context releases whatever context is current, whatever the dc, and returns 1 even when
// none was current.
BOOL wglMakeCurrent(HDC dc, HGLRC context) {
    if (!context) {
        SDL_Window* current = SDL_GL_GetCurrentWindow();
        if (SDL_GL_GetCurrentContext()) SDL_GL_MakeCurrent(current, nullptr);
        return 1;
    }
    WindowHandle* w = liveWindow(dc);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return SDL_GL_MakeCurrent(w->sdl, context) == 0 ? 1 : 0;
}

// The stored swap interval and every window's cached flush check for this context are dropped, so
// a later context with the same pointer value starts afresh.
BOOL wglDeleteContext(HGLRC context) {
    if (!context) return 0;
    if (SDL_GL_GetCurrentContext() == context) SDL_GL_MakeCurrent(SDL_GL_GetCurrentWindow(), nullptr);
    SDL_GL_DeleteContext(context);
    WindowLayer& layer = windowLayer();
    layer.swapIntervals.erase(context);
    for (auto& w : layer.windows)
        if (w->swapCheckedFor == context) w->swapCheckedFor = nullptr;
    return 1;
}

HGLRC wglGetCurrentContext() { return SDL_GL_GetCurrentContext(); }

// The asked interval is stored for the current context whether or not the driver kept it.
// SwapBuffers reads that entry and paces the swaps itself when kept is false or no real swap
// happens.
BOOL wglSwapIntervalEXT(int interval) {
    SDL_GLContext context = SDL_GL_GetCurrentContext();
    if (!context) return 0;
    // Read the interval back: a driver may accept one it does not keep.
    bool kept = SDL_GL_SetSwapInterval(interval) == 0 && SDL_GL_GetSwapInterval() == interval;
    windowLayer().swapIntervals[context] = {interval, kept};
    return kept ? 1 : 0;
}
