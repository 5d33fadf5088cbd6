/*
 * Checks the image generators and curve builders: in-place operations on float images, radial
 * spots and discs, lattice and scalar hashes, tiling multi-octave value noise, palette-mapped
 * noise and sprite images, and sine and frequency-modulated wave curves. An image is a row-major
 * array of w × h floats that each operation rewrites in place. The helpers read one value by row
 * and column, measure the mean step between neighbouring columns or rows, and fill a fresh buffer
 * with noise. The noise-image test rebuilds its expected pixels from valueNoise and the same
 * palette, so it relies on the noise tests holding.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "assets/qGenerators.h"
#include "assets/qPalette.h"
#include "timeline/qParameter.h"

namespace {

using Values = std::vector<float>;

// Value (row, column) sits at row * w + column. The row is widened to size_t before the multiply,
// so the index is computed in size_t rather than int.
float at(const Values& image, int w, int row, int column) { return image[static_cast<size_t>(row) * w + column]; }

// Mean step between neighbouring columns (or rows) k and k + 1 for the given
// k; k = -1 stands for the last and the first, across the image's edge.
float meanStep(const Values& image, int w, int h, bool columns, int k) {
    float sum = 0;
    // n is how many differences are averaged: one per row when comparing two columns, one per
    // column when comparing two rows.
    const int n = columns ? h : w;
    const int side = columns ? w : h;
    // For k = -1, a is the last index and b is 0, so the step measured is the wrap across the
    // image's edge. Otherwise a = k and b = k + 1; on a 64-wide image, k = 31 compares columns 31
    // and 32.
    const int a = k < 0 ? side - 1 : k, b = k < 0 ? 0 : k + 1;
    for (int i = 0; i < n; ++i)
        sum += columns ? std::fabs(at(image, w, i, a) - at(image, w, i, b)) : std::fabs(at(image, w, a, i) - at(image, w, b, i));
    // Dividing by n keeps the measure per sample, so the wrap and middle steps of images with
    // different sizes are on one scale.
    return sum / static_cast<float>(n);
}

Values noise(int w, int h, float seed, float persistence) {
    // Prefilled with -7, below anything the range checks accept, so a pixel valueNoise leaves
    // unwritten fails them.
    Values v(static_cast<size_t>(w) * h, -7.0f);
    valueNoise(v.data(), w, h, seed, persistence);
    return v;
}

}  // namespace

TEST(ImageOperations, EachValueOfATinyImage) {
    const int w = 3, h = 2;
    // The image holds values outside [0, 1] (-1 and 2) for clamp and pow, and 0.49 and 0.5 on
    // either side of the threshold.
    const Values image = {0.2f, 0.5f, 0.8f, -1.0f, 2.0f, 0.49f};
    const Values other = {1.0f, 0.0f, 0.5f, 2.0f, -2.0f, 0.5f};
    struct Case {
        const char* name;
        std::function<void(float*)> op;
        Values expected;
    };
    // Each expectation is worked by hand. For example, lerp at 0.25 takes 0.2 towards 1.0 as 0.2 +
    // 0.8 * 0.25 = 0.4, sub gives 0.49 - 0.5 = -0.01, and div scalar gives 0.49 / 4 = 0.1225.
    const Case cases[] = {
        {"pow 2", [&](float* v) { imagePow(v, 2, w, h); }, {0.04f, 0.25f, 0.64f, 1.0f, 4.0f, 0.2401f}},
        {"lerp 0.25", [&](float* v) { imageLerp(v, other.data(), 0.25f, w, h); }, {0.4f, 0.375f, 0.725f, -0.25f, 1.0f, 0.4925f}},
        {"copy", [&](float* v) { imageCopy(v, other.data(), w, h); }, other},
        {"mul", [&](float* v) { imageMul(v, other.data(), w, h); }, {0.2f, 0.0f, 0.4f, -2.0f, -4.0f, 0.245f}},
        {"add", [&](float* v) { imageAdd(v, other.data(), w, h); }, {1.2f, 0.5f, 1.3f, 1.0f, 0.0f, 0.99f}},
        {"sub", [&](float* v) { imageSub(v, other.data(), w, h); }, {-0.8f, 0.5f, 0.3f, -3.0f, 4.0f, -0.01f}},
        {"add scalar", [&](float* v) { imageAddScalar(v, 0.5f, w, h); }, {0.7f, 1.0f, 1.3f, -0.5f, 2.5f, 0.99f}},
        {"mul scalar", [&](float* v) { imageMulScalar(v, -2, w, h); }, {-0.4f, -1.0f, -1.6f, 2.0f, -4.0f, -0.98f}},
        {"div scalar", [&](float* v) { imageDivScalar(v, 4, w, h); }, {0.05f, 0.125f, 0.2f, -0.25f, 0.5f, 0.1225f}},
        {"clamp", [&](float* v) { imageClamp(v, 0.3f, 0.6f, w, h); }, {0.3f, 0.5f, 0.6f, 0.3f, 0.6f, 0.49f}},
        {"threshold: exactly 0.5 is 1", [&](float* v) { imageThreshold(v, w, h); }, {0, 1, 1, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh copy of the image, so the operations never chain into one
        // another.
        Values v = image;
        c.op(v.data());
        for (size_t i = 0; i < v.size(); ++i) EXPECT_NEAR(v[i], c.expected[i], 1e-6f) << c.name << " value " << i;
    }
}

// On a 4 × 4 image the centre is row 2, column 2, and distance d is measured in image sides. The
// spot's numbers fit 1 - 4d², and the cosine spot's fit cos(pi d). The soft disc stays 1 while 2d
// is within the inner radius, then falls as a half cosine to 0 at 2d = 1.
TEST(ImageOperations, SpotsAndDiscsAroundTheCentre) {
    const int w = 4, h = 4;
    struct Case {
        const char* name;
        std::function<void(float*)> make;
        float centre, rowOneColumnTwo, rowOneColumnOne;
    };
    // Row 1, column 2 is a quarter from the centre; row 1, column 1 is 0.354 away.
    const float quarterDiagonal = std::sqrt(0.125f);
    const float pi = 3.14159265f;
    const Case cases[] = {
        {"spot", [&](float* v) { imageSpot(v, w, h); }, 1.0f, 0.75f, 0.5f},
        {"cosine spot", [&](float* v) { imageCosSpot(v, w, h); }, 1.0f, std::cos(pi / 4), std::cos(pi * quarterDiagonal)},
        {"soft disc, inner 0.5", [&](float* v) { imageSoftDisc(v, 0.5f, w, h); }, 1.0f, 1.0f,
         (std::cos(pi * (2 * quarterDiagonal - 0.5f) / 0.5001f) + 1) * 0.5f},
    };
    for (const Case& c : cases) {
        // Prefilled with -3, so a pixel a builder skips cannot pass as 0.
        Values v(16, -3.0f);
        c.make(v.data());
        EXPECT_NEAR(at(v, w, 2, 2), c.centre, 1e-5f) << c.name;
        EXPECT_NEAR(at(v, w, 1, 2), c.rowOneColumnTwo, 1e-5f) << c.name;
        EXPECT_NEAR(at(v, w, 1, 1), c.rowOneColumnOne, 1e-5f) << c.name;
        // At a corner d ≈ 0.707. This is past every shape's edge, so the value must be exactly 0.
        EXPECT_EQ(at(v, w, 0, 0), 0.0f) << c.name << ": corners are outside";
        EXPECT_NEAR(at(v, w, 0, 2), 0.0f, 1e-6f) << c.name << ": the edge's middle is half a side away";
    }
}

TEST(Hashes, KnownValuesAndTheirRange) {
    // Worked through the formulas with single-precision rounding.
    EXPECT_NEAR(latticeHash(0, 0, 0), 0.0046712f, 1e-5f);
    EXPECT_NEAR(latticeHash(3, 5, 0), 0.8362003f, 1e-4f);
    EXPECT_NEAR(latticeHash(5, 3, 0), 0.6821988f, 1e-4f);  // row and column are not interchangeable
    EXPECT_NEAR(latticeHash(7, 7, 1.5f), 0.4798998f, 1e-4f);
    EXPECT_NEAR(latticeHash(63, 63, 2), 0.4591222f, 1e-4f);
    EXPECT_NEAR(hashInt(1), 0.4580454f, 1e-4f);
    EXPECT_NEAR(hashInt(300), 0.4373012f, 1e-4f);
    EXPECT_NEAR(hashFloat(0.37f), 0.3755046f, 1e-4f);
    EXPECT_NEAR(hashFloat(1.25f), 0.1824708f, 1e-4f);
    // The two- and three-argument float hashes are the plain means of the single hashes, compared
    // to the last float bit.
    EXPECT_FLOAT_EQ(hashFloat2(0.37f, 1.25f), (hashFloat(0.37f) + hashFloat(1.25f)) * 0.5f);
    EXPECT_FLOAT_EQ(hashFloat3(0.37f, 1.25f, 0), (hashFloat(0.37f) + hashFloat(1.25f) + hashFloat(0)) / 3);

    // Negative and huge arguments index the table safely and stay in [0, 1).
    const float inf = std::numeric_limits<float>::infinity();
    // Each value is tried in every argument position, including INT_MIN and values near both ends
    // of int.
    for (int a : {-1, -4, -11, -2000000000, 2000000000, 46341, std::numeric_limits<int>::min()}) {
        for (float v : {latticeHash(a, 3, 0.5f), latticeHash(3, a, 0.5f), latticeHash(a, a, -9), hashInt(a)}) {
            EXPECT_GE(v, 0.0f) << a;
            EXPECT_LT(v, 1.0f) << a;
        }
    }
    // The list covers infinities, NaN, a tiny negative and magnitudes far beyond any table size.
    // Each result must still fall in [0, 1).
    for (float x : {-1e-9f, -2.5f, 1e30f, -1e30f, inf, -inf, std::nanf("")}) {
        const float v = hashFloat(x);
        EXPECT_GE(v, 0.0f) << x;
        EXPECT_LT(v, 1.0f) << x;
    }
}

// Every case has a side below 8. Each such image comes out exactly 0.5, the noise's midpoint, in
// every pixel.
TEST(ValueNoise, ImagesSmallerThanTheFirstLatticeAreFlat) {
    for (auto [w, h] : {std::pair{7, 7}, std::pair{1, 5}, std::pair{7, 2}}) {
        const Values v = noise(w, h, 3, 0.5f);
        for (float x : v) EXPECT_EQ(x, 0.5f) << w << "x" << h;
    }
    // With zero width and height, the null buffer must never be written.
    valueNoise(nullptr, 0, 0, 1, 0.5f);  // nothing to fill
}

TEST(ValueNoise, OneOctaveHitsTheLatticePoints) {
    // An 8 x 8 image has one octave whose 8 x 8 lattice points sit on the
    // pixels, with the whole persistence as its amplitude.
    const float p = 0.6f;
    const Values v = noise(8, 8, 2.5f, p);
    // Each lattice value is 0.5 + (hash - 0.5) * p; a hash of 0.8 with p = 0.6 gives 0.68.
    for (int j = 0; j < 8; ++j)
        for (int k = 0; k < 8; ++k)
            EXPECT_NEAR(at(v, 8, j, k), 0.5f + (latticeHash(j, k, 2.5f) - 0.5f) * p, 1e-5f) << j << "," << k;
}

TEST(ValueNoise, TilesAcrossBothEdges) {
    struct Case {
        int w, h;
        float persistence;
    };
    // The cases cover square and non-square images in both orientations, and persistences from
    // 0.25 to 0.6.
    for (const Case& c : {Case{64, 64, 0.25f}, Case{32, 128, 0.25f}, Case{128, 32, 0.5f}, Case{64, 64, 0.6f}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " persistence " + std::to_string(c.persistence));
        const Values v = noise(c.w, c.h, 11, c.persistence);
        for (bool columns : {true, false}) {
            SCOPED_TRACE(columns ? "left meets right" : "top meets bottom");
            // The step from the last column to the first is like the step
            // across the middle, where every lattice puts its cells' centres
            // just as it does at the edge.
            const int middle = (columns ? c.w : c.h) / 2 - 1;
            const float wrap = meanStep(v, c.w, c.h, columns, -1), centre = meanStep(v, c.w, c.h, columns, middle);
            // The wrap must lie within a factor of 1.5 of the middle step, either way.
            EXPECT_LE(wrap, 1.5f * centre);
            EXPECT_GE(wrap, centre / 1.5f);
        }
        // The octaves' amplitudes add up to the persistence.
        for (float x : v) {
            // With p = 0.25, every value must lie in [0.375, 0.625].
            EXPECT_GE(x, 0.5f - c.persistence / 2);
            EXPECT_LE(x, 0.5f + c.persistence / 2);
        }
    }
}

TEST(ValueNoise, TheSeedDecides) {
    // The same seed must give identical images, compared value by value, and a different seed must
    // change at least one value.
    EXPECT_EQ(noise(64, 32, 4, 0.5f), noise(64, 32, 4, 0.5f));
    EXPECT_NE(noise(64, 32, 4, 0.5f), noise(64, 32, 5, 0.5f));
}

TEST(ValueNoise, PersistenceOneSharesTheAmplitudeEqually) {
    // Four octaves (64 x 64), each a quarter: finite values around 0.5.
    const Values v = noise(64, 64, 1, 1.0f);
    for (float x : v) {
        ASSERT_TRUE(std::isfinite(x));
        EXPECT_GE(x, 0.0f);
        EXPECT_LE(x, 1.0f);
    }
    // A positive mean step between columns 10 and 11 shows the image is not flat.
    EXPECT_GT(meanStep(v, 64, 64, true, 10), 0.0f);
}

TEST(ImageBuilders, NoiseImageIsThePaletteAtTheNoise) {
    // A palette from black at 0 to white at 1 gives equal red, green and blue, so one expected
    // byte fits all three channels.
    qPalette grey;
    const float black[3] = {0, 0, 0}, white[3] = {1, 1, 1};
    grey.addColor(0, black);
    grey.addColor(1, white);
    const int w = 32, h = 16;
    // Prefilled with 7, so a byte the builder skips stands out.
    std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3, 7);
    makeNoiseImage(rgb.data(), w, h, 9, 0.5f, grey);
    const Values v = noise(w, h, 9, 0.5f);
    for (size_t i = 0; i < v.size(); ++i) {
        // The expected byte is the palette's red at the noise value times 255, truncated by the
        // int cast.
        const int expected = static_cast<int>(grey.getColor(v[i])[0] * 255.0f);
        for (int c = 0; c < 3; ++c) ASSERT_EQ(rgb[i * 3 + c], expected) << i;
    }
    std::vector<unsigned char> again(rgb.size());
    // A second build into a fresh buffer must match the first byte for byte.
    makeNoiseImage(again.data(), w, h, 9, 0.5f, grey);
    EXPECT_EQ(again, rgb);
}

TEST(ImageBuilders, SpriteIsASoftSpotOfNoise) {
    qPalette warm;
    const float dark[3] = {0.2f, 0.1f, 0}, light[3] = {1, 0.8f, 0.4f};
    // Both palette ends have red ≥ green ≥ blue. Any blend between them keeps that order, and so
    // does conversion to bytes.
    warm.addColor(0, dark);
    warm.addColor(1, light);
    const int w = 32, h = 32;
    auto sprite = [&](float seed) {
        std::vector<unsigned char> rgba(static_cast<size_t>(w) * h * 4);
        makeSpriteImage(rgba.data(), w, h, seed, 0.5f, 0.5f, 0.3f, 0.5f, 0.8f, warm);
        return rgba;
    };
    const auto a = sprite(1);
    auto alpha = [&](int row, int column) { return a[(static_cast<size_t>(row) * w + column) * 4 + 3]; };
    // The four corners and the middle of the top edge must be fully transparent.
    for (auto [row, column] : {std::pair{0, 0}, std::pair{0, 31}, std::pair{31, 0}, std::pair{31, 31}, std::pair{0, 16}})
        EXPECT_EQ(alpha(row, column), 0) << row << "," << column;
    // The centre must be well over 100 in alpha, and above a pixel near the left edge on the same
    // row.
    EXPECT_GT(alpha(16, 16), 100);
    EXPECT_GT(alpha(16, 16), alpha(16, 4));
    // The colour comes from the palette: red at least green at least blue.
    for (size_t i = 0; i < a.size(); i += 4) {
        EXPECT_GE(a[i], a[i + 1]);
        EXPECT_GE(a[i + 1], a[i + 2]);
    }
    // The same seed rebuilds the same bytes, and another seed changes them.
    EXPECT_EQ(sprite(1), a);
    EXPECT_NE(sprite(2), a);
}

TEST(CurveBuilders, SineWaveKeys) {
    // Amplitude 1, frequency 1, phase 90 degrees and 4 keys. Key i sits at time i/4 with value
    // sin(2 pi i/4 + 90°) = 1, 0, -1, 0.
    auto wave = makeSineWave(1, 1, 90, 4);
    ASSERT_EQ(wave->keys.size(), 4u);
    const float expected[4][2] = {{0, 1}, {0.25f, 0}, {0.5f, -1}, {0.75f, 0}};
    int i = 0;
    for (const auto& [time, key] : wave->keys) {
        EXPECT_FLOAT_EQ(time, expected[i][0]);
        EXPECT_NEAR(key.value, expected[i][1], 1e-6f) << time;
        EXPECT_EQ(key.kind, qParameter::Cos);
        ++i;
    }
    auto fast = makeSineWave(2, 3, 0, 12);
    ASSERT_EQ(fast->keys.size(), 12u);
    // Amplitude 2, frequency 3, 12 keys. At time 1/12 the curve gives 2 sin(2 pi * 3/12) = 2
    // sin(pi/2) = 2.
    EXPECT_NEAR(fast->evaluate(1.0f / 12), 2 * std::sin(2 * 3.14159265 * 3 / 12), 1e-5);
    // A zero or negative key count gives an empty curve.
    EXPECT_TRUE(makeSineWave(1, 1, 0, 0)->keys.empty());
    EXPECT_TRUE(makeSineWave(1, 1, 0, -3)->keys.empty());
}

TEST(CurveBuilders, FmWaveAccumulatesItsFrequency) {
    auto constant = [](float value) {
        auto curve = std::make_unique<qParameter>();
        curve->setKey(0, value);
        return curve;
    };
    struct Case {
        const char* name;
        float amplitude, frequency, phase;
    };
    const int count = 16;
    // Each curve is a one-key parameter, so it evaluates to that value at every time.
    for (const Case& c : {Case{"unit", 1, 2, 0}, Case{"scaled and turned", 0.5f, 3, 90}}) {
        auto wave = makeFmWave(*constant(c.amplitude), *constant(c.frequency), *constant(c.phase), count);
        ASSERT_EQ(wave->keys.size(), static_cast<size_t>(count)) << c.name;
        int i = 0;
        for (const auto& [time, key] : wave->keys) {
            EXPECT_FLOAT_EQ(time, static_cast<float>(i) / count) << c.name;
            // Key i holds the phase accumulated over i + 1 steps of 1/count. For the unit case,
            // key 0 is sin(2 pi * 2 * 1/16) = sin(pi/4), not sin(0).
            const double expected = c.amplitude * std::sin(2 * 3.14159265358979 * c.frequency * (i + 1) / count +
                                                           c.phase * 3.14159265358979 / 180);
            EXPECT_NEAR(key.value, expected, 1e-5) << c.name << " key " << i;
            ++i;
        }
    }
    // A frequency that rises: the phase runs ahead of a constant one's.
    auto rising = std::make_unique<qParameter>();
    // Linear from 1 at time 0 to 3 at time 1, so the frequency rises across the wave.
    rising->interpolation = qParameter::Linear;
    rising->setKey(0, 1);
    rising->setKey(1, 3);
    auto wave = makeFmWave(*constant(1), *rising, *constant(0), 8);
    float s = 0;
    int i = 0;
    for (const auto& [time, key] : wave->keys) {
        // Each step adds the frequency at the key's own time times 1/8. The sine is taken after
        // adding, which is why key 0 already includes one step.
        s += rising->evaluate(time) * (1.0f / 8);
        EXPECT_NEAR(key.value, std::sin(2 * 3.14159265358979 * s), 1e-5) << i++;
    }
    // A count of 0 gives an empty curve, even with constant inputs.
    EXPECT_TRUE(makeFmWave(*constant(1), *constant(1), *constant(0), 0)->keys.empty());
}
