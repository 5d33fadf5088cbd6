#include "platform/window/ActiveWindow.h"

#include <SDL.h>

#include <cstring>

namespace {
SDL_Window*& current() {
    static SDL_Window* window = nullptr;
    return window;
}
unsigned long& writes() {
    static unsigned long count = 0;
    return count;
}
}  // namespace

void setActiveWindow(SDL_Window* window) { current() = window; }
SDL_Window* activeWindow() { return current(); }

void setActiveWindowTitle(const char* text) {
    if (current() && text) setWindowTitle(current(), text);
}

void setWindowTitle(SDL_Window* window, const char* text) {
    if (!window || !text) return;
    const char* now = SDL_GetWindowTitle(window);
    if (now && std::strcmp(now, text) == 0) return;
    SDL_SetWindowTitle(window, text);
    ++writes();
}

unsigned long windowTitleWrites() { return writes(); }
