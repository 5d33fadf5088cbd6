// The Cg layer on Mesa: programs written in Cg compile, bind and draw.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/CgLayerGL.h"
#include "platform/cg/CgCompiler.h"

using testsupport::drawQuad;
using testsupport::drawFullQuad;
using testsupport::makeTexture;
using testsupport::near;

namespace {

TEST_F(CgLayer, IdentityPairPassesTheTextureThrough) {
    const unsigned char left[4] = {200, 40, 10, 255};
    const unsigned char right[4] = {10, 90, 220, 255};
    GLuint tex = makeTexture(16, left, right);
    CGprogram vp = load(kPassVertex, "vsMain", CG_PROFILE_ARBVP1);
    CGprogram fp = load(kIdentity, "psMain", CG_PROFILE_ARBFP1);
    ASSERT_TRUE(vp && fp);
    bindPair(vp, fp);
    CGparameter sampler = cgGetNamedParameter(fp, "texture");
    ASSERT_NE(sampler, nullptr);
    cgGLSetTextureParameter(sampler, tex);
    cgGLEnableTextureParameter(sampler);
    drawFullQuad();
    EXPECT_TRUE(near(gl.pixel(8, 32), 200, 40, 10));
    EXPECT_TRUE(near(gl.pixel(56, 32), 10, 90, 220));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(CgLayer, UniformChangeIsSeenInTheNextDraw) {
    const char* src = R"(
float4 psMain(float2 uv : TEXCOORD0, uniform float level, uniform float3 tint) : COLOR
{
    return float4(tint * level, 1);
}
)";
    CGprogram vp = load(kPassVertex, "vsMain", CG_PROFILE_ARBVP1);
    CGprogram fp = load(src, "psMain", CG_PROFILE_ARBFP1);
    ASSERT_TRUE(vp && fp);
    bindPair(vp, fp);
    CGparameter level = cgGetNamedParameter(fp, "level");
    CGparameter tint = cgGetNamedParameter(fp, "tint");
    ASSERT_TRUE(level && tint);
    cgSetParameter3f(tint, 1.0f, 0.5f, 0.0f);
    cgSetParameter1f(level, 1.0f);
    drawFullQuad();
    EXPECT_TRUE(near(centre(), 255, 128, 0));
    cgSetParameter1f(level, 0.5f);
    drawFullQuad();
    EXPECT_TRUE(near(centre(), 128, 64, 0));
    // Values stay with the program across an unbind and a new bind.
    cgGLUnbindProgram(CG_PROFILE_ARBFP1);
    cgGLBindProgram(fp);
    drawFullQuad();
    EXPECT_TRUE(near(centre(), 128, 64, 0));
}

TEST_F(CgLayer, FragmentProgramAloneRunsOnTheFixedVertexStage) {
    const unsigned char colour[4] = {30, 160, 90, 255};
    GLuint tex = makeTexture(8, colour);
    CGprogram fp = load(R"(
float4 psMain(float2 uv : TEXCOORD0, float4 c : COLOR0, uniform sampler2D texture) : COLOR
{
    return tex2D(texture, uv) * c;
}
)", "psMain", CG_PROFILE_ARBFP1);
    ASSERT_TRUE(fp);
    bindPair(nullptr, fp);
    CGparameter sampler = cgGetNamedParameter(fp, "texture");
    cgGLSetTextureParameter(sampler, tex);
    cgGLEnableTextureParameter(sampler);
    glColor4f(1.0f, 0.5f, 1.0f, 1.0f);
    drawFullQuad();
    EXPECT_TRUE(near(centre(), 30, 80, 90));
}

TEST_F(CgLayer, GlstateMatricesFollowTheGLStateAfterTheBind) {
    const char* fs = "float4 psMain(float4 c : COLOR0) : COLOR { return c; }";
    CGprogram vp = load(kPassVertex, "vsMain", CG_PROFILE_ARBVP1);
    CGprogram fp = load(fs, "psMain", CG_PROFILE_ARBFP1);
    ASSERT_TRUE(vp && fp);
    bindPair(vp, fp);
    // The matrices are set after the bind, as an effect's 2D view does.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 2, 0, 2, -1, 1);  // only the lower left quarter of the quad below is visible
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor4f(1, 1, 0, 1);
    glBegin(GL_QUADS);
    glVertex2f(0, 0);
    glVertex2f(1, 0);
    glVertex2f(1, 1);
    glVertex2f(0, 1);
    glEnd();
    EXPECT_TRUE(near(gl.pixel(10, 10), 255, 255, 0));
    EXPECT_TRUE(near(gl.pixel(50, 50), 0, 0, 0));
}

// Cg as authors write it: each case compiles, loads and draws its colour.
struct SyntaxCase {
    const char* name;
    const char* source;
    int r, g, b;
};

// Shown by the test's listing and its failures as the case's name.
void PrintTo(const SyntaxCase& c, std::ostream* out) { *out << '"' << c.name << '"'; }

const SyntaxCase kSyntaxCases[] = {
    {"fixed types", "fixed4 psMain(fixed2 uv : TEXCOORD0) : COLOR { fixed3 c = fixed3(1, 0, 0); return fixed4(c, 1); }",
     255, 0, 0},
    {"half types", "half4 psMain(half2 uv : TEXCOORD0) : COLOR { half h = 0.5; return half4(h, h, 0, 1); }", 128, 128, 0},
    {"sampler named texture",
     "float4 psMain(float2 uv : TEXCOORD0, uniform sampler2D texture) : COLOR { return tex2D(texture, uv) + float4(0, 0, 1, 0); }",
     0, 0, 255},
    {"other reserved names",
     "float4 psMain(float2 uv : TEXCOORD0) : COLOR { float line = 0.25; float point = 0.5; float3 vector = float3(line, point, 0); "
     "float input = 1; return float4(vector, input); }",
     64, 128, 0},
    {"glstate material and light model",
     "float4 psMain(float2 uv : TEXCOORD0) : COLOR { return glstate.material.diffuse + glstate.lightmodel.ambient * 0; }",
     204, 204, 204},
    {"glstate light by index",
     "float4 psMain(float2 uv : TEXCOORD0) : COLOR { int i = 0; return float4(glstate.light[i].diffuse.rgb * 0.5, 1); }", 128,
     128, 128},
    {"WPOS", "float4 psMain(float4 p : WPOS) : COLOR { return float4(p.x < 32 ? 1 : 0, p.y < 32 ? 1 : 0, 0, 1); }", 0, 0,
     0},
    {"DEPTH output", "struct O { float4 c : COLOR; float d : DEPTH; }; O psMain() { O o; o.c = float4(0, 1, 0, 1); o.d = 0.5; return o; }",
     0, 255, 0},
    {"tex2Dproj with float3",
     "float4 psMain(float2 uv : TEXCOORD0, uniform sampler2D tex) : COLOR { return tex2Dproj(tex, float3(0.5, 0.5, 1)) + float4(1, 0, 0, 0); }",
     255, 0, 0},
    {"samplerRECT and texRECT",
     "float4 psMain(float2 uv : TEXCOORD0, uniform samplerRECT r) : COLOR { return texRECT(r, float2(0.5, 0.5)) + float4(0, 1, 0, 1); }",
     0, 255, 0},
    {"struct input with semantics",
     "struct I { float2 uv : TEXCOORD0; float4 c : COLOR0; }; float4 psMain(I IN) : COLOR { return float4(IN.uv.x > 0.25, IN.c.g, 0, 1); }",
     255, 255, 0},
    {"out parameter", "void psMain(float2 uv : TEXCOORD0, out float4 color : COLOR) { color = float4(0, 0, 1, 1); }", 0, 0,
     255},
    {"uniform bool", "float4 psMain(uniform bool flag) : COLOR { return flag ? float4(1, 0, 0, 1) : float4(0, 1, 0, 1); }", 0,
     255, 0},
    {"trailing comment and preprocessor",
     "#define GREEN float4(0, 1, 0, 1)\nfloat4 psMain() : COLOR { return GREEN; } // the end", 0, 255, 0},
};

class CgSyntax : public CgLayer, public ::testing::WithParamInterface<SyntaxCase> {};

TEST_P(CgSyntax, CompilesAndDraws) {
    const SyntaxCase& c = GetParam();
    CGprogram vp = load(kPassVertex, "vsMain", CG_PROFILE_ARBVP1);
    CGprogram fp = load(c.source, "psMain", CG_PROFILE_ARBFP1);
    ASSERT_TRUE(vp && fp);
    bindPair(vp, fp);
    glColor4f(1, 1, 1, 1);
    drawFullQuad();
    auto px = gl.pixel(40, 40);
    EXPECT_TRUE(near(px, c.r, c.g, c.b, 10)) << c.name << ": " << px[0] << "," << px[1] << "," << px[2] << "\n"
                                             << cgGetProgramString(fp, CG_COMPILED_PROGRAM);
}

INSTANTIATE_TEST_SUITE_P(Table, CgSyntax, ::testing::ValuesIn(kSyntaxCases),
                         [](const ::testing::TestParamInfo<SyntaxCase>& info) {
                             std::string n = info.param.name;
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

TEST_F(CgLayer, VertexProgramReadsLightsAndNormals) {
    const char* vs = R"(
void vsMain(float4 pos : POSITION, float3 n : NORMAL, out float4 hpos : POSITION, out fixed4 col : COLOR0)
{
    hpos = mul(glstate.matrix.mvp, pos);
    float3 N = normalize(mul((float3x3)glstate.matrix.invtrans.modelview[0], n));
    float3 L = normalize(glstate.light[0].position.xyz);
    col = glstate.light[0].diffuse * max(dot(N, L), 0);
}
)";
    CGprogram vp = load(vs, "vsMain", CG_PROFILE_ARBVP1);
    CGprogram fp = load("float4 psMain(float4 c : COLOR0) : COLOR { return c; }", "psMain", CG_PROFILE_ARBFP1);
    ASSERT_TRUE(vp && fp);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const float position[4] = {0, 0, 1, 0};
    const float diffuse[4] = {0.0f, 0.5f, 1.0f, 1.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    bindPair(vp, fp);
    drawFullQuad();
    EXPECT_TRUE(near(centre(), 0, 128, 255));
}

TEST_F(CgLayer, UniformsBoundToStateReadThatState) {
    // Globals and parameters, the ARB spelling in either case, a modifier
    // after the matrix's name, and an unbound uniform declared beside one.
    const char* vs = R"(
uniform float4x4 mvp : state.matrix.mvp;
uniform float4x4 tt : STATE.MATRIX.TEXTURE[1].TRANSPOSE, unbound;
void vsMain(float4 pos : POSITION, uniform float4 diffuse : state.light[0].diffuse,
            out float4 hpos : POSITION, out float4 col : COLOR0)
{
    hpos = mul(mvp, pos);
    col = float4(tt[3].xyz, 1) + diffuse + unbound[0];
}
)";
    CGprogram vp = load(vs, "vsMain", CG_PROFILE_ARBVP1);
    CGprogram fp = load("float4 psMain(float4 c : COLOR0) : COLOR { return c; }", "psMain", CG_PROFILE_ARBFP1);
    ASSERT_TRUE(vp && fp);
    const float diffuse[4] = {0.5f, 0, 0, 0};
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    glActiveTexture(GL_TEXTURE1);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glTranslatef(0, 0.5f, 1);
    glActiveTexture(GL_TEXTURE0);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0.5f, 0, 0);  // the quad's left quarter leaves the window
    bindPair(vp, fp);
    drawQuad();
    glActiveTexture(GL_TEXTURE1);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glActiveTexture(GL_TEXTURE0);
    glMatrixMode(GL_MODELVIEW);
    EXPECT_TRUE(near(centre(), 128, 128, 255)) << centre()[0] << "," << centre()[1] << "," << centre()[2];
    EXPECT_TRUE(near(gl.pixel(gl.width() / 10, gl.height() / 2), 0, 0, 0));
}

TEST_F(CgLayer, FailedCompileLeavesAPendingErrorAndAListingWithTheLine) {
    const char* src = "float4 psMain() : COLOR\n{\n    float4 c = undefinedThing;\n    return c;\n}\n";
    CGprogram p = cgCreateProgram(context, CG_SOURCE, src, CG_PROFILE_ARBFP1, "psMain", nullptr);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(cgGetError(), CG_COMPILER_ERROR);
    EXPECT_EQ(cgGetError(), CG_NO_ERROR);
    CGerror last = CG_NO_ERROR;
    EXPECT_NE(cgGetLastErrorString(&last), nullptr);
    EXPECT_EQ(last, CG_COMPILER_ERROR);
    std::string listing = cgGetLastListing(context) ? cgGetLastListing(context) : "";
    EXPECT_NE(listing.find("(3) : error"), std::string::npos) << listing;
    EXPECT_NE(listing.find("undefinedThing"), std::string::npos) << listing;

    // A missing entry point fails too.
    EXPECT_EQ(cgCreateProgram(context, CG_SOURCE, kIdentity, CG_PROFILE_ARBFP1, "nothere", nullptr), nullptr);
    EXPECT_EQ(cgGetError(), CG_COMPILER_ERROR);
}

TEST_F(CgLayer, NullAndUnknownHandlesAreIgnoredSilently) {
    CGprogram fp = load(kIdentity, "psMain", CG_PROFILE_ARBFP1);
    EXPECT_EQ(cgGetNamedParameter(fp, "noSuchUniform"), nullptr);
    EXPECT_EQ(cgGetNamedParameter(nullptr, "texture"), nullptr);
    int notAHandle = 0;
    auto unknown = reinterpret_cast<CGparameter>(&notAHandle);
    for (CGparameter p : {static_cast<CGparameter>(nullptr), unknown}) {
        cgSetParameter1f(p, 1.0f);
        cgSetParameter1i(p, 1);
        cgSetParameter3f(p, 1, 2, 3);
        cgGLSetTextureParameter(p, 1);
        cgGLEnableTextureParameter(p);
        cgGLDisableTextureParameter(p);
        cgDisconnectParameter(p);
    }
    cgGLBindProgram(nullptr);
    cgSetPassState(nullptr);
    cgResetPassState(nullptr);
    EXPECT_EQ(cgGetFirstTechnique(nullptr), nullptr);
    EXPECT_EQ(cgGetError(), CG_NO_ERROR);
}

TEST_F(CgLayer, ProgramsAreCompiledOncePerSourceEntryProfileAndOptions) {
    const std::string src = std::string(kIdentity) + "// cache probe\n";
    load(src, "psMain", CG_PROFILE_ARBFP1);
    size_t after = cgx::compileCount();
    load(src, "psMain", CG_PROFILE_ARBFP1);
    EXPECT_EQ(cgx::compileCount(), after);
    const char* args[] = {"-DX=1", nullptr};
    load(src, "psMain", CG_PROFILE_ARBFP1, args);
    EXPECT_EQ(cgx::compileCount(), after + 1);
    load(src, "psMain", CG_PROFILE_FP40);
    EXPECT_EQ(cgx::compileCount(), after + 2);
}

TEST_F(CgLayer, OptionsReachTheCompilerInOrder) {
    const char* src = R"(
float4 psMain() : COLOR
{
#if MODE == 1
    return float4(1, 0, 0, 1);
#elif MODE == 2
    return float4(0, 1, 0, 1);
#else
    return float4(0, 0, 1, 1);
#endif
}
)";
    struct Case {
        std::vector<const char*> args;
        int r, g, b;
    } cases[] = {
        {{"-DMODE=1", "-DMODE=2", nullptr}, 0, 255, 0},
        {{"-DMODE=2", "-DMODE=1", nullptr}, 255, 0, 0},
        {{"-DMODE=2", "-UMODE", nullptr}, 0, 0, 255},
        {{"-UMODE", "-DMODE=2", nullptr}, 0, 255, 0},
    };
    for (auto& c : cases) {
        CGprogram fp = load(src, "psMain", CG_PROFILE_ARBFP1, c.args.data());
        ASSERT_TRUE(fp);
        bindPair(nullptr, fp);
        drawFullQuad();
        EXPECT_TRUE(near(centre(), c.r, c.g, c.b)) << c.args[0] << " " << c.args[1];
    }
}

