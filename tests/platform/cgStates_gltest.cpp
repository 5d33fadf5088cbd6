// Render states of effect passes and sampler states, read back from GL inside
// the pass and after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <SDL.h>

#include "platform/cg/Cg.h"
#include "platform/cg/CgStates.h"
#include "support/GLDraw.h"
#include "support/TestSupport.h"

namespace {

using Values = std::vector<double>;
using Reader = std::function<Values()>;

// Returns a one-element reading, 1 when the capability is on and 0 when it is off, so it compares
// directly with the {1} or {0} in the table.
Reader enabled(GLenum cap) {
    return [cap] { return Values{glIsEnabled(cap) ? 1.0 : 0.0}; };
}

// glGetDoublev writes every value the query has into a zeroed 16-slot buffer, which is room for a
// 4x4 matrix, and only the first n are kept; n must not exceed 16.
Reader get(GLenum pname, int n) {
    return [pname, n] {
        double v[16] = {};
        glGetDoublev(pname, v);
        return Values(v, v + n);
    };
}

// Saves the active texture unit, switches to the case's unit, reads, then switches back, so
// reading a per-unit state never leaves a different unit active for the pass or for the next read.
Reader onUnit(int unit, Reader read) {
    return [unit, read] {
        GLint active = GL_TEXTURE0;
        glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        Values v = read();
        glActiveTexture(static_cast<GLenum>(active));
        return v;
    };
}

// Shared by the light, material and texture-environment readers, whose queries are made here in
// float form; the zeroed 16-float buffer is widened to doubles and cut to n.
Reader floats(std::function<void(GLfloat*)> query, int n) {
    return [query, n] {
        GLfloat f[16] = {};
        query(f);
        return Values(f, f + n);
    };
}

// The light is chosen as GL_LIGHT0 plus l, so light(2, GL_SPOT_CUTOFF, 1) reads the cutoff of
// GL_LIGHT2.
Reader light(int l, GLenum pname, int n) {
    return floats([l, pname](GLfloat* f) { glGetLightfv(GL_LIGHT0 + static_cast<GLenum>(l), pname, f); }, n);
}

// Reads the front face only; material cases are compared against that side.
Reader material(GLenum pname, int n) {
    return floats([pname](GLfloat* f) { glGetMaterialfv(GL_FRONT, pname, f); }, n);
}

// Reads the environment of the texture unit that is active, so per-unit cases wrap this in onUnit.
Reader texEnv(GLenum target, GLenum pname, int n) {
    return floats([target, pname](GLfloat* f) { glGetTexEnvfv(target, pname, f); }, n);
}

// Texture generation parameters hold at most four values (a plane), so a four-slot buffer is
// enough here.
Reader texGen(GLenum coord, GLenum pname, int n) {
    return [coord, pname, n] {
        double v[4] = {};
        glGetTexGendv(coord, pname, v);
        return Values(v, v + n);
    };
}

// A clip plane always has four coefficients, so the reading is always four values long.
Reader clipPlane(int k) {
    return [k] {
        double v[4] = {};
        glGetClipPlane(GL_CLIP_PLANE0 + static_cast<GLenum>(k), v);
        return Values(v, v + 4);
    };
}

// Reads two things as one.
Reader both(Reader a, Reader b) {
    // The values of a come first and those of b after, in the order the expected values are
    // written; both(get(GL_BLEND_SRC_RGB, 1), get(GL_BLEND_DST_RGB, 1)) yields {src, dst}. Nesting
    // gives three or four values.
    return [a, b] {
        Values v = a();
        Values w = b();
        v.insert(v.end(), w.begin(), w.end());
        return v;
    };
}

const Values kMatrix = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
// GL hands the matrix back column by column.
const Values kMatrixColumns = {1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16};
// The Cg literal whose rows are 1 to 4, 5 to 8 and so on; the matrix cases pair it with
// kMatrixColumns as the value expected inside the pass.
const char* const kMatrixText = "float4x4(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16)";

// One row of the render-state table: the text that goes into the pass, how to read the GL state it
// should change, and the value expected while the pass is set.
struct StateCase {
    std::string assignment;
    // Called before, inside and after the pass, so it must not itself change any state it reads.
    Reader read;
    // Must differ from the value GL holds before the pass, or the test refuses the case; it is
    // compared to within 1e-6.
    Values inside;
};

std::vector<StateCase> passCases() {
    // Built fresh on each call: once for the parameterised suite and once for the name coverage
    // test.
    std::vector<StateCase> c = {
        {"BlendEnable = true", enabled(GL_BLEND), {1}},
        {"AlphaBlendEnable = true", enabled(GL_BLEND), {1}},
        {"DepthTestEnable = true", enabled(GL_DEPTH_TEST), {1}},
        {"ZEnable = true", enabled(GL_DEPTH_TEST), {1}},
        {"CullFaceEnable = true", enabled(GL_CULL_FACE), {1}},
        {"AlphaTestEnable = true", enabled(GL_ALPHA_TEST), {1}},
        {"LightingEnable = true", enabled(GL_LIGHTING), {1}},
        {"Lighting = true", enabled(GL_LIGHTING), {1}},
        {"FogEnable = true", enabled(GL_FOG), {1}},
        {"StencilTestEnable = true", enabled(GL_STENCIL_TEST), {1}},
        {"StencilEnable = true", enabled(GL_STENCIL_TEST), {1}},
        {"ScissorTestEnable = true", enabled(GL_SCISSOR_TEST), {1}},
        {"PolygonOffsetFillEnable = true", enabled(GL_POLYGON_OFFSET_FILL), {1}},
        {"PolygonOffsetLineEnable = true", enabled(GL_POLYGON_OFFSET_LINE), {1}},
        {"PolygonOffsetPointEnable = true", enabled(GL_POLYGON_OFFSET_POINT), {1}},
        {"LineSmoothEnable = true", enabled(GL_LINE_SMOOTH), {1}},
        {"PointSmoothEnable = true", enabled(GL_POINT_SMOOTH), {1}},
        {"PolygonSmoothEnable = true", enabled(GL_POLYGON_SMOOTH), {1}},
        {"LineStippleEnable = true", enabled(GL_LINE_STIPPLE), {1}},
        {"PolygonStippleEnable = true", enabled(GL_POLYGON_STIPPLE), {1}},
        {"ColorLogicOpEnable = true", enabled(GL_COLOR_LOGIC_OP), {1}},
        {"LogicOpEnable = true", enabled(GL_COLOR_LOGIC_OP), {1}},
        {"DitherEnable = false", enabled(GL_DITHER), {0}},
        {"MultisampleEnable = false", enabled(GL_MULTISAMPLE), {0}},
        {"MultiSampleAntialias = false", enabled(GL_MULTISAMPLE), {0}},
        {"SampleAlphaToCoverageEnable = true", enabled(GL_SAMPLE_ALPHA_TO_COVERAGE), {1}},
        {"SampleAlphaToOneEnable = true", enabled(GL_SAMPLE_ALPHA_TO_ONE), {1}},
        {"SampleCoverageEnable = true", enabled(GL_SAMPLE_COVERAGE), {1}},
        {"NormalizeEnable = true", enabled(GL_NORMALIZE), {1}},
        {"NormalizeNormals = true", enabled(GL_NORMALIZE), {1}},
        {"RescaleNormalEnable = true", enabled(GL_RESCALE_NORMAL), {1}},
        {"AutoNormalEnable = true", enabled(GL_AUTO_NORMAL), {1}},
        {"DepthClampEnable = true", enabled(GL_DEPTH_CLAMP), {1}},
        {"PointSpriteEnable = true", enabled(GL_POINT_SPRITE), {1}},
        {"VertexProgramPointSizeEnable = true", enabled(GL_VERTEX_PROGRAM_POINT_SIZE), {1}},
        {"ColorVertex = true", enabled(GL_COLOR_MATERIAL), {1}},
        {"LightEnable[3] = true", enabled(GL_LIGHT3), {1}},
        {"ClipPlaneEnable[2] = true", enabled(GL_CLIP_PLANE2), {1}},
        {"Texture1DEnable[1] = true", onUnit(1, enabled(GL_TEXTURE_1D)), {1}},
        {"Texture2DEnable[2] = true", onUnit(2, enabled(GL_TEXTURE_2D)), {1}},
        {"Texture3DEnable[0] = true", onUnit(0, enabled(GL_TEXTURE_3D)), {1}},
        {"TextureRectangleEnable[3] = true", onUnit(3, enabled(GL_TEXTURE_RECTANGLE)), {1}},
        {"TextureCubeMapEnable[7] = true", onUnit(7, enabled(GL_TEXTURE_CUBE_MAP)), {1}},
        {"TexGenSEnable[1] = true", onUnit(1, enabled(GL_TEXTURE_GEN_S)), {1}},
        {"TexGenTEnable[1] = true", onUnit(1, enabled(GL_TEXTURE_GEN_T)), {1}},
        {"TexGenREnable[0] = true", onUnit(0, enabled(GL_TEXTURE_GEN_R)), {1}},
        {"TexGenQEnable[4] = true", onUnit(4, enabled(GL_TEXTURE_GEN_Q)), {1}},

        {"BlendFunc = int2(SrcAlpha, OneMinusSrcAlpha)", both(get(GL_BLEND_SRC_RGB, 1), get(GL_BLEND_DST_RGB, 1)),
         {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}},
        {"BlendFuncSeparate = int4(One, One, Zero, DstAlpha)",
         both(both(get(GL_BLEND_SRC_RGB, 1), get(GL_BLEND_DST_RGB, 1)),
              both(get(GL_BLEND_SRC_ALPHA, 1), get(GL_BLEND_DST_ALPHA, 1))),
         {GL_ONE, GL_ONE, GL_ZERO, GL_DST_ALPHA}},
        {"SrcBlend = InvSrcAlpha", both(get(GL_BLEND_SRC_RGB, 1), get(GL_BLEND_SRC_ALPHA, 1)),
         {GL_ONE_MINUS_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}},
        {"DestBlend = DestColor", both(get(GL_BLEND_DST_RGB, 1), get(GL_BLEND_DST_ALPHA, 1)), {GL_DST_COLOR, GL_DST_COLOR}},
        {"BlendEquation = FuncReverseSubtract", get(GL_BLEND_EQUATION_RGB, 1), {GL_FUNC_REVERSE_SUBTRACT}},
        {"BlendOp = Max", get(GL_BLEND_EQUATION_RGB, 1), {GL_MAX}},
        {"BlendEquationSeparate = int2(FuncSubtract, Min)",
         both(get(GL_BLEND_EQUATION_RGB, 1), get(GL_BLEND_EQUATION_ALPHA, 1)), {GL_FUNC_SUBTRACT, GL_MIN}},
        {"BlendColor = float4(0.25, 0.5, 0.75, 1)", get(GL_BLEND_COLOR, 4), {0.25, 0.5, 0.75, 1}},
        {"DepthMask = false", get(GL_DEPTH_WRITEMASK, 1), {0}},
        {"ZWriteEnable = false", get(GL_DEPTH_WRITEMASK, 1), {0}},
        {"DepthFunc = LEqual", get(GL_DEPTH_FUNC, 1), {GL_LEQUAL}},
        {"ZFunc = Greater", get(GL_DEPTH_FUNC, 1), {GL_GREATER}},
        {"DepthRange = float2(0.25, 0.75)", get(GL_DEPTH_RANGE, 2), {0.25, 0.75}},
        {"ClearDepth = 0.5", get(GL_DEPTH_CLEAR_VALUE, 1), {0.5}},
        {"CullFace = Front", get(GL_CULL_FACE_MODE, 1), {GL_FRONT}},
        {"FrontFace = CW", get(GL_FRONT_FACE, 1), {GL_CW}},
        {"PolygonMode = int2(FrontAndBack, Line)", get(GL_POLYGON_MODE, 2), {GL_LINE, GL_LINE}},
        {"FillMode = Wireframe", get(GL_POLYGON_MODE, 2), {GL_LINE, GL_LINE}},
        {"PolygonOffset = float2(1.5, 2)", both(get(GL_POLYGON_OFFSET_FACTOR, 1), get(GL_POLYGON_OFFSET_UNITS, 1)),
         {1.5, 2}},
        {"ShadeModel = Flat", get(GL_SHADE_MODEL, 1), {GL_FLAT}},
        {"ShadeMode = Flat", get(GL_SHADE_MODEL, 1), {GL_FLAT}},
        {"AlphaFunc = float2(Greater, 0.5)", both(get(GL_ALPHA_TEST_FUNC, 1), get(GL_ALPHA_TEST_REF, 1)),
         {GL_GREATER, 0.5}},
        {"AlphaRef = 0.25", get(GL_ALPHA_TEST_REF, 1), {0.25}},
        {"ColorMask = bool4(true, false, true, false)", get(GL_COLOR_WRITEMASK, 4), {1, 0, 1, 0}},
        {"LogicOp = Xor", get(GL_LOGIC_OP_MODE, 1), {GL_XOR}},
        {"ClearColor = float4(0.5, 0.25, 0, 1)", get(GL_COLOR_CLEAR_VALUE, 4), {0.5, 0.25, 0, 1}},
        {"StencilFunc = int3(Equal, 3, 255)",
         both(both(get(GL_STENCIL_FUNC, 1), get(GL_STENCIL_REF, 1)), get(GL_STENCIL_VALUE_MASK, 1)), {GL_EQUAL, 3, 255}},
        {"StencilOp = int3(Replace, Incr, DecrWrap)",
         both(both(get(GL_STENCIL_FAIL, 1), get(GL_STENCIL_PASS_DEPTH_FAIL, 1)), get(GL_STENCIL_PASS_DEPTH_PASS, 1)),
         {GL_REPLACE, GL_INCR, GL_DECR_WRAP}},
        {"StencilFail = Invert", get(GL_STENCIL_FAIL, 1), {GL_INVERT}},
        {"StencilZFail = Zero", get(GL_STENCIL_PASS_DEPTH_FAIL, 1), {GL_ZERO}},
        {"StencilPass = IncrWrap", get(GL_STENCIL_PASS_DEPTH_PASS, 1), {GL_INCR_WRAP}},
        {"StencilMask = 15", get(GL_STENCIL_WRITEMASK, 1), {15}},
        {"StencilWriteMask = 0x0f", get(GL_STENCIL_WRITEMASK, 1), {15}},
        {"StencilRef = 7", get(GL_STENCIL_REF, 1), {7}},
        {"StencilFuncSeparate = int4(Back, NotEqual, 2, 3)",
         both(both(get(GL_STENCIL_BACK_FUNC, 1), get(GL_STENCIL_BACK_REF, 1)), get(GL_STENCIL_BACK_VALUE_MASK, 1)),
         {GL_NOTEQUAL, 2, 3}},
        {"StencilOpSeparate = int4(Back, Zero, Replace, Invert)",
         both(both(get(GL_STENCIL_BACK_FAIL, 1), get(GL_STENCIL_BACK_PASS_DEPTH_FAIL, 1)),
              get(GL_STENCIL_BACK_PASS_DEPTH_PASS, 1)),
         {GL_ZERO, GL_REPLACE, GL_INVERT}},
        {"StencilMaskSeparate = int2(Front, 5)", get(GL_STENCIL_WRITEMASK, 1), {5}},
        {"ClearStencil = 4", get(GL_STENCIL_CLEAR_VALUE, 1), {4}},
        {"Scissor = int4(1, 2, 30, 40)", get(GL_SCISSOR_BOX, 4), {1, 2, 30, 40}},
        {"FogMode = Linear", get(GL_FOG_MODE, 1), {GL_LINEAR}},
        {"FogDensity = 0.5", get(GL_FOG_DENSITY, 1), {0.5}},
        {"FogStart = 2", get(GL_FOG_START, 1), {2}},
        {"FogEnd = 10", get(GL_FOG_END, 1), {10}},
        {"FogColor = float4(1, 0.5, 0.25, 1)", get(GL_FOG_COLOR, 4), {1, 0.5, 0.25, 1}},
        {"FogCoordSrc = FogCoord", get(GL_FOG_COORD_SRC, 1), {GL_FOG_COORD}},
        {"PointSize = 4", get(GL_POINT_SIZE, 1), {4}},
        {"PointSizeMin = 2", get(GL_POINT_SIZE_MIN, 1), {2}},
        {"PointSizeMax = 10", get(GL_POINT_SIZE_MAX, 1), {10}},
        {"PointFadeThresholdSize = 3", get(GL_POINT_FADE_THRESHOLD_SIZE, 1), {3}},
        {"PointDistanceAttenuation = float3(1, 0.5, 0.25)", get(GL_POINT_DISTANCE_ATTENUATION, 3), {1, 0.5, 0.25}},
        {"PointSpriteCoordOrigin = LowerLeft", get(GL_POINT_SPRITE_COORD_ORIGIN, 1), {GL_LOWER_LEFT}},
        {"PointSpriteCoordReplace[2] = true", onUnit(2, texEnv(GL_POINT_SPRITE, GL_COORD_REPLACE, 1)), {1}},
        {"LineWidth = 2", get(GL_LINE_WIDTH, 1), {2}},
        {"LineStipple = int2(3, 0x0f0f)", both(get(GL_LINE_STIPPLE_REPEAT, 1), get(GL_LINE_STIPPLE_PATTERN, 1)),
         {3, 0x0f0f}},
        {"ColorMaterial = int2(Front, Emission)", both(get(GL_COLOR_MATERIAL_FACE, 1), get(GL_COLOR_MATERIAL_PARAMETER, 1)),
         {GL_FRONT, GL_EMISSION}},
        {"LightModelAmbient = float4(0.5, 0.5, 0.25, 1)", get(GL_LIGHT_MODEL_AMBIENT, 4), {0.5, 0.5, 0.25, 1}},
        {"LightModelLocalViewerEnable = true", get(GL_LIGHT_MODEL_LOCAL_VIEWER, 1), {1}},
        {"LocalViewer = true", get(GL_LIGHT_MODEL_LOCAL_VIEWER, 1), {1}},
        {"LightModelTwoSideEnable = true", get(GL_LIGHT_MODEL_TWO_SIDE, 1), {1}},
        {"LightModelColorControl = SeparateSpecular", get(GL_LIGHT_MODEL_COLOR_CONTROL, 1), {GL_SEPARATE_SPECULAR_COLOR}},
        {"LightAmbient[1] = float4(0.5, 0.25, 0, 1)", light(1, GL_AMBIENT, 4), {0.5, 0.25, 0, 1}},
        {"LightDiffuse[0] = float4(0.5, 0.25, 0, 1)", light(0, GL_DIFFUSE, 4), {0.5, 0.25, 0, 1}},
        {"LightSpecular[5] = float4(0.5, 0.25, 0, 1)", light(5, GL_SPECULAR, 4), {0.5, 0.25, 0, 1}},
        {"LightPosition[2] = float4(1, 2, 3, 1)", light(2, GL_POSITION, 4), {1, 2, 3, 1}},
        {"LightSpotDirection[2] = float3(0, 1, 0)", light(2, GL_SPOT_DIRECTION, 3), {0, 1, 0}},
        {"LightSpotExponent[2] = 8", light(2, GL_SPOT_EXPONENT, 1), {8}},
        {"LightSpotCutoff[2] = 45", light(2, GL_SPOT_CUTOFF, 1), {45}},
        {"LightConstantAttenuation[2] = 0.5", light(2, GL_CONSTANT_ATTENUATION, 1), {0.5}},
        {"LightLinearAttenuation[2] = 0.25", light(2, GL_LINEAR_ATTENUATION, 1), {0.25}},
        {"LightQuadraticAttenuation[2] = 0.125", light(2, GL_QUADRATIC_ATTENUATION, 1), {0.125}},
        {"MaterialAmbient = float4(0.5, 0.25, 0, 1)", material(GL_AMBIENT, 4), {0.5, 0.25, 0, 1}},
        {"MaterialDiffuse = float4(0.5, 0.25, 0, 1)", material(GL_DIFFUSE, 4), {0.5, 0.25, 0, 1}},
        {"MaterialSpecular = float4(0.5, 0.25, 0, 1)", material(GL_SPECULAR, 4), {0.5, 0.25, 0, 1}},
        {"MaterialEmission = float4(0.5, 0.25, 0, 1)", material(GL_EMISSION, 4), {0.5, 0.25, 0, 1}},
        {"MaterialEmissive = float4(0.25, 0.25, 0, 1)", material(GL_EMISSION, 4), {0.25, 0.25, 0, 1}},
        {"MaterialShininess = 32", material(GL_SHININESS, 1), {32}},
        {"MaterialPower = 16", material(GL_SHININESS, 1), {16}},
        {"ClipPlane[3] = float4(1, 0, 0, 0.5)", clipPlane(3), {1, 0, 0, 0.5}},
        {"TextureEnvMode[1] = Replace", onUnit(1, texEnv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, 1)), {GL_REPLACE}},
        {"TextureEnvColor[1] = float4(0.5, 0.25, 0, 1)", onUnit(1, texEnv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, 4)),
         {0.5, 0.25, 0, 1}},
        {"ModelViewMatrix = " + std::string(kMatrixText), get(GL_MODELVIEW_MATRIX, 16), kMatrixColumns},
        {"ProjectionMatrix = " + std::string(kMatrixText), get(GL_PROJECTION_MATRIX, 16), kMatrixColumns},
        {"TextureMatrix[2] = " + std::string(kMatrixText), onUnit(2, get(GL_TEXTURE_MATRIX, 16)), kMatrixColumns},
    };
    // The four texture coordinates and their GL names, kept in the same order so index k names the
    // same coordinate in both arrays.
    const char* coords[4] = {"S", "T", "R", "Q"};
    const GLenum coordEnums[4] = {GL_S, GL_T, GL_R, GL_Q};
    for (int k = 0; k < 4; ++k) {
        std::string name = std::string("TexGen") + coords[k];
        // Each coordinate gets a different mode by index: S takes SphereMap, T NormalMap, R
        // ReflectionMap and Q ObjectLinear, which the error test shows is a mode TexGenQMode
        // accepts while SphereMap is refused.
        const char* mode[4] = {"SphereMap", "NormalMap", "ReflectionMap", "ObjectLinear"};
        const GLenum modeEnum[4] = {GL_SPHERE_MAP, GL_NORMAL_MAP, GL_REFLECTION_MAP, GL_OBJECT_LINEAR};
        // All generation cases use unit 1, giving three cases per coordinate and twelve in all.
        c.push_back({name + "Mode[1] = " + mode[k], onUnit(1, texGen(coordEnums[k], GL_TEXTURE_GEN_MODE, 1)),
                     {static_cast<double>(modeEnum[k])}});
        c.push_back({name + "ObjectPlane[1] = float4(1, 2, 3, 4)", onUnit(1, texGen(coordEnums[k], GL_OBJECT_PLANE, 4)),
                     {1, 2, 3, 4}});
        // The eye plane reads back as written only because SetUp leaves an identity modelview
        // matrix when the plane is given.
        c.push_back({name + "EyePlane[1] = float4(4, 3, 2, 1)", onUnit(1, texGen(coordEnums[k], GL_EYE_PLANE, 4)),
                     {4, 3, 2, 1}});
    }
    return c;
}

