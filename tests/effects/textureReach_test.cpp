// Which mipmap levels a draw of a capture can read.
#include <gtest/gtest.h>

#include <limits>

#include "effects/qR2T.h"

namespace {

// A wider shrink reads more levels: 512 onto 480 rows is a level of detail just above 0 and reads
// level 1; 256 gives detail 1 and level 2. An unknown or non-finite reach, or a viewport of 0,
// gives kAllLevels.
TEST(HighestLevelRead, FollowsHowMuchTheDrawShrinksTheTexture) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        TextureReach reach;
        int texture, viewportWidth, viewportHeight;
        int level;
    };
    const Case cases[] = {
        {"512 onto 800 x 600 magnifies", {}, 512, 800, 600, 0},
        {"512 onto 512 x 512", {}, 512, 512, 512, 0},
        {"512 onto 640 x 480: shrinks along y", {}, 512, 640, 480, 1},
        {"512 onto 256 x 256: level of detail 1", {}, 512, 256, 256, 2},
        {"512 onto 100 x 100", {}, 512, 100, 100, 3},
        {"a stretch of 2", {2, 0}, 512, 800, 600, 1},
        {"a stretch of -2 reads as 2", {-2, 0}, 512, 800, 600, 1},
        {"a leap of 1/64 of the picture", {1, 1.0f / 64}, 512, 800, 600, 4},
        {"no stretch and no leap", {0, 0}, 512, 10, 10, 0},
        {"unknown", TextureReach::unknown(), 512, 800, 600, kAllLevels},
        {"an infinite leap", {1, inf}, 512, 800, 600, kAllLevels},
        {"not a number", {std::numeric_limits<float>::quiet_NaN(), 0}, 512, 800, 600, kAllLevels},
        {"no viewport", {}, 512, 0, 600, kAllLevels},
    };
    // Each case passes the same side as the texture's width and height.
    for (const Case& c : cases)
        EXPECT_EQ(highestLevelRead(c.reach, c.texture, c.texture, c.viewportWidth, c.viewportHeight), c.level)
            << c.what;
}

}  // namespace