TEST_F(CgLayer, ProfilesAndTheirNames) {
    EXPECT_EQ(cgGetProfile("arbvp1"), CG_PROFILE_ARBVP1);
    EXPECT_STREQ(cgGetProfileString(CG_PROFILE_ARBFP1), "arbfp1");
    EXPECT_EQ(cgGetProfileString(cgGetProfile("")), nullptr);
    EXPECT_EQ(cgGetProfileString(cgGetProfile("nonsense")), nullptr);
    EXPECT_NE(cgGetProfileString(cgGLGetLatestProfile(CG_GL_VERTEX)), nullptr);
    EXPECT_NE(cgGLGetLatestProfile(CG_GL_VERTEX), CG_PROFILE_ARBVP1);
    EXPECT_NE(cgGLGetLatestProfile(CG_GL_FRAGMENT), CG_PROFILE_ARBFP1);
}

// Effects.

const char* const kThreeTechniques = R"(
float4 vsMain(float4 p : POSITION) : POSITION { return mul(glstate.matrix.mvp, p); }
float4 red() : COLOR { return float4(1, 0, 0, 1); }
float4 green() : COLOR { return float4(0, 1, 0, 1); }
float level = 0.75;
float4 blue() : COLOR { return float4(0, 0, level, 1); }

technique first { pass { VertexProgram = compile arbvp1 vsMain(); FragmentProgram = compile arbfp1 red(); } }
technique second <string info = "annotated";> {
    pass one { FragmentProgram = compile fp40 green(); }
}
technique third
{
    pass one
    {
        DepthTestEnable = false;
        CullFaceEnable = false;
        VertexProgram = compile arbvp1 vsMain();
        FragmentProgram = compile arbfp1 blue();
    }
    pass two
    {
        FragmentProgram = compile arbfp1 red();
    }
}
)";