// The name of the state an assignment sets, lower case, without its index.
std::string stateName(const std::string& assignment) {
    // Collects letters and digits up to the first other character, lowered, so "LightEnable[3] =
    // true" gives "lightenable" and "BlendEnable = true" gives "blendenable".
    std::string n;
    for (char ch : assignment) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) break;
        n += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    }
    return n;
}

std::string caseName(const std::string& assignment) {
    // Keeps the text before the '=' (the whole string when there is none), drops trailing spaces
    // and turns every other non-alphanumeric character into '_'. "LightEnable[3] = true" becomes
    // "LightEnable_3_", a form gtest accepts as a test name; two cases with the same left side
    // would give clashing names.
    std::string n = assignment.substr(0, assignment.find('='));
    while (!n.empty() && n.back() == ' ') n.pop_back();
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
}

// One GL context and one Cg context for each table.
class CgStateFixture : public ::testing::Test {
protected:
    // Runs once per suite deriving from this fixture, so the render-state and sampler suites each
    // get their own contexts in the shared static members.
    static void SetUpTestSuite() {
        // Stencil states read back only with a stencil buffer.
        SDL_InitSubSystem(SDL_INIT_VIDEO);
        // The stencil size must be requested before the window context is created; it is put back
        // to 0 right after so later contexts are not affected.
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        gl = new testsupport::GLContext(64, 64);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
        // Created after the GL context, so the effects made in the tests see a current GL context.
        context = cgCreateContext();
    }
    // Destroys in the reverse of the order of creation.
    static void TearDownTestSuite() {
        cgDestroyContext(context);
        delete gl;
    }
    // Runs before every test, so each case starts from the same modelview matrix and material
    // whatever earlier cases left.
    void SetUp() override {
        // A failed context creation stops every test here instead of reading state from no
        // context.
        ASSERT_TRUE(gl->ok());
        // An identity modelview makes positions and planes that GL transforms on entry (light
        // positions, clip planes, eye planes) read back exactly as the pass wrote them.
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // Enabling colour material copies the current colour into the material.
        const GLfloat ambient[4] = {0.2f, 0.2f, 0.2f, 1};
        const GLfloat diffuse[4] = {0.8f, 0.8f, 0.8f, 1};
        // Puts back GL's default ambient (0.2, 0.2, 0.2, 1) and diffuse (0.8, 0.8, 0.8, 1) on both
        // faces, so the material cases always start from these values.
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
        // Discards any Cg error left pending by an earlier test.
        cgGetError();
    }

