/*
 * Checks, in a real SDL window with a GL context, that the title helpers write only to the active
 * window. With no window nothing happens, and a null format leaves the title unchanged. printTitle
 * expands its format, while printTitleString shows its text literally. Long text is cut to 519
 * characters, and vectors and bools get fixed spellings.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include "core/messages.h"
#include "platform/window/ActiveWindow.h"
#include "support/TestSupport.h"

TEST(Title, PrintsIntoTheActiveWindow) {
    testsupport::GLContext gl;
    ASSERT_NE(gl.sdlWindow(), nullptr);
    // With no active window, printTitle must return without touching any window.
    setActiveWindow(nullptr);
    printTitle("%s", "nothing happens without a window");

    setActiveWindow(gl.sdlWindow());
    SDL_SetWindowTitle(gl.sdlWindow(), "start");
    printTitle(nullptr);
    EXPECT_STREQ(SDL_GetWindowTitle(gl.sdlWindow()), "start");
    printTitle("fps %d %.1f%%", 60, 12.5);
    EXPECT_STREQ(SDL_GetWindowTitle(gl.sdlWindow()), "fps 60 12.5%");
    printTitleString("%d percent %s");
    EXPECT_STREQ(SDL_GetWindowTitle(gl.sdlWindow()), "%d percent %s");
    printTitle("%s", std::string(2000, 'x').c_str());
    EXPECT_EQ(std::string(SDL_GetWindowTitle(gl.sdlWindow())), std::string(519, 'x'));
    printTitleValue(Vec2{1, 2});
    EXPECT_STREQ(SDL_GetWindowTitle(gl.sdlWindow()), "1.000000,2.000000");
    printTitleValue(Vec3{1, 2, 3});
    EXPECT_STREQ(SDL_GetWindowTitle(gl.sdlWindow()), "1.000000 2.000000 3.000000");
    printTitleValue(true);
    EXPECT_STREQ(SDL_GetWindowTitle(gl.sdlWindow()), "TRUE");
    setActiveWindow(nullptr);
}