TEST_F(CgLayer, EffectTechniquesPassesAndDefaults) {
    CGeffect fx = cgCreateEffect(context, kThreeTechniques, nullptr);
    ASSERT_NE(fx, nullptr) << (cgGetLastListing(context) ? cgGetLastListing(context) : "");
    CGtechnique last = nullptr;
    EXPECT_EQ(techniqueNames(fx, last), (std::vector<std::string>{"first", "second", "third"}));
    CGpass pass = cgGetFirstPass(last);
    ASSERT_NE(pass, nullptr);
    EXPECT_STREQ(cgGetPassName(cgGetNextPass(pass)), "two");

    CGparameter level = cgGetNamedEffectParameter(fx, "level");
    ASSERT_NE(level, nullptr);
    float value = 0;
    cgGetParameterValuefr(level, 1, &value);
    EXPECT_FLOAT_EQ(value, 0.75f);

    cgSetPassState(pass);
    drawFullQuad();
    cgResetPassState(pass);
    EXPECT_TRUE(near(centre(), 0, 0, 191));
    cgSetParameter1f(level, 0.25f);
    cgSetPassState(pass);
    drawFullQuad();
    cgResetPassState(pass);
    EXPECT_TRUE(near(centre(), 0, 0, 64));
    EXPECT_EQ(cgGetError(), CG_NO_ERROR);
}

