#pragma once
// What a window handle of the window layer holds.
#include "platform/window/Win32.h"

struct WindowHandle {
    SDL_Window* sdl = nullptr;
};
