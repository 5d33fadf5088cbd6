/*
 * Tests qParameter key curves. setKey builds a map from time to key, evaluate reads that map with
 * the curve's interpolation code, and addSideKeys and setAllValues rewrite the keys in place.
 * qParameter3D holds three curves that do not share keys. The cases fix what each mode returns
 * before, at, between and after keys, including codes outside the named set and curves with no
 * keys or with one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "timeline/qParameter.h"

namespace {

std::unique_ptr<qParameter> curve(int interpolation, const std::vector<std::pair<float, float>>& keys) {
    auto p = std::make_unique<qParameter>();
    // The interpolation is set before any key is added.
    p->interpolation = interpolation;
    for (const auto& k : keys) p->setKey(k.first, k.second);
    return p;
}

// A reference cosine ease: with o = 0.25 from 0 to 10 it gives 10 * (1 - cos(pi/4)) / 2, about
// 1.4645.
float cosEase(float v0, float v1, float o) {
    return static_cast<float>(v0 + (v1 - v0) * (1.0 - std::cos(3.14159265358979323846 * o)) * 0.5);
}

struct Case {
    int interpolation;
    float time;
    float expected;
};

}  // namespace

TEST(KeyCurve, TwoKeysPerInterpolation) {
    // Keys (0, 0) and (1, 10); 0 and 7 are codes outside the table and ease like "cos".
    const float ease = cosEase(0, 10, 0.25f);
    const Case cases[] = {
        // before the first key, at it, between, at the last, after it
        {qParameter::Flat, -1.0f, 0.0f},   {qParameter::Flat, 0.0f, 0.0f},    {qParameter::Flat, 0.25f, 0.0f},
        {qParameter::Flat, 1.0f, 0.0f},    {qParameter::Flat, 1.0001f, 10.0f}, {qParameter::Flat, 5.0f, 10.0f},
        {qParameter::Linear, -1.0f, 0.0f}, {qParameter::Linear, 0.0f, 0.0f},  {qParameter::Linear, 0.25f, 2.5f},
        {qParameter::Linear, 1.0f, 10.0f}, {qParameter::Linear, 5.0f, 10.0f},
        {qParameter::Cos, -1.0f, 0.0f},    {qParameter::Cos, 0.25f, ease},    {qParameter::Cos, 0.5f, 5.0f},
        {qParameter::Cos, 1.0f, 10.0f},    {qParameter::Cos, 5.0f, 10.0f},
        {qParameter::Spline, -1.0f, 0.0f}, {qParameter::Spline, 0.25f, 2.5f}, {qParameter::Spline, 1.0f, 10.0f},
        {qParameter::Spline, 5.0f, 10.0f},
        {qParameter::Mixed, 0.25f, ease},  {qParameter::Mixed, 1.0f, 10.0f},  {qParameter::Mixed, -1.0f, 0.0f},
        {0, 0.25f, ease},                  {7, 0.25f, ease},
    };
    for (const Case& c : cases) {
        auto p = curve(c.interpolation, {{0, 0}, {1, 10}});
        EXPECT_FLOAT_EQ(p->evaluate(c.time), c.expected) << "mode " << c.interpolation << " t " << c.time;
    }
    EXPECT_NEAR(ease, 1.4645f, 1e-4f);
}

TEST(KeyCurve, FlatTakesTheKeyBeforeExactlyAtAKey) {
    auto flat = curve(qParameter::Flat, {{0, 0}, {1, 10}, {2, 20}});
    // Flat at exactly 1 and at exactly 2 still returns the previous key's value, while Linear
    // already reaches the value of the key at that time.
    EXPECT_EQ(flat->evaluate(1.0f), 0.0f);
    EXPECT_EQ(flat->evaluate(1.5f), 10.0f);
    EXPECT_EQ(flat->evaluate(2.0f), 10.0f);
    auto linear = curve(qParameter::Linear, {{0, 0}, {1, 10}, {2, 20}});
    EXPECT_EQ(linear->evaluate(1.0f), 10.0f);
    EXPECT_EQ(linear->evaluate(2.0f), 20.0f);
}

TEST(KeyCurve, NoKeysAndOneKey) {
    // Codes 0 to 5 all agree: with no keys the value is 0 everywhere, and with one key it is that
    // key's value at any time.
    for (int mode : {0, 1, 2, 3, 4, 5}) {
        auto empty = curve(mode, {});
        auto single = curve(mode, {{0.5f, 7}});
        for (float t : {-3.0f, 0.0f, 0.5f, 0.75f, 9.0f}) {
            EXPECT_EQ(empty->evaluate(t), 0.0f) << mode;
            EXPECT_EQ(single->evaluate(t), 7.0f) << mode;
        }
    }
}

TEST(KeyCurve, SplineOnThreeKeys) {
    // The keys rise and fall symmetrically about time 1, so 0.5 and 1.5 both give 0.625.
    auto p = curve(qParameter::Spline, {{0, 0}, {1, 1}, {2, 0}});
    const Case cases[] = {
        {4, 0.0f, 0.0f}, {4, 0.5f, 0.625f}, {4, 1.0f, 1.0f}, {4, 1.5f, 0.625f}, {4, 2.0f, 0.0f},
        // o = 0.25 in the first segment: L 0.25, a1 0.03125, E1 = 1 + 0.75 = 1.75
        {4, 0.25f, 0.96875f * 0.25f + 0.03125f * 1.75f},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(p->evaluate(c.time), c.expected) << c.time;
}

TEST(KeyCurve, SetKeyReplacesAnEqualTime) {
    qParameter p;
    p.setKey(0.5f, 1);
    p.setKey(0.5f, 2);
    ASSERT_EQ(p.keys.size(), 1u);
    // The key that replaces the first keeps its time, takes the new value and starts with kind
    // Cos.
    EXPECT_EQ(p.keys.at(0.5f).value, 2.0f);
    EXPECT_EQ(p.keys.at(0.5f).kind, qParameter::Cos);
    EXPECT_EQ(p.keys.at(0.5f).time, 0.5f);
}

TEST(KeyCurve, SideKeys) {
    struct SideCase {
        std::vector<std::pair<float, float>> keys;
        float delta, value;
        std::vector<std::pair<float, float>> after;
    };
    // addSideKeys puts a key with the given value at delta before and after each key. With keys 0,
    // 0.5 and 1 and delta 0.5, the side keys land on existing times and replace them, so all
    // become 9. A delta of 0 overwrites each key's own value, and an empty curve stays empty.
    const SideCase cases[] = {
        {{{0, 3}, {1, 5}}, 0.25f, 0, {{-0.25f, 0}, {0, 3}, {0.25f, 0}, {0.75f, 0}, {1, 5}, {1.25f, 0}}},
        {{{0, 1}, {0.5f, 2}, {1, 3}}, 0.5f, 9, {{-0.5f, 9}, {0, 9}, {0.5f, 9}, {1, 9}, {1.5f, 9}}},
        {{{0, 1}, {1, 2}}, 0, 4, {{0, 4}, {1, 4}}},
        {{}, 0.5f, 4, {}},
    };
    for (const SideCase& c : cases) {
        auto p = curve(qParameter::Linear, c.keys);
        p->addSideKeys(c.delta, c.value);
        std::vector<std::pair<float, float>> got;
        for (const auto& k : p->keys) got.emplace_back(k.first, k.second.value);
        EXPECT_EQ(got, c.after) << "delta " << c.delta;
    }
}

TEST(KeyCurve, SetAllValuesKeepsTimes) {
    auto p = curve(qParameter::Linear, {{0, 1}, {2, 5}});
    p->setAllValues(3);
    EXPECT_EQ(p->keys.size(), 2u);
    // Both keys now hold 3, so Linear between them gives 3.
    EXPECT_EQ(p->evaluate(1), 3.0f);
    qParameter empty;
    empty.setAllValues(3);
    EXPECT_TRUE(empty.keys.empty());
}

TEST(KeyCurve, RecordsHoldIndependentCurves) {
    qParameter3D r;
    r.x.setKey(0, 1);
    r.z.interpolation = qParameter::Linear;
    r.z.setKey(0, 0);
    r.z.setKey(1, 2);
    // x has one key and gives 1 everywhere, y has none and gives 0, and z goes linearly from 0 to
    // 2, giving 1 at 0.5.
    EXPECT_EQ(r.x.evaluate(0.5f), 1.0f);
    EXPECT_EQ(r.y.evaluate(0.5f), 0.0f);
    EXPECT_EQ(r.z.evaluate(0.5f), 1.0f);
}
