#include "platform/window/ActiveWindow.h"

#include <SDL.h>

namespace {
SDL_Window*& current() {
    static SDL_Window* window = nullptr;
    return window;
}
}  // namespace

void setActiveWindow(SDL_Window* window) { current() = window; }
SDL_Window* activeWindow() { return current(); }

void setActiveWindowTitle(const char* text) {
    if (current() && text) SDL_SetWindowTitle(current(), text);
}
