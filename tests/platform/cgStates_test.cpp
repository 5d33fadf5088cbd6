// Render and sampler states an effect names: what the layer refuses, and
// with which message (no GL needed).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cg/Cg.h"
#include "platform/cg/CgStates.h"

namespace {

// What an effect with a state the layer does not take says, with the line.
TEST(CgStateErrors, UnknownStatesAndValuesAreCompileErrors) {
    // Each case pairs an assignment with text the compiler listing must contain.
    struct Case {
        const char* assignment;
        const char* expect;
    } cases[] = {
        {"Blending = true", "(3) : error: unknown state \"Blending\""},
        {"BlendEnable = maybe", "(3) : error: invalid value \"maybe\" for state \"BlendEnable\""},
        {"BlendFunc = int2(SrcAlpha, Less)", "(3) : error: invalid value \"int2(SrcAlpha, Less)\" for state \"BlendFunc\""},
        {"BlendFunc = SrcAlpha", "(3) : error: state \"BlendFunc\" takes 2 values, not \"SrcAlpha\""},
        {"DepthFunc[1] = Less", "(3) : error: state \"DepthFunc\" takes no index"},
        {"LightEnable[8] = true", "(3) : error: index 8 of state \"LightEnable\" is outside 0 to 7"},
        {"StencilRef = 1.5", "(3) : error: invalid value \"1.5\" for state \"StencilRef\""},
        {"LineWidth = 1 < 2", "(3) : error: invalid value \"1 < 2\" for state \"LineWidth\""},
        {"TexGenQMode[0] = SphereMap", "(3) : error: invalid value \"SphereMap\" for state \"TexGenQMode\""},
    };
    // One context serves every case; each failed cgCreateEffect replaces the last listing.
    CGcontext context = cgCreateContext();
    for (const Case& c : cases) {
        // The assignment lands on the third line of the source, so each expected message begins
        // "(3) :".
        const std::string source = "technique t {\n  pass p {\n    " + std::string(c.assignment) + ";\n  }\n}\n";
        EXPECT_EQ(cgCreateEffect(context, source.c_str(), nullptr), nullptr) << c.assignment;
        // Each refusal must be reported as a compiler error, not as any other Cg error.
        EXPECT_EQ(cgGetError(), CG_COMPILER_ERROR);
        std::string listing = cgGetLastListing(context) ? cgGetLastListing(context) : "";
        EXPECT_NE(listing.find(c.expect), std::string::npos) << listing;
    }
    // A sampler state the layer does not know fails even when no program reads the sampler.
    const char* sampler = "sampler2D s = sampler_state {\n  MinFilter = Linear;\n  Anisotropy = 4;\n};\n";
    EXPECT_EQ(cgCreateEffect(context, sampler, nullptr), nullptr);
    std::string listing = cgGetLastListing(context) ? cgGetLastListing(context) : "";
    EXPECT_NE(listing.find("(3) : error: unknown sampler state \"Anisotropy\""), std::string::npos) << listing;
    cgDestroyContext(context);
}

// cgx::literalValues accepts typed constructors, braced lists with spaced signs, true, hex, and
// the u, f and h suffixes, and refuses names, expressions and empty text.
TEST(CgStateValues, LiteralsAndTheirNumbers) {
    struct Case {
        const char* text;
        bool ok;
        std::vector<double> values;
    } cases[] = {
        {"float4(1, 0.5, -2, 1e1)", true, {1, 0.5, -2, 10}},
        {"{ - 0.5, + 2 }", true, {-0.5, 2}},
        {"true", true, {1}},
        {"int2(0x10, 3u)", true, {16, 3}},
        {"float2(1.5f, 2h)", true, {1.5, 2}},
        {"someParameter", false, {}},
        {"1 + 2", false, {}},
        {"", false, {}},
    };
    for (const Case& c : cases) {
        std::vector<double> values;
        EXPECT_EQ(cgx::literalValues(c.text, values), c.ok) << c.text;
        // Values are compared only when parsing succeeds; after a refusal their contents are not
        // checked.
        if (c.ok) {
            EXPECT_EQ(values, c.values) << c.text;
        }
    }
}

}  // namespace
