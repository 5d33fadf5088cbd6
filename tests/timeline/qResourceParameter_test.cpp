#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TimelineTestUtil.h"
#include "timeline/qResourceParameter.h"

using timelinetest::loadResource;

namespace {

using Keys = std::vector<std::pair<float, float>>;

Keys keysOf(const qParameter& p) {
    Keys k;
    // Flattens the key map into (time, value) pairs, in the order the map holds them.
    for (const auto& e : p.keys) k.emplace_back(e.first, e.second.value);
    return k;
}

std::string param(const std::string& name, const std::string& value) {
    return "<parameter name=\"" + name + "\" value=\"" + value + "\"/>";
}

std::string resource(const std::string& type, const std::string& body, const std::string& attrs = "") {
    return "<resource type=\"" + type + "\" name=\"c\"" + attrs + ">" + body + "</resource>";
}

// The curves of a loaded curve resource, x first.
std::vector<const qParameter*> curvesOf(qResource& r) {
    qParameter* one = nullptr;
    qParameter2D* two = nullptr;
    qParameter3D* three = nullptr;
    r.getParameter(one);
    r.getParameter2D(two);
    r.getParameter3D(three);
    // The getters are tried in order, 1D, then 2D, then 3D, and the first non-null pointer decides
    // the result. If none is filled the list is empty.
    if (one) return {one};
    if (two) return {&two->x, &two->y};
    if (three) return {&three->x, &three->y, &three->z};
    return {};
}

}  // namespace

TEST(CurveResource, KeyValues) {
    struct Row {
        const char* type;
        const char* value;
        std::vector<Keys> keys;  // per curve
    };
    const Row rows[] = {
        {"parameter", "0.25", {{{0.25f, 0}}}},
        {"parameter", "0.25,1,7", {{{0.25f, 1}}}},
        {"parameter", "abc,1", {{{0, 1}}}},
        {"parameter", ",0.25,,1", {{{0.25f, 1}}}},
        {"parameter", "1.5s,2", {{{1.5f, 2}}}},
        {"parameter", "0.5,", {{{0.5f, 0}}}},
        // numbers that are not finite read as 0
        {"parameter", "inf,1", {{{0, 1}}}},
        {"parameter", "nan,2", {{{0, 2}}}},
        {"parameter", "0.5,1e999", {{{0.5f, 0}}}},
        {"parameter", "0.5,-nan", {{{0.5f, 0}}}},
        {"parameter2D", "0.5,2", {{{0.5f, 2}}, {{0.5f, 0}}}},
        {"parameter3D", "0.5,1,2,3", {{{0.5f, 1}}, {{0.5f, 2}}, {{0.5f, 3}}}},
        {"parameter3D", "0.5,1,2,3,4", {{{0.5f, 1}}, {{0.5f, 2}}, {{0.5f, 3}}}},
    };
    for (const Row& row : rows) {
        auto r = loadResource("c1", resource(row.type, param("interpolate", "linear") + param("k", row.value)));
        EXPECT_TRUE(r.loaded);
        auto curves = curvesOf(*r.resource);
        ASSERT_EQ(curves.size(), row.keys.size()) << row.type;
        for (size_t i = 0; i < curves.size(); ++i) {
            EXPECT_EQ(keysOf(*curves[i]), row.keys[i]) << row.type << " " << row.value << " curve " << i;
            EXPECT_EQ(curves[i]->interpolation, qParameter::Linear);
        }
    }
}

TEST(CurveResource, KeyOrderFollowsNames) {
    struct Row {
        std::string body;
        Keys keys;
    };
    const Row rows[] = {
        {param("a", "0.5,1") + param("b", "0.5,2"), {{0.5f, 2}}},
        {param("a", "0.5,2") + param("b", "0.5,1"), {{0.5f, 1}}},
        {param("9", "0,1") + param("10", "0,2"), {{0, 1}}},  // "10" sorts before "9"
        {param("enable", "0") + param("x", "1,3"), {{0, 0}, {1, 3}}},
        {param("k", "0.5, 1"), {{0.5f, 0}}},  // cut at the blank
        {"", {}},
    };
    for (const Row& row : rows) {
        auto r = loadResource("c2", resource("parameter", param("interpolate", "cos") + row.body));
        auto curves = curvesOf(*r.resource);
        ASSERT_EQ(curves.size(), 1u);
        EXPECT_EQ(keysOf(*curves[0]), row.keys) << row.body;
    }
}

TEST(CurveResource, InterpolationWords) {
    struct Row {
        const char* type;
        const char* word;
        int code;
    };
    const Row rows[] = {
        {"parameter", "flat", 1},    {"parameter", "linear", 2},   {"parameter", "cos", 3},
        {"parameter", "spline", 4},  {"parameter", "mixed", 5},    {"parameter2D", "flat", 1},
        {"parameter2D", "mixed", 5}, {"parameter3D", "linear", 2}, {"parameter3D", "spline", 4},
    };
    for (const Row& row : rows) {
        auto r = loadResource("c3", resource(row.type, param("interpolate", row.word) + param("k", "0,1")));
        for (const qParameter* c : curvesOf(*r.resource)) EXPECT_EQ(c->interpolation, row.code) << row.word;
    }
}

TEST(CurveResource, DisabledKeepsEmptyCurves) {
    for (const char* type : {"parameter", "parameter2D", "parameter3D"}) {
        // A disabled resource still reports loaded and still has its curves, but each curve has no
        // keys and interpolation 0, so it evaluates to 0.
        auto r = loadResource("c4", resource(type, param("interpolate", "spline") + param("k", "0.5,1,2,3"),
                                             " enable=\"false\""));
        EXPECT_TRUE(r.loaded);
        auto curves = curvesOf(*r.resource);
        ASSERT_FALSE(curves.empty());
        for (const qParameter* c : curves) {
            EXPECT_TRUE(c->keys.empty());
            EXPECT_EQ(c->interpolation, 0);
            EXPECT_EQ(c->evaluate(0.5f), 0.0f);
        }
    }
}

TEST(CurveResourceDeath, UnacceptedInterpolationIsFatal) {
    struct Row {
        const char* type;
        std::string body;
        const char* attrs;
        const char* message;
    };
    const Row rows[] = {
        {"parameter3D", param("interpolate", "flat"), "", "Morvane: flat INTERPOLATE TYPE NOT SUPPORTED"},
        {"parameter", "", "", "Morvane:  INTERPOLATE TYPE NOT SUPPORTED"},
        {"parameter2D", param("interpolate", "Cos"), "", "Morvane: Cos INTERPOLATE TYPE NOT SUPPORTED"},
        {"parameter", param("interpolate", "LINEAR"), " enable=\"no\"", "Morvane: LINEAR INTERPOLATE TYPE NOT SUPPORTED"},
    };
    for (const Row& row : rows)
        EXPECT_EXIT(loadResource("c5", resource(row.type, row.body, row.attrs)), ::testing::ExitedWithCode(255),
                    row.message)
            << row.type;
}

TEST(CurveResource, PublishesNothing) {
    // Loading a curve resource must leave the registry's size unchanged, unlike the palette
    // colours, which are published.
    const size_t before = floatRegistry.size();
    auto r = loadResource("c6", resource("parameter2D", param("interpolate", "cos") + param("k", "0,1,2")));
    EXPECT_EQ(floatRegistry.size(), before);
}