TEST_F(CgLayer, BrokenEffectsFailWithTheLineInTheListing) {
    struct Case {
        const char* source;
        const char* expect;
    } cases[] = {
        {"float4 f() : COLOR { return 1; }\ntechnique t {\n  pass { FragmentProgram = compile arbfp1 missing(); }\n}\n",
         "(3) : error: entry point \"missing\" not found"},
        // Code that is not Cg fails also when no pass compiles a program.
        {"this is { not an effect", "(1) : error"},
        {"float4 f() : COLOR { return 1; }\ngarbage here\ntechnique t { pass { FragmentProgram = compile arbfp1 f(); } }\n",
         "(2) : error"},
        {"float4 v(float4 p : POSITION) : POSITION { return p; }\ntechnique t {\n"
         "  pass { FragmentProgram = compile arbfp1 v(); }\n}\n",
         "(1) : error: semantic POSITION"},
        {"float4 f() : COLOR\n{\n  return nope;\n}\ntechnique t { pass { FragmentProgram = compile arbfp1 f(); } }\n", "(3) : error"},
        {"float4 f() : COLOR { return 1; }\ntechnique t {\n  pass {\n    NoSuchState = true;\n    FragmentProgram = compile arbfp1 f();\n  }\n}\n",
         "(4) : error"},
        {"float4 f() : COLOR { return 1; }\ntechnique t {\n  pass { FragmentProgram = f(); }\n}\n", "(3) : error"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cgCreateEffect(context, c.source, nullptr), nullptr) << c.source;
        EXPECT_EQ(cgGetError(), CG_COMPILER_ERROR);
        std::string listing = cgGetLastListing(context) ? cgGetLastListing(context) : "";
        EXPECT_NE(listing.find(c.expect), std::string::npos) << listing;
        EXPECT_FALSE(listing.empty());
    }
    // Sound code without programs is an effect (whose pass draws nothing of its own).
    EXPECT_NE(cgCreateEffect(context, "float4 f() : COLOR { return 1; }\ntechnique t { pass { } }\n", nullptr), nullptr)
        << (cgGetLastListing(context) ? cgGetLastListing(context) : "");
    EXPECT_EQ(cgGetError(), CG_NO_ERROR);
}

TEST_F(CgLayer, EffectSamplersGetManagedTextureUnits) {
    const char* src = R"(
sampler2D first = sampler_state { MinFilter = Linear; MagFilter = Linear; WrapS = ClampToEdge; };
sampler2D second;
float4 f(float2 uv : TEXCOORD0) : COLOR { return tex2D(first, uv) + tex2D(second, uv); }
technique t { pass p { FragmentProgram = compile arbfp1 f(); } }
)";
    const unsigned char red[4] = {255, 0, 0, 255};
    const unsigned char blue[4] = {0, 0, 255, 255};
    GLuint a = makeTexture(4, red);
    GLuint b = makeTexture(4, blue);
    cgGLSetManageTextureParameters(context, CG_TRUE);
    CGeffect fx = cgCreateEffect(context, src, nullptr);
    ASSERT_NE(fx, nullptr) << (cgGetLastListing(context) ? cgGetLastListing(context) : "");
    CGparameter p1 = cgGetNamedEffectParameter(fx, "first");
    CGparameter p2 = cgGetNamedEffectParameter(fx, "second");
    ASSERT_TRUE(p1 && p2);
    EXPECT_NE(cgGLGetTextureEnum(p1), cgGLGetTextureEnum(p2));
    cgGLSetTextureParameter(p1, a);
    cgGLSetTextureParameter(p2, b);
    CGpass pass = cgGetFirstPass(cgGetFirstTechnique(fx));
    cgSetPassState(pass);
    drawFullQuad();
    cgResetPassState(pass);
    EXPECT_TRUE(near(centre(), 255, 0, 255));
    GLint filter = 0;
    glBindTexture(GL_TEXTURE_2D, a);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
    EXPECT_EQ(filter, GL_LINEAR);  // from the sampler_state block
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    EXPECT_EQ(filter, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, b);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
    EXPECT_EQ(filter, GL_NEAREST);
}

// Effects are preprocessed before their structure is read: each case lists
// the techniques that exist and the colour the last one draws.
struct PreprocessCase {
    const char* name;
    const char* source;
    std::vector<const char*> options;
    std::vector<std::string> techniques;
    int r, g, b;
};

