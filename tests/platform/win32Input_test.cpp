// The keyboard and cursor calls without a display.
#include <gtest/gtest.h>

#include "platform/window/Win32.h"

// `ShowCursor` keeps a counter from 0, lowered by 0 and raised by 1, and returns the new value:
// -1, -2, -1, 0, 1, 0. With no display no key is down, and `GetCursorPos` fails only for a null
// point.
TEST(Win32Input, CursorDisplayCounterAndIdleState) {
    EXPECT_EQ(ShowCursor(0), -1);
    EXPECT_EQ(ShowCursor(0), -2);
    EXPECT_EQ(ShowCursor(1), -1);
    EXPECT_EQ(ShowCursor(1), 0);
    EXPECT_EQ(ShowCursor(1), 1);
    EXPECT_EQ(ShowCursor(0), 0);

    EXPECT_EQ(GetAsyncKeyState('W'), 0);
    EXPECT_EQ(GetAsyncKeyState(0xFF), 0);
    EXPECT_EQ(GetCursorPos(nullptr), 0);
    POINT p{-1, -1};
    EXPECT_EQ(GetCursorPos(&p), 1);
}
