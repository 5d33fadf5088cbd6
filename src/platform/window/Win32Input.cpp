// Keyboard and cursor state read straight from SDL, as the Win32 calls give it.
#include <SDL.h>

#include "platform/window/ActiveWindow.h"
#include "platform/window/Win32.h"

namespace {

// Letters and the digits 1 to 9 map by offset, since each range runs in order in SDL's scancodes.
// For example, 'C' gives SDL_SCANCODE_A + 2. '0' is handled alone because SDL_SCANCODE_0 comes
// after 9. Unlisted keys give UNKNOWN, which reads as up.
SDL_Scancode scancodeOf(int vk) {
    if (vk >= 'A' && vk <= 'Z') return static_cast<SDL_Scancode>(SDL_SCANCODE_A + (vk - 'A'));
    if (vk >= '1' && vk <= '9') return static_cast<SDL_Scancode>(SDL_SCANCODE_1 + (vk - '1'));
    if (vk == '0') return SDL_SCANCODE_0;
    if (vk >= VK_F1 && vk <= VK_F12) return static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + (vk - VK_F1));
    switch (vk) {
    case VK_BACK: return SDL_SCANCODE_BACKSPACE;
    case VK_TAB: return SDL_SCANCODE_TAB;
    case VK_RETURN: return SDL_SCANCODE_RETURN;
    case VK_PAUSE: return SDL_SCANCODE_PAUSE;
    case VK_ESCAPE: return SDL_SCANCODE_ESCAPE;
    case VK_SPACE: return SDL_SCANCODE_SPACE;
    case VK_PRIOR: return SDL_SCANCODE_PAGEUP;
    case VK_NEXT: return SDL_SCANCODE_PAGEDOWN;
    case VK_END: return SDL_SCANCODE_END;
    case VK_HOME: return SDL_SCANCODE_HOME;
    case VK_LEFT: return SDL_SCANCODE_LEFT;
    case VK_UP: return SDL_SCANCODE_UP;
    case VK_RIGHT: return SDL_SCANCODE_RIGHT;
    case VK_DOWN: return SDL_SCANCODE_DOWN;
    case VK_INSERT: return SDL_SCANCODE_INSERT;
    case VK_DELETE: return SDL_SCANCODE_DELETE;
    default: return SDL_SCANCODE_UNKNOWN;
    }
}

// The side-neutral Shift, Control and Menu keys read as down when either the left or the right key
// is down.
bool keyDown(const Uint8* state, int vk) {
    switch (vk) {
    case VK_SHIFT: return state[SDL_SCANCODE_LSHIFT] || state[SDL_SCANCODE_RSHIFT];
    case VK_CONTROL: return state[SDL_SCANCODE_LCTRL] || state[SDL_SCANCODE_RCTRL];
    case VK_MENU: return state[SDL_SCANCODE_LALT] || state[SDL_SCANCODE_RALT];
    default: {
        SDL_Scancode code = scancodeOf(vk);
        return code != SDL_SCANCODE_UNKNOWN && state[code];
    }
    }
}

}  // namespace

SHORT GetAsyncKeyState(int virtualKey) {
    // Down reads as 0xFF80: the top bit and bit 0x80 both set.
    const SHORT down = static_cast<SHORT>(0xFF80);
    // Mouse buttons come from the global button mask, not from the keyboard state.
    if (virtualKey == VK_LBUTTON || virtualKey == VK_RBUTTON || virtualKey == VK_MBUTTON) {
        Uint32 buttons = SDL_GetGlobalMouseState(nullptr, nullptr);
        Uint32 mask = virtualKey == VK_LBUTTON   ? SDL_BUTTON_LMASK
                      : virtualKey == VK_RBUTTON ? SDL_BUTTON_RMASK
                                                 : SDL_BUTTON_MMASK;
        return (buttons & mask) ? down : 0;
    }
    // Pumping brings the keyboard state up to date with events not yet polled, but only once video
    // is up.
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_PumpEvents();
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    // keyDown may index up to any scancode, so an array shorter than SDL_NUM_SCANCODES reads as no
    // key down.
    if (!state || count < SDL_NUM_SCANCODES) return 0;
    return keyDown(state, virtualKey) ? down : 0;
}

BOOL GetCursorPos(POINT* point) {
    if (!point) return 0;
    int x = 0, y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    point->x = x;
    point->y = y;
    return 1;
}

// x and y are screen coordinates. The fallback makes them window-relative: for example, (500,300)
// with the window at (100,50) warps to (400,250).
BOOL SetCursorPos(int x, int y) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return 0;
    if (SDL_WarpMouseGlobal(x, y) == 0) return 1;
    // Drivers without a global warp: warp inside the active window.
    SDL_Window* window = activeWindow();
    if (!window) return 0;
    int wx = 0, wy = 0;
    SDL_GetWindowPosition(window, &wx, &wy);
    SDL_WarpMouseInWindow(window, x - wx, y - wy);
    return 1;
}

// One counter, starting at 0, is shared by all calls, and the cursor shows while it is at least 0.
// For example, one hide gives -1 (hidden), and two shows after that give 1 (shown). The counter
// changes even before video is up.
int ShowCursor(BOOL show) {
    static int counter = 0;
    counter += show ? 1 : -1;
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(counter >= 0 ? SDL_ENABLE : SDL_DISABLE);
    return counter;
}