    // Created in SetUpTestSuite and deleted in TearDownTestSuite; null until then.
    static testsupport::GLContext* gl;
    static CGcontext context;
};

testsupport::GLContext* CgStateFixture::gl = nullptr;
CGcontext CgStateFixture::context = nullptr;

class CgStates : public CgStateFixture, public ::testing::WithParamInterface<StateCase> {};

// The before, inside and after reads bracket cgSetPassState and cgResetPassState, so a case fails
// both when the pass does not set the state and when the reset does not restore it.
TEST_P(CgStates, AppliedInsideThePassAndResetAfterIt) {
    const StateCase& c = GetParam();
    // "ZFunc = Greater" becomes "technique t {\n  pass p {\n    ZFunc = Greater;\n  }\n}\n", an
    // effect with one technique and one pass.
    const std::string source = "technique t {\n  pass p {\n    " + c.assignment + ";\n  }\n}\n";
    CGeffect fx = cgCreateEffect(context, source.c_str(), nullptr);
    // On failure the compiler listing, or an empty string when there is none, is printed with the
    // assertion.
    ASSERT_NE(fx, nullptr) << (cgGetLastListing(context) ? cgGetLastListing(context) : "");
    CGpass pass = cgGetFirstPass(cgGetFirstTechnique(fx));
    ASSERT_NE(pass, nullptr);
    const Values before = c.read();
    // Without this check a pass that did nothing would still pass whenever GL's starting value
    // equals the expected one.
    ASSERT_NE(before, c.inside) << "the case must change the state";
    cgSetPassState(pass);
    const Values inside = c.read();
    cgResetPassState(pass);
    const Values after = c.read();
    // Checked first so the loop below never indexes past the expected values.
    ASSERT_EQ(inside.size(), c.inside.size());
    // Each value is compared to within 1e-6, leaving room for the float to double conversions on
    // the way back; the failing index is printed.
    for (size_t k = 0; k < inside.size(); ++k) EXPECT_NEAR(inside[k], c.inside[k], 1e-6) << "value " << k;
    // The after reading must match the before reading exactly, value by value.
    EXPECT_EQ(after, before);
    // Setting and resetting the pass must not leave a GL error behind.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Lets gtest print a case as its assignment text in failure messages.
void PrintTo(const StateCase& c, std::ostream* os) { *os << c.assignment; }

// Every row of passCases becomes a test named Table/CgStates.<caseName>.
INSTANTIATE_TEST_SUITE_P(Table, CgStates, ::testing::ValuesIn(passCases()),
                         [](const ::testing::TestParamInfo<StateCase>& info) { return caseName(info.param.assignment); });

// Every name from cgx::passStateNames must equal some stateName of a row, so those names must be
// in the same lower-case, index-free form; rows for names not in that list are not flagged.
TEST(CgStateNames, EveryStateThePassAcceptsHasACaseAbove) {
    std::set<std::string> tested;
    for (const StateCase& c : passCases()) tested.insert(stateName(c.assignment));
    for (const std::string& name : cgx::passStateNames()) EXPECT_TRUE(tested.count(name)) << name;
}

// Sampler states reach the texture bound to the sampler.
struct SamplerCase {
    const char* assignment;
    GLenum pname;
    Values expected;
};

// Several rows use different names for one parameter (WrapS and AddressU, LODBias and
// MipMapLodBias) so each name is covered.
const SamplerCase kSamplerCases[] = {
    {"MinFilter = LinearMipmapNearest", GL_TEXTURE_MIN_FILTER, {GL_LINEAR_MIPMAP_NEAREST}},
    {"MagFilter = Linear", GL_TEXTURE_MAG_FILTER, {GL_LINEAR}},
    {"WrapS = Repeat", GL_TEXTURE_WRAP_S, {GL_REPEAT}},
    {"AddressU = Mirror", GL_TEXTURE_WRAP_S, {GL_MIRRORED_REPEAT}},
    {"WrapT = ClampToBorder", GL_TEXTURE_WRAP_T, {GL_CLAMP_TO_BORDER}},
    {"AddressV = MirrorClampToEdge", GL_TEXTURE_WRAP_T, {GL_MIRROR_CLAMP_TO_EDGE}},
    {"WrapR = Clamp", GL_TEXTURE_WRAP_R, {GL_CLAMP}},
    {"AddressW = Border", GL_TEXTURE_WRAP_R, {GL_CLAMP_TO_BORDER}},
    {"BorderColor = float4(1, 0.5, 0.25, 0)", GL_TEXTURE_BORDER_COLOR, {1, 0.5, 0.25, 0}},
    {"MaxAnisotropy = 4", GL_TEXTURE_MAX_ANISOTROPY_EXT, {4}},
    {"LODBias = 0.5", GL_TEXTURE_LOD_BIAS, {0.5}},
    {"MipMapLodBias = -0.5", GL_TEXTURE_LOD_BIAS, {-0.5}},
    {"GenerateMipmap = true", GL_GENERATE_MIPMAP, {1}},
    {"CompareMode = CompareRToTexture", GL_TEXTURE_COMPARE_MODE, {GL_COMPARE_R_TO_TEXTURE}},
    {"CompareFunc = GEqual", GL_TEXTURE_COMPARE_FUNC, {GL_GEQUAL}},
    {"DepthMode = Intensity", GL_DEPTH_TEXTURE_MODE, {GL_INTENSITY}},
};

class CgSamplerStates : public CgStateFixture, public ::testing::WithParamInterface<SamplerCase> {};

// The sampler must be read by a compiled fragment program so the pass has a sampler to apply the
// state to.
TEST_P(CgSamplerStates, SetOnTheBoundTexture) {
    const SamplerCase& c = GetParam();
    const std::string source = "sampler2D s = sampler_state { " + std::string(c.assignment) + "; };\n"
                               "float4 f(float2 uv : TEXCOORD0) : COLOR { return tex2D(s, uv); }\n"
                               "technique t { pass p { FragmentProgram = compile arbfp1 f(); } }\n";
    CGeffect fx = cgCreateEffect(context, source.c_str(), nullptr);
    ASSERT_NE(fx, nullptr) << (cgGetLastListing(context) ? cgGetLastListing(context) : "");
    const unsigned char white[4] = {255, 255, 255, 255};
    GLuint texture = testsupport::makeTexture(4, white);
    // With texture parameters managed by the Cg context, setting the pass applies the
    // sampler_state to the texture given to s.
    cgGLSetManageTextureParameters(context, CG_TRUE);
    cgGLSetTextureParameter(cgGetNamedEffectParameter(fx, "s"), texture);
    CGpass pass = cgGetFirstPass(cgGetFirstTechnique(fx));
    // The value is read after the reset: sampler states are expected to stay on the texture
    // object, unlike the render states, which the reset puts back.
    cgSetPassState(pass);
    cgResetPassState(pass);
    // Binds the texture on the active unit so the query reads this texture whatever the pass left
    // bound.
    glBindTexture(GL_TEXTURE_2D, texture);
    // Four floats cover the longest parameter read here, the border colour; only the first
    // expected.size() are checked.
    GLfloat v[4] = {};
    glGetTexParameterfv(GL_TEXTURE_2D, c.pname, v);
    for (size_t k = 0; k < c.expected.size(); ++k) EXPECT_NEAR(v[k], c.expected[k], 1e-6) << k;
    // Unbinds and deletes the texture so the next case starts with a new one.
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &texture);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

void PrintTo(const SamplerCase& c, std::ostream* os) { *os << c.assignment; }

INSTANTIATE_TEST_SUITE_P(Table, CgSamplerStates, ::testing::ValuesIn(kSamplerCases),
                         [](const ::testing::TestParamInfo<SamplerCase>& info) { return caseName(info.param.assignment); });

// Seeded with "texture", so that name counts as covered without a row; each other name from
// cgx::samplerStateNames needs a row whose stateName matches it.
TEST(CgSamplerStateNames, EverySamplerStateHasACaseAbove) {
    std::set<std::string> tested = {"texture"};
    for (const SamplerCase& c : kSamplerCases) tested.insert(stateName(c.assignment));
    for (const std::string& name : cgx::samplerStateNames()) EXPECT_TRUE(tested.count(name)) << name;
}

}  // namespace