const char* const kColourFunctions = R"(
float4 red() : COLOR { return float4(1, 0, 0, 1); }
float4 green() : COLOR { return float4(0, 1, 0, 1); }
float4 blue() : COLOR { return float4(0, 0, 1, 1); }
)";

const char* const kBlueOrRed =
    "#ifdef USE_BLUE\ntechnique blue { pass { FragmentProgram = compile arbfp1 blue(); } }\n"
    "#else\ntechnique red { pass { FragmentProgram = compile arbfp1 red(); } }\n#endif\n";
const char* const kLevelByBranch =
    "#if HIGH\nfloat level = 1.0;\n#else\nfloat level = 0.5;\n#endif\n"
    "float4 grey() : COLOR { return float4(level, level, 0, 1); }\n"
    "technique t { pass { FragmentProgram = compile arbfp1 grey(); } }\n";

const PreprocessCase kPreprocessCases[] = {
    {"inactive techniques do not exist",
     "#if 0\ntechnique hidden { pass { FragmentProgram = compile arbfp1 red(); } }\n#endif\n"
     "technique shown { pass { FragmentProgram = compile arbfp1 green(); } }\n"
     "#ifdef NOT_DEFINED\ntechnique alsoHidden { pass { FragmentProgram = compile arbfp1 blue(); } }\n#endif\n",
     {}, {"shown"}, 0, 255, 0},
    {"an option selects the branch", kBlueOrRed, {"-DUSE_BLUE"}, {"blue"}, 0, 0, 255},
    {"options apply in their order", kBlueOrRed, {"-DUSE_BLUE", "-UUSE_BLUE"}, {"red"}, 255, 0, 0},
    {"defined names in a pass",
     "#define PROFILE arbfp1\n#define ENTRY green\n#define PASS pass p { FragmentProgram = compile PROFILE ENTRY(); }\n"
     "technique t { PASS }\n",
     {}, {"t"}, 0, 255, 0},
    {"passes under a condition",
     "technique t {\n#if TWO_PASSES\n  pass first { FragmentProgram = compile arbfp1 blue(); }\n#endif\n"
     "  pass second { FragmentProgram = compile arbfp1 red(); }\n}\n",
     {"-DTWO_PASSES=0"}, {"t"}, 255, 0, 0},
    {"the default of the active branch", kLevelByBranch, {"-DHIGH=0"}, {"t"}, 128, 128, 0},
    {"the default of the other branch", kLevelByBranch, {"-DHIGH=1"}, {"t"}, 255, 255, 0},
};

class CgPreprocess : public CgLayer, public ::testing::WithParamInterface<PreprocessCase> {};

TEST_P(CgPreprocess, EffectStructureFollowsTheActiveBranches) {
    const PreprocessCase& c = GetParam();
    std::vector<const char*> args = c.options;
    args.push_back(nullptr);
    const std::string source = std::string(kColourFunctions) + c.source;
    CGeffect fx = cgCreateEffect(context, source.c_str(), args.data());
    ASSERT_NE(fx, nullptr) << (cgGetLastListing(context) ? cgGetLastListing(context) : "");
    CGtechnique last = nullptr;
    EXPECT_EQ(techniqueNames(fx, last), c.techniques);
    CGpass pass = cgGetFirstPass(last);
    cgSetPassState(pass);
    drawFullQuad();
    cgResetPassState(pass);
    auto px = centre();
    EXPECT_TRUE(near(px, c.r, c.g, c.b)) << px[0] << "," << px[1] << "," << px[2];
}

std::string caseName(const char* text) {
    std::string n = text;
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
}

INSTANTIATE_TEST_SUITE_P(Table, CgPreprocess, ::testing::ValuesIn(kPreprocessCases),
                         [](const ::testing::TestParamInfo<PreprocessCase>& info) { return caseName(info.param.name); });

// What a failed compile names: the author's line, past directives and
// inactive branches, and the refused include.
TEST_F(CgLayer, PreprocessedSourcesReportTheAuthorsLines) {
    struct Case {
        const char* source;
        const char* expect;
    } cases[] = {
        {"#define X 1\n#if X\n\n#else\nfloat ignored;\n#endif\nfloat4 f() : COLOR\n{\n  return nope;\n}\n"
         "technique t { pass { FragmentProgram = compile arbfp1 f(); } }\n",
         "(9) : error: 'nope' : unknown variable"},
        {"float4 f() : COLOR { return 1; }\n#ifdef X\n#endif\ntechnique t { pass {\n  Bogus = true;\n"
         "  FragmentProgram = compile arbfp1 f(); } }\n",
         "(5) : error: unknown state \"Bogus\""},
        {"float4 f() : COLOR { return 1; }\n#include \"common.cgh\"\n"
         "technique t { pass { FragmentProgram = compile arbfp1 f(); } }\n",
         "(2) : error: '#include' : #include is not supported: a program or an effect is one file; "
         "for header name: common.cgh"},
        {"#if 1\n#error the effect needs NUM_LIGHTS\n#endif\n", "(2) : error: '#error' : the effect needs NUM_LIGHTS"},
        {"#if\n#endif\n", "error: 'preprocessor evaluation' : bad expression"},
    };
    for (const Case& c : cases) expectEffectFails(c.source, c.expect);
    // Programs refuse includes the same way.
    expectProgramFails("#include <lighting.cg>\nfloat4 psMain() : COLOR { return 1; }\n",
                       "(1) : error: '#include' : #include is not supported");
    // An option that is no macro name fails before anything is read.
    const char* bad[] = {"-D3D=1", nullptr};
    expectProgramFails(kIdentity, "error: invalid compiler option \"-D3D=1\"", bad);
}

