#pragma once
// State of the window layer shared by its units (what the system keeps for
// a Win32 program: classes, windows, the message queue, the display mode).
#include <SDL.h>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/window/EventSource.h"
#include "platform/window/Win32.h"
#include "platform/window/WindowHandle.h"

struct WindowLayer {
    std::map<std::string, WNDCLASSEX> classes;
    // Handles stay allocated after their window is destroyed, so stale
    // handles are only invalid, never dangling.
    std::vector<std::unique_ptr<WindowHandle>> windows;
    std::deque<MSG> queue;
    bool quitPosted = false;
    int quitCode = 0;
    DWORD lastError = 0;
    bool fullscreenModeSet = false;
    SDL_DisplayMode fullscreenMode{};
    std::vector<PIXELFORMATDESCRIPTOR> formats;
    EventSource* source = nullptr;
    // The swap interval asked for each GL context, and whether its driver keeps it.
    struct SwapInterval {
        int frames = 0;
        bool kept = false;
    };
    std::map<void*, SwapInterval> swapIntervals;
};

WindowLayer& windowLayer();
// Starts SDL's video once; SDL_Quit at process exit gives the desktop its mode back.
bool ensureVideo();
// The live window of a handle, or null for foreign and destroyed handles.
WindowHandle* liveWindow(HWND window);
// Makes (or makes again) the SDL window of a handle with its style, surface format and
// the given client rectangle; false with SDL's error.
// Sets SDL's GL attributes for windows and contexts of that surface format.
void applyGLAttributes(const SurfaceFormat& format);
bool makeSdlWindow(WindowHandle* window, const char* title, int x, int y, int width, int height, bool visible);
// Sends WM_SIZE when the client size differs from the one reported last.
void reportSize(WindowHandle* window, int width, int height, WPARAM kind);

// Last-error codes the layer sets.
enum : DWORD {
    ERROR_GEN_FAILURE = 31,
    ERROR_INVALID_PARAMETER = 87,
    ERROR_INVALID_WINDOW_HANDLE = 1400,
    ERROR_CANNOT_FIND_WND_CLASS = 1407,
    ERROR_CLASS_ALREADY_EXISTS = 1410,
    ERROR_INVALID_PIXEL_FORMAT = 2000
};
