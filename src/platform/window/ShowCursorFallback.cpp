// Stands in for the input unit's ShowCursor until that unit is linked in; the
// strong definition there takes precedence.
#include <SDL.h>

#include "platform/window/Win32.h"

__attribute__((weak)) int ShowCursor(BOOL show) {
    static int counter = 0;
    counter += show ? 1 : -1;
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(counter >= 0 ? SDL_ENABLE : SDL_DISABLE);
    return counter;
}