// glstate.light[] holds the GL's eight lights: an index that reaches past
// them fails to compile, an index the compiler cannot bound is kept to them.
TEST_F(CgLayer, LightIndexesStayWithinTheGLsLights) {
    struct Case {
        const char* source;
        std::vector<const char*> options;
        const char* expect;
    } broken[] = {
        {"float4 psMain() : COLOR {\n  return glstate.light[8].diffuse;\n}\n", {},
         "(2) : error: glstate.light[8] reads light 8, but the GL has 8 lights (0 to 7)"},
        {"float4 psMain() : COLOR {\n  float4 s = 0;\n  for (int i = 0; i < NUM_LIGHTS; i++)\n"
         "    s += glstate.lightprod[i].diffuse;\n  return s;\n}\n",
         {"-DNUM_LIGHTS=9"}, "(4) : error: glstate.lightprod[i] reads lights 0 to 8, but the GL has 8 lights (0 to 7)"},
        {"float4 psMain() : COLOR {\n  float4 s = 0;\n  for (int i = 3; i >= 0; --i) {\n"
         "    s += glstate.light[i - 1].ambient;\n  }\n  return s;\n}\n",
         {}, "(4) : error: glstate.light[i - 1] reads lights -1 to 2"},
    };
    for (const Case& c : broken) {
        std::vector<const char*> args = c.options;
        args.push_back(nullptr);
        expectProgramFails(c.source, c.expect, args.data());
    }
    // The material effect takes eight lights at most.
    const std::string material =
        testsupport::readFile(std::string(MORVANE_SOURCE_DIR) + "/content/data/material.cgfx");
    const char* nine[] = {"-DNUM_LIGHTS=9", nullptr};
    expectEffectFails(material, "reads lights 0 to 8, but the GL has 8 lights", nine);
    const char* eight[] = {"-DNUM_LIGHTS=8", nullptr};
    EXPECT_NE(cgCreateEffect(context, material.c_str(), eight), nullptr);

    // An index from a uniform is kept to the last light.
    CGprogram fp = load("float4 psMain(uniform int which) : COLOR { return glstate.light[which].diffuse; }", "psMain",
                        CG_PROFILE_ARBFP1);
    ASSERT_TRUE(fp);
    const float last[4] = {0.0f, 0.5f, 1.0f, 1.0f};
    const float first[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    glLightfv(GL_LIGHT7, GL_DIFFUSE, last);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, first);
    bindPair(nullptr, fp);
    cgSetParameter1i(cgGetNamedParameter(fp, "which"), 20);
    drawFullQuad();
    EXPECT_TRUE(near(centre(), 0, 128, 255)) << centre()[0] << "," << centre()[1] << "," << centre()[2];
    cgSetParameter1i(cgGetNamedParameter(fp, "which"), 0);
    drawFullQuad();
    EXPECT_TRUE(near(centre(), 255, 0, 0));
}

void PrintTo(const PreprocessCase& c, std::ostream* os) { *os << c.name; }

float value(CGparameter p) {
    float v = -1;
    cgGetParameterValuefr(p, 1, &v);
    return v;
}

TEST_F(CgLayer, InitialisersOfProgramUniformsAreTheirDefaults) {
    const char* src = R"(
uniform float k = 0.5;
float2 pair = {0.25, 0.75};
#ifdef BRIGHT
uniform float gain = 1.0;
#else
uniform float gain = 0.5;
#endif
float4 psMain(uniform float blue = 0.25) : COLOR { return float4(k * gain * 2, pair.y, blue, 1); }
)";
    CGprogram fp = load(src, "psMain", CG_PROFILE_ARBFP1);
    ASSERT_TRUE(fp);
    CGparameter k = cgGetNamedParameter(fp, "k");
    CGparameter pair = cgGetNamedParameter(fp, "pair");
    CGparameter blue = cgGetNamedParameter(fp, "blue");
    ASSERT_TRUE(k && pair && blue);
    EXPECT_FLOAT_EQ(value(k), 0.5f);
    float two[2] = {0, 0};
    EXPECT_EQ(cgGetParameterValuefr(pair, 2, two), 2);
    EXPECT_FLOAT_EQ(two[0], 0.25f);
    EXPECT_FLOAT_EQ(two[1], 0.75f);
    EXPECT_FLOAT_EQ(value(blue), 0.25f);
    bindPair(nullptr, fp);
    drawFullQuad();
    EXPECT_TRUE(near(centre(), 128, 191, 64)) << centre()[0] << "," << centre()[1] << "," << centre()[2];
    cgSetParameter1f(k, 0.25f);
    EXPECT_FLOAT_EQ(value(k), 0.25f);
    drawFullQuad();
    EXPECT_TRUE(near(centre(), 64, 191, 64));

    // The default follows the branch the options make active.
    const char* bright[] = {"-DBRIGHT", nullptr};
    CGprogram lit = load(src, "psMain", CG_PROFILE_ARBFP1, bright);
    ASSERT_TRUE(lit);
    EXPECT_FLOAT_EQ(value(cgGetNamedParameter(lit, "gain")), 1.0f);
    bindPair(nullptr, lit);
    drawFullQuad();
    EXPECT_TRUE(near(centre(), 255, 191, 64));
}

