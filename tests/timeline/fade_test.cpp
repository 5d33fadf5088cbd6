/*
 * Checks that each fade's init widens a window given as one point in time into fixed bounds, and
 * checks the grey-level helpers at chosen points. Cross-fades are centred on their time with
 * 0.7854 on each side, which is about pi/4. The opening fade runs forward 6.9 from its time. The
 * closing fade ends at its time and starts 2 earlier.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "timeline/qFade.h"

namespace {

template <typename Fade>
std::unique_ptr<qFade> made(float time) {
    // start and end are both set to the given time, so init alone decides the window.
    auto fade = std::make_unique<Fade>();
    fade->start = time;
    fade->end = time;
    EXPECT_TRUE(fade->init());
    return fade;
}

}  // namespace

TEST(Fades, WindowsAfterInit) {
    struct Case {
        std::unique_ptr<qFade> fade;
        float start, end;
    };
    Case cases[] = {
        {made<qFadeBegin>(0.0f), 0.0f, 6.9f},         {made<qFade12>(52.8f), 52.0146f, 53.5854f},
        {made<qFade23>(79.5f), 78.7146f, 80.2854f},   {made<qFade34>(119.0f), 118.2146f, 119.7854f},
        {made<qFade45>(165.3f), 164.5146f, 166.0854f}, {made<qFade56>(211.9f), 211.1146f, 212.6854f},
        {made<qFadeEnd>(217.0f), 215.0f, 217.0f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(c.fade->start, c.start, 1e-4) << c.start;
        EXPECT_NEAR(c.fade->end, c.end, 1e-4) << c.end;
    }
    // No two windows overlap.
    for (size_t i = 0; i + 1 < std::size(cases); ++i) EXPECT_LT(cases[i].fade->end, cases[i + 1].fade->start);
}

TEST(Fades, CrossFadeScaleIsAboutAHalf) {
    auto fade = made<qFade34>(119.0f);
    EXPECT_NEAR(static_cast<qFade34*>(fade.get())->scale, 0.5f, 1e-5);
}

// Across a cross-fade, the argument of crossFadeGrey runs from 0 to pi/2. Grey is 1 at both edges
// and 0 at pi/4, the centre. fadeBeginGrey falls linearly from 1 to 0 over 6.9. fadeEndGrey takes
// the seconds since 215 and falls from 1 to 0 over 2.
TEST(Fades, GreyValues) {
    float scale = 0;
    {
        float start = 52.8f, end = 52.8f;
        // Only the returned scale is used here; the scratch window is discarded.
        scale = crossFadeWindow(start, end);
    }
    const float kPi = 3.14159265f;
    struct Case {
        const char* what;
        float got, want, tolerance;
    };
    const Case cases[] = {
        {"opening fade at 0", fadeBeginGrey(0.0f, 6.9f), 1.0f, 1e-6f},
        {"opening fade at 3.45", fadeBeginGrey(3.45f, 6.9f), 0.5f, 1e-6f},
        {"opening fade at 6.9", fadeBeginGrey(6.9f, 6.9f), 0.0f, 1e-6f},
        {"cross-fade at its start", crossFadeGrey(0.0f, scale), 1.0f, 1e-6f},
        {"cross-fade at a quarter", crossFadeGrey(kPi / 8, scale), 1.0f - std::sin(kPi / 4), 1e-4f},
        {"cross-fade at its centre", crossFadeGrey(kPi / 4, scale), 0.0f, 1e-4f},
        {"cross-fade at its end", crossFadeGrey(kPi / 2, scale), 1.0f, 1e-4f},
        {"closing fade at 215", fadeEndGrey(0.0f), 1.0f, 1e-6f},
        {"closing fade at 216", fadeEndGrey(1.0f), 0.5f, 1e-6f},
        {"closing fade at 217", fadeEndGrey(2.0f), 0.0f, 1e-6f},
    };
    for (const Case& c : cases) EXPECT_NEAR(c.got, c.want, c.tolerance) << c.what;
}
