/*
 * Maps SDL key codes to Win32 virtual keys: letters to their capital, digits to themselves, keypad
 * digits to the numpad keys, either Alt or Shift to the shared key, and keys with no match to 0.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/window/KeyMap.h"
#include "platform/window/Win32.h"

TEST(KeyMap, VirtualKeysOfSdlKeys) {
    struct Case {
        int sdl, vk;
    } cases[] = {
        {SDLK_ESCAPE, VK_ESCAPE}, {SDLK_SPACE, VK_SPACE}, {SDLK_LEFT, VK_LEFT},   {SDLK_RIGHT, VK_RIGHT},
        {SDLK_UP, VK_UP},         {SDLK_DOWN, VK_DOWN},   {SDLK_a, 'A'},          {SDLK_z, 'Z'},
        {SDLK_w, 'W'},            {SDLK_0, '0'},          {SDLK_9, '9'},          {SDLK_F1, VK_F1},
        {SDLK_F4, VK_F4},         {SDLK_F10, VK_F10},     {SDLK_LALT, VK_MENU},   {SDLK_RSHIFT, VK_SHIFT},
        {SDLK_RETURN, VK_RETURN}, {SDLK_KP_0, VK_NUMPAD0}, {SDLK_KP_9, VK_NUMPAD0 + 9},
        {SDLK_UNKNOWN, 0},        {SDLK_VOLUMEUP, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(virtualKeyOf(c.sdl), c.vk) << SDL_GetKeyName(c.sdl);
    // Samples codes across the whole range in steps of 0x1001; every result must fit below 256.
    for (int k = 0; k < 0x40000400; k += 0x1001) EXPECT_LT(virtualKeyOf(k), 256);
}