// A float4x4 moves and scales the quad: the matrix is set row by row, column
// by column and from the GL state, and every way draws the same picture.
TEST_F(CgLayer, MatrixUniformTransformsThePoint) {
    const char* vs = R"(
void vsMain(float4 pos : POSITION, uniform float4x4 transform, out float4 hpos : POSITION) { hpos = mul(transform, pos); }
)";
    CGprogram vp = load(vs, "vsMain", CG_PROFILE_ARBVP1);
    CGprogram fp = load("float4 psMain() : COLOR { return float4(1, 1, 0, 1); }", "psMain", CG_PROFILE_ARBFP1);
    ASSERT_TRUE(vp && fp);
    CGparameter transform = cgGetNamedParameter(vp, "transform");
    ASSERT_NE(transform, nullptr);
    EXPECT_EQ(cgGetParameterRows(transform), 4);
    EXPECT_EQ(cgGetParameterColumns(transform), 4);
    // Half size, moved right by half the view: the quad covers x 0..1, y -0.5..0.5.
    const float rows[16] = {0.5f, 0, 0, 0.5f, 0, 0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float columns[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) columns[c * 4 + r] = rows[r * 4 + c];
    auto drawWith = [&](const std::function<void()>& set) {
        glClear(GL_COLOR_BUFFER_BIT);
        set();
        bindPair(vp, fp);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        drawQuad();
        cgGLDisableProfile(CG_PROFILE_ARBVP1);
        cgGLDisableProfile(CG_PROFILE_ARBFP1);
        EXPECT_TRUE(near(gl.pixel(40, 32), 255, 255, 0)) << "inside";
        EXPECT_TRUE(near(gl.pixel(20, 32), 0, 0, 0)) << "left of it";
        EXPECT_TRUE(near(gl.pixel(40, 56), 0, 0, 0)) << "above it";
    };
    drawWith([&] { cgSetMatrixParameterfr(transform, rows); });
    drawWith([&] { cgSetMatrixParameterfc(transform, columns); });
    drawWith([&] {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(columns);  // GL keeps matrices column by column
        cgGLSetStateMatrixParameter(transform, CG_GL_MODELVIEW_PROJECTION_MATRIX, CG_GL_MATRIX_IDENTITY);
        glLoadIdentity();
    });
    float back[16];
    cgGetMatrixParameterfr(transform, back);
    for (int k = 0; k < 16; ++k) EXPECT_FLOAT_EQ(back[k], rows[k]) << k;
    // The inverse transpose of the state matrix, read back row by row.
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(columns);
    cgGLSetStateMatrixParameter(transform, CG_GL_MODELVIEW_MATRIX, CG_GL_MATRIX_INVERSE_TRANSPOSE);
    glLoadIdentity();
    double inverseTranspose[16];
    cgGetMatrixParameterdr(transform, inverseTranspose);
    const double expected[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, -1, 0, 0, 1};
    for (int k = 0; k < 16; ++k) EXPECT_NEAR(inverseTranspose[k], expected[k], 1e-6) << k;
    // A vector is no matrix.
    CGparameter none = cgGetNamedParameter(fp, "nothing");
    cgSetMatrixParameterfr(none, rows);
    EXPECT_EQ(cgGetError(), CG_NO_ERROR);
}

// Non-square matrices: Cg's float2x3 has two rows of three.
TEST_F(CgLayer, NonSquareMatricesKeepCgsRowsAndColumns) {
    const char* src = R"(
uniform float2x3 wide;
uniform float3x2 tall = {0.25, 0, 0, 0.5, 0, 0};
float4 psMain() : COLOR { return float4(mul(wide, float3(1, 0.5, 0.25)), mul(tall, float2(1, 1)).y, 1); }
)";
    CGprogram fp = load(src, "psMain", CG_PROFILE_ARBFP1);
    ASSERT_TRUE(fp);
    CGparameter wide = cgGetNamedParameter(fp, "wide");
    CGparameter tall = cgGetNamedParameter(fp, "tall");
    ASSERT_TRUE(wide && tall);
    EXPECT_EQ(cgGetParameterRows(wide), 2);
    EXPECT_EQ(cgGetParameterColumns(wide), 3);
    EXPECT_EQ(cgGetParameterRows(tall), 3);
    EXPECT_EQ(cgGetParameterColumns(tall), 2);
    // Row 0 picks x (1), row 1 picks y and z (0.5 + 0.25).
    const float wideRows[6] = {1, 0, 0, 0, 1, 1};
    cgSetMatrixParameterfr(wide, wideRows);
    float columns[6];
    cgGetMatrixParameterfc(wide, columns);
    EXPECT_EQ(std::vector<float>(columns, columns + 6), (std::vector<float>{1, 0, 0, 1, 0, 1}));
    bindPair(nullptr, fp);
    drawFullQuad();
    // tall's row 1 is (0, 0.5): blue 0.5.
    EXPECT_TRUE(near(centre(), 255, 191, 128)) << centre()[0] << "," << centre()[1] << "," << centre()[2];
    const int tallColumns[6] = {0, 0, 0, 0, 1, 0};  // column 1 is (0, 1, 0): row 1 becomes (0, 1)
    cgSetMatrixParameteric(tall, tallColumns);
    drawFullQuad();
    EXPECT_TRUE(near(centre(), 255, 191, 255)) << centre()[0] << "," << centre()[1] << "," << centre()[2];
}

// A skinning program's form: an array of row-major matrices as the entry's
// parameter, indexed by a varying.
TEST_F(CgLayer, ArrayOfMatricesIndexedByAVarying) {
    const char* src = R"(
float4 psMain(float2 uv : TEXCOORD0, uniform float3x4 bones[2]) : COLOR {
    return float4(mul(bones[uv.x > 0.5 ? 1 : 0], float4(1, 0.5, 0.25, 1)), 1);
}
)";
    CGprogram fp = load(src, "psMain", CG_PROFILE_GLSLF);
    ASSERT_TRUE(fp);
    CGparameter bones = cgGetNamedParameter(fp, "bones");
    ASSERT_NE(bones, nullptr);
    ASSERT_EQ(cgGetArraySize(bones, 0), 2);
    // bones[0]'s row 0 picks x; bones[1]'s row 1 picks y, its row 2 half of w.
    const float rows[24] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0.5f};
    cgSetParameterValuefr(bones, 24, rows);
    bindPair(nullptr, fp);
    drawFullQuad();
    EXPECT_TRUE(near(gl.pixel(8, 32), 255, 0, 0)) << cgGetProgramString(fp, CG_COMPILED_PROGRAM);
    EXPECT_TRUE(near(gl.pixel(56, 32), 0, 128, 128));
}

