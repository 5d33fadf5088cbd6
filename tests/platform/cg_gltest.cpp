// The Cg layer on Mesa: programs written in Cg compile, bind and draw.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/cg/Cg.h"
#include "platform/cg/CgCompiler.h"
#include "support/GLDraw.h"
#include "support/TestSupport.h"

using testsupport::drawFullQuad;
using testsupport::makeTexture;
using testsupport::near;

namespace {

const char* const kPassVertex = R"(
struct V { float4 pos : POSITION; float2 uv : TEXCOORD0; float4 col : COLOR0; };
V vsMain(float4 pos : POSITION, float2 uv : TEXCOORD0, float4 col : COLOR0)
{
    V o;
    o.pos = mul(glstate.matrix.mvp, pos);
    o.uv = uv;
    o.col = col;
    return o;
}
)";

const char* const kIdentity = R"(
float4 psMain(float2 uv : TEXCOORD0, uniform sampler2D texture) : COLOR
{
    return tex2D(texture, uv);
}
)";

class CgLayer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gl.ok());
        context = cgCreateContext();
        cgGetError();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glColor4f(1, 1, 1, 1);
    }
    void TearDown() override {
        cgGLDisableProfile(CG_PROFILE_ARBVP1);
        cgGLDisableProfile(CG_PROFILE_ARBFP1);
        cgDestroyContext(context);
    }

    CGprogram load(const std::string& source, const char* entry, CGprofile profile, const char** args = nullptr) {
        CGprogram p = cgCreateProgram(context, CG_SOURCE, source.c_str(), profile, entry, args);
        const char* listing = cgGetLastListing(context);
        EXPECT_NE(p, nullptr) << entry << "\n" << (listing ? listing : "");
        if (p) cgGLLoadProgram(p);
        EXPECT_EQ(cgGetError(), CG_NO_ERROR) << (cgGetLastListing(context) ? cgGetLastListing(context) : "");
        return p;
    }

    void bindPair(CGprogram vp, CGprogram fp) {
        if (vp) {
            cgGLEnableProfile(CG_PROFILE_ARBVP1);
            cgGLBindProgram(vp);
        }
        if (fp) {
            cgGLEnableProfile(CG_PROFILE_ARBFP1);
            cgGLBindProgram(fp);
        }
    }

    std::vector<int> centre() const { return gl.pixel(gl.width() / 2, gl.height() / 2); }

    testsupport::GLContext gl;
    CGcontext context = nullptr;
};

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
    std::vector<std::string> names;
    CGtechnique last = nullptr;
    for (CGtechnique t = cgGetFirstTechnique(fx); t; t = cgGetNextTechnique(t)) {
        names.push_back(cgGetTechniqueName(t));
        last = t;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"first", "second", "third"}));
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
        {"float4 f() : COLOR { return 1; }\ntechnique t {\n  pass { FragmentProgram = compile arbfp1 missing(); }\n}\n", ""},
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

}  // namespace
