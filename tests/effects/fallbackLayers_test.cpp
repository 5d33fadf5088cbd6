// The layers of the fixed-function radial and motion blurs.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

#include "effects/qPostEffects.h"

namespace {

struct LayerCase {
    const char* name;
    float length;
    float res;
    size_t layers;
    float last;          // the last offset
    float sum;           // the weight sum
    float firstOpacity;  // 2 x weight / sum of the layer at 0
};

void PrintTo(const LayerCase& c, std::ostream* os) { *os << c.name; }

class FallbackLayers : public ::testing::TestWithParam<LayerCase> {};

TEST_P(FallbackLayers, CountLastOffsetAndOpacities) {
    const LayerCase& c = GetParam();
    const std::vector<float> offsets = fallbackLayerOffsets(c.length, c.res);
    ASSERT_EQ(offsets.size(), c.layers);
    if (offsets.empty()) {
        EXPECT_EQ(fallbackWeightSum(offsets, c.length), 0.0f);
        return;
    }
    EXPECT_EQ(offsets.front(), 0.0f);
    EXPECT_NEAR(offsets.back(), c.last, 1e-4);
    const float sum = fallbackWeightSum(offsets, c.length);
    EXPECT_NEAR(sum, c.sum, 0.01);
    EXPECT_NEAR(2 / sum, c.firstOpacity, 1e-4);
    for (size_t i = 1; i < offsets.size(); ++i) EXPECT_GT(offsets[i], offsets[i - 1]);
    EXPECT_LT(offsets.back(), c.length);
}

const LayerCase kLayerCases[] = {
    {"RadialDefaults", 0.54f, 0.9487f, 52, 0.5376f, 17.58f, 0.1138f},
    {"MotionDefaults", 0.355f, 0.8128f, 29, 0.3445f, 10.12f, 0.1976f},
    // 54 additions of 0.01 in single precision stay below 0.54.
    {"RadialStepOfAHundredth", 0.54f, 1.0f, 55, 0.5399998f, 18.50f, 0.1081f},
    {"ZeroLength", 0.0f, 0.9487f, 0, 0, 0, 0},
    {"NegativeLength", -0.3f, 0.9487f, 0, 0, 0, 0},
    // res 0 makes the step infinite: the layer at 0 only.
    {"ZeroRes", 0.54f, 0.0f, 1, 0.0f, 1.0f, 2.0f},
    {"NegativeRes", 0.54f, -0.5f, 0, 0, 0, 0},
    // A step far below the length would need millions of layers: they are
    // capped and spread over the whole length instead.
    {"TinyStep", 0.54f, 1e6f, kMaxFallbackLayers, 0.5379f, 85.83f, 0.0233f},
    // The show's strongest radial pulse (20 x 0.05) still fits under the cap.
    {"ShowPulse", 1.0f, 0.9487f, 95, 0.9908f, 32.13f, 0.0623f},
};

INSTANTIATE_TEST_SUITE_P(Cases, FallbackLayers, ::testing::ValuesIn(kLayerCases),
                         [](const ::testing::TestParamInfo<LayerCase>& info) { return std::string(info.param.name); });

TEST(FallbackLayersEdge, NotANumberDrawsNoLayers) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(fallbackLayerOffsets(nan, 0.9f).empty());
    EXPECT_TRUE(fallbackLayerOffsets(0.5f, nan).empty());
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_LE(fallbackLayerOffsets(inf, 0.9f).size(), static_cast<size_t>(kMaxFallbackLayers));
    EXPECT_LE(fallbackLayerOffsets(1e30f, 0.9f).size(), static_cast<size_t>(kMaxFallbackLayers));
}

}  // namespace
