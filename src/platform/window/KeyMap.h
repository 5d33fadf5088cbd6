#pragma once
// Virtual-key codes of SDL key codes.

// The virtual-key code (1..255) of an SDL key code; 0 for keys without one.
int virtualKeyOf(int sdlKeycode);
