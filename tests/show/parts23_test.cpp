// Parts two and three without GL: the effect a "postEffect" value chooses and
// the wobble of the pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "show/qPart3.h"
#include "show/qWobblingPictures.h"

namespace {

const char* effectName(Part3Effect e) {
    switch (e) {
    case Part3Effect::Pixel: return "pixel";
    case Part3Effect::FishEye: return "fishEye";
    case Part3Effect::RadialBlur: return "radialBlur";
    case Part3Effect::None: return "none";
    }
    return "?";
}

TEST(Part3, PostEffectChoosesByItsIntegerPartTowardZero) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float value;
        Part3Effect effect;
    } cases[] = {
        {0, Part3Effect::Pixel},          {0.99f, Part3Effect::Pixel},      {1.0f, Part3Effect::FishEye},
        {1.999f, Part3Effect::FishEye},   {2.5f, Part3Effect::RadialBlur}, {3.0f, Part3Effect::None},
        {-0.5f, Part3Effect::Pixel},      {-1.0f, Part3Effect::None},      {7, Part3Effect::None},
        // Far beyond any int, and not a number: no effect rather than an overflow.
        {1e30f, Part3Effect::None},       {-1e30f, Part3Effect::None},     {inf, Part3Effect::None},
        {nan, Part3Effect::None},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(effectName(chooseEffect(c.value)), effectName(c.effect)) << "postEffect " << c.value;
}

TEST(WobblingPictures, TheWobbleCirclesTheCurvePositionWithinItsBounds) {
    struct Case {
        float t, phaseY, phaseX;
        Vec2 offset;  // from the curve's position
    } cases[] = {
        {0, 0, 0, {0.3f, 0}},
        {0, 1.5707964f, 0, {0.3f, 0.3f}},
        {1.1f, -1.1f, -1.1f, {0.3f, 0}},
        {3.1415927f, 0, 0, {-0.3f, 0}},
        // Picture 04 of part two a second in: sin(9.9), cos(3.1).
        {1, 8.9f, 2.1f, {0.3f * std::cos(3.1f), 0.3f * std::sin(9.9f)}},
    };
    const Vec2 at{0.25f, -0.5f};
    for (const Case& c : cases) {
        const Vec2 got = wobbled(at, c.t, c.phaseY, c.phaseX);
        EXPECT_NEAR(got[0] - at[0], c.offset[0], 1e-6) << "t " << c.t;
        EXPECT_NEAR(got[1] - at[1], c.offset[1], 1e-6) << "t " << c.t;
    }
    // Over a long run the picture stays within 0.3 of its place on each axis
    // and reaches both ends: the wobble does not add up from frame to frame.
    Vec2 low{0, 0}, high{0, 0};
    for (int frame = 0; frame < 20000; ++frame) {
        const Vec2 got = wobbled(at, frame * 0.01f, 0.7f, 3.5f);
        for (int k = 0; k < 2; ++k) {
            low[k] = std::fmin(low[k], got[k] - at[k]);
            high[k] = std::fmax(high[k], got[k] - at[k]);
        }
    }
    for (int k = 0; k < 2; ++k) {
        EXPECT_GE(low[k], -kWobble - 1e-6f) << "axis " << k;
        EXPECT_LE(high[k], kWobble + 1e-6f) << "axis " << k;
        EXPECT_LT(low[k], -0.299f) << "axis " << k;
        EXPECT_GT(high[k], 0.299f) << "axis " << k;
    }
}

}  // namespace
