// Part four-and-a-half without GL: the attractor cloud's colour ramp.
#include <gtest/gtest.h>

#include "assets/qPalette.h"
#include "effects/qParticlesNimbral.h"
#include "show/qPart4_5.h"

namespace {

// A grey key at 0.5 is added before the ramp is set. The expected count of five keys, and the
// red-to-orange blend at 0.45, show that setPart4_5Ramp drops keys already in the palette instead
// of merging them.
TEST(Part4_5, RampColoursParticlesByLife) {
    qParticlesNimbralStatic4 cloud;
    const float grey[3] = {0.5f, 0.5f, 0.5f};
    cloud.palette.addColor(0.5f, grey);  // a key the ramp must drop
    setPart4_5Ramp(cloud.palette);
    // The cloud's palette comes with wrap on, and setting the ramp must leave that flag as it
    // found it.
    EXPECT_TRUE(cloud.palette.wrap) << "the set's wrap flag stays";
    EXPECT_EQ(cloud.palette.keys.size(), 5u);
    struct Case {
        const char* what;
        float life;
        PaletteColor want;
    } cases[] = {
        {"new particles are white", 0, {1, 1, 1}},
        {"pink", 0.2f, {0.75f, 0.5f, 0.5f}},
        {"red", 0.3f, {1, 0, 0}},
        {"orange", 0.6f, {1, 0.5f, 0}},
        {"white again", 0.8f, {1, 1, 1}},
        {"past 0.8: white up to the wrap", 0.9f, {1, 1, 1}},
        // Between keys: the cosine blend of the two, half and half in the middle.
        {"between pink and red", 0.25f, {0.875f, 0.25f, 0.25f}},
        {"between red and orange", 0.45f, {1, 0.25f, 0}},
        {"a quarter from orange to white", 0.65f, {1, 0.5f + 0.5f * 0.1464466f, 0.1464466f}},
    };
    // Between keys the ramp blends by (1 - cos(pi f)) / 2. At 0.65, f = (0.65 - 0.6) / 0.2 = 0.25,
    // which gives 0.1464466. Green then runs from orange's 0.5 towards white's 1 to 0.5732, and
    // blue from 0 to 0.1464.
    for (const Case& c : cases) {
        const PaletteColor got = cloud.palette.getColor(c.life);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], c.want[k], 1e-5f) << c.what << " channel " << k;
    }
}

// A palette that starts unwrapped stays unwrapped. Its keys still run from 0 to 0.8, so the ramp's
// range does not depend on the wrap flag.
TEST(Part4_5, RampKeepsAPaletteUnwrappedWhenItWasSo) {
    qPalette palette;
    palette.wrap = false;
    setPart4_5Ramp(palette);
    EXPECT_FALSE(palette.wrap);
    EXPECT_EQ(palette.keys.begin()->first, 0.0f);
    EXPECT_EQ(palette.keys.rbegin()->first, 0.8f);
}

}  // namespace