TEST_F(CgLayer, StructureMembersAreParametersByName) {
    const char* src = R"(
struct Tint { float3 color; float strength; };
struct Light { float3 color; float2x2 spin; };
uniform Tint tint = { float3(1, 1, 1), 0.25 };
uniform Light lights[2];
float4 psMain() : COLOR { return float4(tint.color * tint.strength + lights[1].color, 1); }
)";
    CGprogram fp = load(src, "psMain", CG_PROFILE_ARBFP1);
    ASSERT_TRUE(fp);
    CGparameter tint = cgGetNamedParameter(fp, "tint");
    ASSERT_NE(tint, nullptr);
    CGparameter color = cgGetNamedStructParameter(tint, "color");
    EXPECT_EQ(color, cgGetNamedParameter(fp, "tint.color"));
    EXPECT_EQ(cgGetFirstStructParameter(tint), color);
    CGparameter strength = cgGetNextParameter(color);
    ASSERT_NE(strength, nullptr);
    EXPECT_STREQ(cgGetParameterName(strength), "tint.strength");
    EXPECT_FLOAT_EQ(value(strength), 0.25f);
    EXPECT_EQ(cgGetArraySize(cgGetNamedParameter(fp, "lights"), 0), 2);
    CGparameter second = cgGetArrayParameter(cgGetNamedParameter(fp, "lights"), 1);
    EXPECT_STREQ(cgGetParameterName(second), "lights[1]");
    EXPECT_EQ(cgGetNamedStructParameter(second, "color"), cgGetNamedParameter(fp, "lights[1].color"));

    bindPair(nullptr, fp);
    drawFullQuad();
    EXPECT_TRUE(near(centre(), 64, 64, 64));
    cgSetParameter3f(color, 1.0f, 0.0f, 0.5f);
    cgSetParameter1f(cgGetNamedParameter(fp, "tint.strength"), 1.0f);
    cgSetParameter3f(cgGetNamedParameter(fp, "lights[1].color"), 0.0f, 0.5f, 0.0f);
    drawFullQuad();
    EXPECT_TRUE(near(centre(), 255, 128, 128));
    // A structure holds no value of its own.
    cgSetParameter1f(tint, 0.0f);
    EXPECT_EQ(cgGetError(), CG_NO_ERROR);
    drawFullQuad();
    EXPECT_TRUE(near(centre(), 255, 128, 128));
}

TEST_F(CgLayer, EffectStructuresAndTheirDefaults) {
    const char* src = R"(
struct Tint { float3 color; float strength; };
Tint tint = { float3(0, 1, 0), 0.5 };
float4 tinted() : COLOR { return float4(tint.color * tint.strength, 1); }
technique t { pass { FragmentProgram = compile arbfp1 tinted(); } }
)";
    CGeffect fx = cgCreateEffect(context, src, nullptr);
    ASSERT_NE(fx, nullptr) << (cgGetLastListing(context) ? cgGetLastListing(context) : "");
    CGparameter strength = cgGetNamedEffectParameter(fx, "tint.strength");
    ASSERT_NE(strength, nullptr);
    EXPECT_FLOAT_EQ(value(strength), 0.5f);
    EXPECT_EQ(cgGetNamedStructParameter(cgGetNamedEffectParameter(fx, "tint"), "strength"), strength);
    CGpass pass = cgGetFirstPass(cgGetFirstTechnique(fx));
    cgSetPassState(pass);
    drawFullQuad();
    EXPECT_TRUE(near(centre(), 0, 128, 0));
    cgSetParameter1f(strength, 1.0f);  // inside the pass: seen by the next draw
    drawFullQuad();
    cgResetPassState(pass);
    EXPECT_TRUE(near(centre(), 0, 255, 0));
}

// Literal arguments of a compile statement are the entry's uniform
// parameters, in order, for that program alone.
TEST_F(CgLayer, CompileArgumentsBindTheEntrysUniforms) {
    const char* src = R"(
float4 scaled(float2 uv : TEXCOORD0, uniform float4 colour, uniform float scale) : COLOR { return colour * scale; }
technique t {
    pass half { FragmentProgram = compile arbfp1 scaled(float4(1, 0.5, 0, 1), 0.5); }
    pass full { FragmentProgram = compile arbfp1 scaled({0, 0, 1, 1}, 1); }
    pass open { FragmentProgram = compile arbfp1 scaled(float4(0, 1, 0, 1)); }
}
)";
    CGeffect fx = cgCreateEffect(context, src, nullptr);
    ASSERT_NE(fx, nullptr) << (cgGetLastListing(context) ? cgGetLastListing(context) : "");
    // Bound parameters are no effect parameters; the one left open is.
    EXPECT_EQ(cgGetNamedEffectParameter(fx, "colour"), nullptr);
    CGparameter scale = cgGetNamedEffectParameter(fx, "scale");
    ASSERT_NE(scale, nullptr);
    cgSetParameter1f(scale, 0.25f);
    struct Expect {
        int r, g, b;
    } expected[] = {{128, 64, 0}, {0, 0, 255}, {0, 64, 0}};
    int k = 0;
    for (CGpass pass = cgGetFirstPass(cgGetFirstTechnique(fx)); pass; pass = cgGetNextPass(pass), ++k) {
        cgSetPassState(pass);
        if (k == 0) cgSetParameter1f(scale, 0.25f);  // does not reach a bound parameter
        drawFullQuad();
        cgResetPassState(pass);
        EXPECT_TRUE(near(centre(), expected[k].r, expected[k].g, expected[k].b))
            << cgGetPassName(pass) << ": " << centre()[0] << "," << centre()[1] << "," << centre()[2];
    }

    struct Case {
        const char* pass;
        const char* expect;
    } broken[] = {
        {"FragmentProgram = compile arbfp1 scaled(1, 2, 3);", "(3) : error: \"scaled\" takes 2 uniform arguments, not 3"},
        {"FragmentProgram = compile arbfp1 scaled(someGlobal);",
         "(3) : error: argument 1 of \"scaled\" (colour) is not a literal: \"someGlobal\""},
        {"FragmentProgram = compile arbfp1 scaled(float2(1, 0));",
         "(3) : error: argument 1 of \"scaled\" (colour) needs 4 values, not \"float2(1, 0)\""},
    };
    for (const Case& c : broken) {
        std::string effect = "float4 scaled(uniform float4 colour, uniform float scale) : COLOR { return colour * scale; }\n"
                             "technique t { pass {\n" + std::string(c.pass) + "\n} }\n";
        expectEffectFails(effect, c.expect);
    }
}

}  // namespace
