#include "platform/cg/CgStates.h"

#include <cctype>
#include <cstdlib>
#include <functional>
#include <map>

namespace cgx {

namespace {

struct EnumWord {
    const char* name;  // lower case
    GLenum value;
};
using EnumGroup = std::vector<EnumWord>;

const EnumGroup kCompare = {{"never", GL_NEVER},     {"less", GL_LESS},         {"lequal", GL_LEQUAL},
                            {"lessequal", GL_LEQUAL}, {"equal", GL_EQUAL},      {"greater", GL_GREATER},
                            {"notequal", GL_NOTEQUAL}, {"gequal", GL_GEQUAL},   {"greaterequal", GL_GEQUAL},
                            {"always", GL_ALWAYS}};
const EnumGroup kBlendFactor = {{"zero", GL_ZERO},
                                {"one", GL_ONE},
                                {"srccolor", GL_SRC_COLOR},
                                {"oneminussrccolor", GL_ONE_MINUS_SRC_COLOR},
                                {"invsrccolor", GL_ONE_MINUS_SRC_COLOR},
                                {"srcalpha", GL_SRC_ALPHA},
                                {"oneminussrcalpha", GL_ONE_MINUS_SRC_ALPHA},
                                {"invsrcalpha", GL_ONE_MINUS_SRC_ALPHA},
                                {"dstalpha", GL_DST_ALPHA},
                                {"destalpha", GL_DST_ALPHA},
                                {"oneminusdstalpha", GL_ONE_MINUS_DST_ALPHA},
                                {"invdestalpha", GL_ONE_MINUS_DST_ALPHA},
                                {"dstcolor", GL_DST_COLOR},
                                {"destcolor", GL_DST_COLOR},
                                {"oneminusdstcolor", GL_ONE_MINUS_DST_COLOR},
                                {"invdestcolor", GL_ONE_MINUS_DST_COLOR},
                                {"srcalphasaturate", GL_SRC_ALPHA_SATURATE},
                                {"srcalphasat", GL_SRC_ALPHA_SATURATE},
                                {"constantcolor", GL_CONSTANT_COLOR},
                                {"oneminusconstantcolor", GL_ONE_MINUS_CONSTANT_COLOR},
                                {"constantalpha", GL_CONSTANT_ALPHA},
                                {"oneminusconstantalpha", GL_ONE_MINUS_CONSTANT_ALPHA}};
const EnumGroup kBlendEquation = {{"funcadd", GL_FUNC_ADD},
                                  {"add", GL_FUNC_ADD},
                                  {"funcsubtract", GL_FUNC_SUBTRACT},
                                  {"subtract", GL_FUNC_SUBTRACT},
                                  {"funcreversesubtract", GL_FUNC_REVERSE_SUBTRACT},
                                  {"reversesubtract", GL_FUNC_REVERSE_SUBTRACT},
                                  {"revsubtract", GL_FUNC_REVERSE_SUBTRACT},
                                  {"min", GL_MIN},
                                  {"max", GL_MAX}};
const EnumGroup kFace = {{"front", GL_FRONT}, {"back", GL_BACK}, {"frontandback", GL_FRONT_AND_BACK}};
const EnumGroup kWinding = {{"cw", GL_CW}, {"ccw", GL_CCW}};
const EnumGroup kPolygonMode = {{"point", GL_POINT}, {"line", GL_LINE}, {"fill", GL_FILL}};
const EnumGroup kFillMode = {{"point", GL_POINT}, {"line", GL_LINE},  {"fill", GL_FILL},
                             {"wireframe", GL_LINE}, {"solid", GL_FILL}};
const EnumGroup kShade = {{"flat", GL_FLAT}, {"smooth", GL_SMOOTH}, {"gouraud", GL_SMOOTH}};
const EnumGroup kFogMode = {{"linear", GL_LINEAR}, {"exp", GL_EXP}, {"exp2", GL_EXP2}};
const EnumGroup kFogSource = {{"fragmentdepth", GL_FRAGMENT_DEPTH}, {"fogcoord", GL_FOG_COORD}};
const EnumGroup kStencilOp = {{"keep", GL_KEEP},         {"zero", GL_ZERO},         {"replace", GL_REPLACE},
                              {"incr", GL_INCR},         {"incrsat", GL_INCR},      {"decr", GL_DECR},
                              {"decrsat", GL_DECR},      {"invert", GL_INVERT},     {"incrwrap", GL_INCR_WRAP},
                              {"decrwrap", GL_DECR_WRAP}};
const EnumGroup kLogicOp = {{"clear", GL_CLEAR},       {"and", GL_AND},
                            {"andreverse", GL_AND_REVERSE}, {"copy", GL_COPY},
                            {"andinverted", GL_AND_INVERTED}, {"noop", GL_NOOP},
                            {"xor", GL_XOR},           {"or", GL_OR},
                            {"nor", GL_NOR},           {"equiv", GL_EQUIV},
                            {"invert", GL_INVERT},     {"orreverse", GL_OR_REVERSE},
                            {"copyinverted", GL_COPY_INVERTED}, {"orinverted", GL_OR_INVERTED},
                            {"nand", GL_NAND},         {"set", GL_SET}};
const EnumGroup kTexEnv = {{"modulate", GL_MODULATE}, {"decal", GL_DECAL}, {"blend", GL_BLEND},
                           {"replace", GL_REPLACE},   {"add", GL_ADD},     {"combine", GL_COMBINE}};
// S and T take every mode, R all but the sphere map, Q only the linear ones.
const EnumGroup kTexGenST = {{"objectlinear", GL_OBJECT_LINEAR}, {"eyelinear", GL_EYE_LINEAR},
                             {"spheremap", GL_SPHERE_MAP},       {"reflectionmap", GL_REFLECTION_MAP},
                             {"normalmap", GL_NORMAL_MAP}};
const EnumGroup kTexGenR = {{"objectlinear", GL_OBJECT_LINEAR}, {"eyelinear", GL_EYE_LINEAR},
                            {"reflectionmap", GL_REFLECTION_MAP}, {"normalmap", GL_NORMAL_MAP}};
const EnumGroup kTexGenQ = {{"objectlinear", GL_OBJECT_LINEAR}, {"eyelinear", GL_EYE_LINEAR}};
const EnumGroup kColorMaterial = {{"emission", GL_EMISSION}, {"ambient", GL_AMBIENT}, {"diffuse", GL_DIFFUSE},
                                  {"specular", GL_SPECULAR}, {"ambientanddiffuse", GL_AMBIENT_AND_DIFFUSE}};
const EnumGroup kColorControl = {{"singlecolor", GL_SINGLE_COLOR},
                                 {"separatespecular", GL_SEPARATE_SPECULAR_COLOR},
                                 {"separatespecularcolor", GL_SEPARATE_SPECULAR_COLOR}};
const EnumGroup kSpriteOrigin = {{"upperleft", GL_UPPER_LEFT}, {"lowerleft", GL_LOWER_LEFT}};
const EnumGroup kMagFilter = {{"nearest", GL_NEAREST}, {"linear", GL_LINEAR}};
const EnumGroup kMinFilter = {{"nearest", GL_NEAREST},
                              {"linear", GL_LINEAR},
                              {"nearestmipmapnearest", GL_NEAREST_MIPMAP_NEAREST},
                              {"linearmipmapnearest", GL_LINEAR_MIPMAP_NEAREST},
                              {"nearestmipmaplinear", GL_NEAREST_MIPMAP_LINEAR},
                              {"linearmipmaplinear", GL_LINEAR_MIPMAP_LINEAR}};
const EnumGroup kWrap = {{"repeat", GL_REPEAT},
                         {"wrap", GL_REPEAT},
                         {"clamp", GL_CLAMP},
                         {"clamptoedge", GL_CLAMP_TO_EDGE},
                         {"clamptoborder", GL_CLAMP_TO_BORDER},
                         {"border", GL_CLAMP_TO_BORDER},
                         {"mirroredrepeat", GL_MIRRORED_REPEAT},
                         {"mirror", GL_MIRRORED_REPEAT},
                         {"mirrorclamptoedge", GL_MIRROR_CLAMP_TO_EDGE}};
const EnumGroup kCompareMode = {{"none", GL_NONE},
                                {"comparertotexture", GL_COMPARE_R_TO_TEXTURE},
                                {"comparereftotexture", GL_COMPARE_REF_TO_TEXTURE}};
const EnumGroup kDepthMode = {{"alpha", GL_ALPHA}, {"intensity", GL_INTENSITY}, {"luminance", GL_LUMINANCE},
                              {"red", GL_RED}};

constexpr int kUnits = 8;   // fixed-function texture units
constexpr int kLights = 8;  // GL lights
constexpr int kPlanes = 8;  // clip planes

// One value of a state: a truth value, a number, or a word of a group.
struct Arg {
    char kind;  // 'b' truth value, 'i' integer, 'f' float, 'e' enumerant
    const EnumGroup* group = nullptr;
};
const Arg B{'b'};
const Arg I{'i'};
const Arg F{'f'};
Arg E(const EnumGroup& g) { return Arg{'e', &g}; }

using Apply = std::function<void(int index, const double* v)>;
using Read = std::function<std::vector<double>(int index)>;

struct StateDef {
    std::vector<std::string> names;
    std::vector<Arg> args;
    int indices = 0;                // 0: takes no index
    std::vector<double> initial;    // GL's initial value; empty: restore what the pass replaced
    std::vector<double> initial0;   // index 0's initial value, when it differs
    Apply apply;
    Read read;                      // for states without an initial value
};

std::vector<Arg> repeat(const Arg& a, int n) { return std::vector<Arg>(static_cast<size_t>(n), a); }

// Runs f with the texture unit active, then makes the previous unit active again.
void onUnit(int unit, const std::function<void()>& f) {
    GLint active = GL_TEXTURE0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    f();
    glActiveTexture(static_cast<GLenum>(active));
}

void loadMatrix(GLenum mode, const double* v) {
    GLint previous = GL_MODELVIEW;
    glGetIntegerv(GL_MATRIX_MODE, &previous);
    glMatrixMode(mode);
    glLoadTransposeMatrixd(v);  // written row by row, as Cg's float4x4
    glMatrixMode(static_cast<GLenum>(previous));
}

GLenum en(double v) { return static_cast<GLenum>(v); }
GLint in(double v) { return static_cast<GLint>(v); }
GLuint mask(double v) { return static_cast<GLuint>(static_cast<long long>(v)); }
bool on(double v) { return v != 0.0; }

GLint getInt(GLenum what) {
    GLint v = 0;
    glGetIntegerv(what, &v);
    return v;
}

void enableIf(GLenum cap, bool enable) {
    if (enable) glEnable(cap);
    else glDisable(cap);
}

const std::vector<double> kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
const double kAllBits = 255.0;  // every bit of the 8-bit stencil buffers GL drivers have

std::vector<StateDef> buildPassStates() {
    std::vector<StateDef> d;
    auto flag = [&d](std::vector<std::string> names, GLenum cap, bool initial) {
        d.push_back({std::move(names), {B}, 0, {initial ? 1.0 : 0.0}, {}, [cap](int, const double* v) {
                         enableIf(cap, on(v[0]));
                     }, {}});
    };
    auto indexedFlag = [&d](std::vector<std::string> names, GLenum first, int count) {
        d.push_back({std::move(names), {B}, count, {0}, {}, [first](int i, const double* v) {
                         enableIf(first + static_cast<GLenum>(i), on(v[0]));
                     }, {}});
    };
    auto unitFlag = [&d](std::vector<std::string> names, GLenum cap) {
        d.push_back({std::move(names), {B}, kUnits, {0}, {}, [cap](int i, const double* v) {
                         onUnit(i, [&] { enableIf(cap, on(v[0])); });
                     }, {}});
    };

    // Switches.
    flag({"blendenable", "alphablendenable"}, GL_BLEND, false);
    flag({"depthtestenable", "zenable"}, GL_DEPTH_TEST, false);
    flag({"cullfaceenable"}, GL_CULL_FACE, false);
    flag({"alphatestenable"}, GL_ALPHA_TEST, false);
    flag({"lightingenable", "lighting"}, GL_LIGHTING, false);
    flag({"fogenable"}, GL_FOG, false);
    flag({"stenciltestenable", "stencilenable"}, GL_STENCIL_TEST, false);
    flag({"scissortestenable"}, GL_SCISSOR_TEST, false);
    flag({"polygonoffsetfillenable"}, GL_POLYGON_OFFSET_FILL, false);
    flag({"polygonoffsetlineenable"}, GL_POLYGON_OFFSET_LINE, false);
    flag({"polygonoffsetpointenable"}, GL_POLYGON_OFFSET_POINT, false);
    flag({"linesmoothenable"}, GL_LINE_SMOOTH, false);
    flag({"pointsmoothenable"}, GL_POINT_SMOOTH, false);
    flag({"polygonsmoothenable"}, GL_POLYGON_SMOOTH, false);
    flag({"linestippleenable"}, GL_LINE_STIPPLE, false);
    flag({"polygonstippleenable"}, GL_POLYGON_STIPPLE, false);
    flag({"colorlogicopenable", "logicopenable"}, GL_COLOR_LOGIC_OP, false);
    flag({"ditherenable"}, GL_DITHER, true);
    flag({"multisampleenable", "multisampleantialias"}, GL_MULTISAMPLE, true);
    flag({"samplealphatocoverageenable"}, GL_SAMPLE_ALPHA_TO_COVERAGE, false);
    flag({"samplealphatooneenable"}, GL_SAMPLE_ALPHA_TO_ONE, false);
    flag({"samplecoverageenable"}, GL_SAMPLE_COVERAGE, false);
    flag({"normalizeenable", "normalizenormals"}, GL_NORMALIZE, false);
    flag({"rescalenormalenable"}, GL_RESCALE_NORMAL, false);
    flag({"autonormalenable"}, GL_AUTO_NORMAL, false);
    flag({"depthclampenable"}, GL_DEPTH_CLAMP, false);
    flag({"pointspriteenable"}, GL_POINT_SPRITE, false);
    flag({"vertexprogrampointsizeenable"}, GL_VERTEX_PROGRAM_POINT_SIZE, false);
    flag({"colorvertex"}, GL_COLOR_MATERIAL, false);
    indexedFlag({"lightenable"}, GL_LIGHT0, kLights);
    indexedFlag({"clipplaneenable"}, GL_CLIP_PLANE0, kPlanes);
    unitFlag({"texture1denable"}, GL_TEXTURE_1D);
    unitFlag({"texture2denable"}, GL_TEXTURE_2D);
    unitFlag({"texture3denable"}, GL_TEXTURE_3D);
    unitFlag({"texturerectangleenable"}, GL_TEXTURE_RECTANGLE);
    unitFlag({"texturecubemapenable"}, GL_TEXTURE_CUBE_MAP);
    unitFlag({"texgensenable"}, GL_TEXTURE_GEN_S);
    unitFlag({"texgentenable"}, GL_TEXTURE_GEN_T);
    unitFlag({"texgenrenable"}, GL_TEXTURE_GEN_R);
    unitFlag({"texgenqenable"}, GL_TEXTURE_GEN_Q);

    // Blending.
    d.push_back({{"blendfunc"}, {E(kBlendFactor), E(kBlendFactor)}, 0, {GL_ONE, GL_ZERO}, {},
                 [](int, const double* v) { glBlendFunc(en(v[0]), en(v[1])); }, {}});
    d.push_back({{"blendfuncseparate"}, repeat(E(kBlendFactor), 4), 0, {GL_ONE, GL_ZERO, GL_ONE, GL_ZERO}, {},
                 [](int, const double* v) { glBlendFuncSeparate(en(v[0]), en(v[1]), en(v[2]), en(v[3])); }, {}});
    d.push_back({{"srcblend"}, {E(kBlendFactor)}, 0, {GL_ONE}, {}, [](int, const double* v) {
                     glBlendFuncSeparate(en(v[0]), en(getInt(GL_BLEND_DST_RGB)), en(v[0]),
                                         en(getInt(GL_BLEND_DST_ALPHA)));
                 }, {}});
    d.push_back({{"destblend"}, {E(kBlendFactor)}, 0, {GL_ZERO}, {}, [](int, const double* v) {
                     glBlendFuncSeparate(en(getInt(GL_BLEND_SRC_RGB)), en(v[0]), en(getInt(GL_BLEND_SRC_ALPHA)),
                                         en(v[0]));
                 }, {}});
    d.push_back({{"blendequation", "blendop"}, {E(kBlendEquation)}, 0, {GL_FUNC_ADD}, {},
                 [](int, const double* v) { glBlendEquation(en(v[0])); }, {}});
    d.push_back({{"blendequationseparate"}, {E(kBlendEquation), E(kBlendEquation)}, 0, {GL_FUNC_ADD, GL_FUNC_ADD},
                 {}, [](int, const double* v) { glBlendEquationSeparate(en(v[0]), en(v[1])); }, {}});
    d.push_back({{"blendcolor"}, repeat(F, 4), 0, {0, 0, 0, 0}, {}, [](int, const double* v) {
                     glBlendColor(static_cast<GLfloat>(v[0]), static_cast<GLfloat>(v[1]), static_cast<GLfloat>(v[2]),
                                  static_cast<GLfloat>(v[3]));
                 }, {}});

    // Depth.
    d.push_back({{"depthmask", "zwriteenable"}, {B}, 0, {1}, {},
                 [](int, const double* v) { glDepthMask(on(v[0]) ? GL_TRUE : GL_FALSE); }, {}});
    d.push_back({{"depthfunc", "zfunc"}, {E(kCompare)}, 0, {GL_LESS}, {},
                 [](int, const double* v) { glDepthFunc(en(v[0])); }, {}});
    d.push_back({{"depthrange"}, {F, F}, 0, {0, 1}, {}, [](int, const double* v) { glDepthRange(v[0], v[1]); }, {}});
    d.push_back({{"cleardepth"}, {F}, 0, {1}, {}, [](int, const double* v) { glClearDepth(v[0]); }, {}});

    // Faces and polygons.
    d.push_back({{"cullface"}, {E(kFace)}, 0, {GL_BACK}, {}, [](int, const double* v) { glCullFace(en(v[0])); }, {}});
    d.push_back({{"frontface"}, {E(kWinding)}, 0, {GL_CCW}, {}, [](int, const double* v) { glFrontFace(en(v[0])); },
                 {}});
    d.push_back({{"polygonmode"}, {E(kFace), E(kPolygonMode)}, 0, {GL_FRONT_AND_BACK, GL_FILL}, {},
                 [](int, const double* v) { glPolygonMode(en(v[0]), en(v[1])); }, {}});
    d.push_back({{"fillmode"}, {E(kFillMode)}, 0, {GL_FILL}, {},
                 [](int, const double* v) { glPolygonMode(GL_FRONT_AND_BACK, en(v[0])); }, {}});
    d.push_back({{"polygonoffset"}, {F, F}, 0, {0, 0}, {}, [](int, const double* v) {
                     glPolygonOffset(static_cast<GLfloat>(v[0]), static_cast<GLfloat>(v[1]));
                 }, {}});
    d.push_back({{"shademodel", "shademode"}, {E(kShade)}, 0, {GL_SMOOTH}, {},
                 [](int, const double* v) { glShadeModel(en(v[0])); }, {}});

    // Alpha test.
    d.push_back({{"alphafunc"}, {E(kCompare), F}, 0, {GL_ALWAYS, 0}, {},
                 [](int, const double* v) { glAlphaFunc(en(v[0]), static_cast<GLfloat>(v[1])); }, {}});
    d.push_back({{"alpharef"}, {F}, 0, {0}, {}, [](int, const double* v) {
                     glAlphaFunc(en(getInt(GL_ALPHA_TEST_FUNC)), static_cast<GLfloat>(v[0]));
                 }, {}});

    // Colour buffer.
    d.push_back({{"colormask"}, repeat(B, 4), 0, {1, 1, 1, 1}, {}, [](int, const double* v) {
                     glColorMask(on(v[0]), on(v[1]), on(v[2]), on(v[3]));
                 }, {}});
    d.push_back({{"logicop"}, {E(kLogicOp)}, 0, {GL_COPY}, {}, [](int, const double* v) { glLogicOp(en(v[0])); }, {}});
    d.push_back({{"clearcolor"}, repeat(F, 4), 0, {0, 0, 0, 0}, {}, [](int, const double* v) {
                     glClearColor(static_cast<GLfloat>(v[0]), static_cast<GLfloat>(v[1]), static_cast<GLfloat>(v[2]),
                                  static_cast<GLfloat>(v[3]));
                 }, {}});

    // Stencil.
    d.push_back({{"stencilfunc"}, {E(kCompare), I, I}, 0, {GL_ALWAYS, 0, kAllBits}, {},
                 [](int, const double* v) { glStencilFunc(en(v[0]), in(v[1]), mask(v[2])); }, {}});
    d.push_back({{"stencilop"}, repeat(E(kStencilOp), 3), 0, {GL_KEEP, GL_KEEP, GL_KEEP}, {},
                 [](int, const double* v) { glStencilOp(en(v[0]), en(v[1]), en(v[2])); }, {}});
    d.push_back({{"stencilfail"}, {E(kStencilOp)}, 0, {GL_KEEP}, {}, [](int, const double* v) {
                     glStencilOp(en(v[0]), en(getInt(GL_STENCIL_PASS_DEPTH_FAIL)), en(getInt(GL_STENCIL_PASS_DEPTH_PASS)));
                 }, {}});
    d.push_back({{"stencilzfail"}, {E(kStencilOp)}, 0, {GL_KEEP}, {}, [](int, const double* v) {
                     glStencilOp(en(getInt(GL_STENCIL_FAIL)), en(v[0]), en(getInt(GL_STENCIL_PASS_DEPTH_PASS)));
                 }, {}});
    d.push_back({{"stencilpass"}, {E(kStencilOp)}, 0, {GL_KEEP}, {}, [](int, const double* v) {
                     glStencilOp(en(getInt(GL_STENCIL_FAIL)), en(getInt(GL_STENCIL_PASS_DEPTH_FAIL)), en(v[0]));
                 }, {}});
    d.push_back({{"stencilmask", "stencilwritemask"}, {I}, 0, {kAllBits}, {},
                 [](int, const double* v) { glStencilMask(mask(v[0])); }, {}});
    d.push_back({{"stencilref"}, {I}, 0, {0}, {}, [](int, const double* v) {
                     glStencilFunc(en(getInt(GL_STENCIL_FUNC)), in(v[0]), mask(getInt(GL_STENCIL_VALUE_MASK)));
                 }, {}});
    d.push_back({{"stencilfuncseparate"}, {E(kFace), E(kCompare), I, I}, 0, {GL_FRONT_AND_BACK, GL_ALWAYS, 0, kAllBits},
                 {}, [](int, const double* v) { glStencilFuncSeparate(en(v[0]), en(v[1]), in(v[2]), mask(v[3])); }, {}});
    d.push_back({{"stencilopseparate"}, {E(kFace), E(kStencilOp), E(kStencilOp), E(kStencilOp)}, 0,
                 {GL_FRONT_AND_BACK, GL_KEEP, GL_KEEP, GL_KEEP}, {},
                 [](int, const double* v) { glStencilOpSeparate(en(v[0]), en(v[1]), en(v[2]), en(v[3])); }, {}});
    d.push_back({{"stencilmaskseparate"}, {E(kFace), I}, 0, {GL_FRONT_AND_BACK, kAllBits}, {},
                 [](int, const double* v) { glStencilMaskSeparate(en(v[0]), mask(v[1])); }, {}});
    d.push_back({{"clearstencil"}, {I}, 0, {0}, {}, [](int, const double* v) { glClearStencil(in(v[0])); }, {}});

    // Scissor box: GL's initial box is the window's, which the layer does not know.
    d.push_back({{"scissor"}, repeat(I, 4), 0, {}, {},
                 [](int, const double* v) { glScissor(in(v[0]), in(v[1]), in(v[2]), in(v[3])); },
                 [](int) {
                     GLint box[4] = {0, 0, 0, 0};
                     glGetIntegerv(GL_SCISSOR_BOX, box);
                     return std::vector<double>{double(box[0]), double(box[1]), double(box[2]), double(box[3])};
                 }});

    // Fog.
    d.push_back({{"fogmode"}, {E(kFogMode)}, 0, {GL_EXP}, {}, [](int, const double* v) { glFogi(GL_FOG_MODE, in(v[0])); },
                 {}});
    d.push_back({{"fogdensity"}, {F}, 0, {1}, {},
                 [](int, const double* v) { glFogf(GL_FOG_DENSITY, static_cast<GLfloat>(v[0])); }, {}});
    d.push_back({{"fogstart"}, {F}, 0, {0}, {},
                 [](int, const double* v) { glFogf(GL_FOG_START, static_cast<GLfloat>(v[0])); }, {}});
    d.push_back({{"fogend"}, {F}, 0, {1}, {}, [](int, const double* v) { glFogf(GL_FOG_END, static_cast<GLfloat>(v[0])); },
                 {}});
    d.push_back({{"fogcolor"}, repeat(F, 4), 0, {0, 0, 0, 0}, {}, [](int, const double* v) {
                     GLfloat c[4] = {GLfloat(v[0]), GLfloat(v[1]), GLfloat(v[2]), GLfloat(v[3])};
                     glFogfv(GL_FOG_COLOR, c);
                 }, {}});
    d.push_back({{"fogcoordsrc"}, {E(kFogSource)}, 0, {GL_FRAGMENT_DEPTH}, {},
                 [](int, const double* v) { glFogi(GL_FOG_COORD_SRC, in(v[0])); }, {}});

    // Points and lines.
    d.push_back({{"pointsize"}, {F}, 0, {1}, {}, [](int, const double* v) { glPointSize(static_cast<GLfloat>(v[0])); },
                 {}});
    d.push_back({{"pointsizemin"}, {F}, 0, {0}, {},
                 [](int, const double* v) { glPointParameterf(GL_POINT_SIZE_MIN, static_cast<GLfloat>(v[0])); }, {}});
    // GL's initial largest size is the driver's.
    d.push_back({{"pointsizemax"}, {F}, 0, {}, {},
                 [](int, const double* v) { glPointParameterf(GL_POINT_SIZE_MAX, static_cast<GLfloat>(v[0])); },
                 [](int) {
                     GLfloat size = 1;
                     glGetFloatv(GL_POINT_SIZE_MAX, &size);
                     return std::vector<double>{size};
                 }});
    d.push_back({{"pointfadethresholdsize"}, {F}, 0, {1}, {}, [](int, const double* v) {
                     glPointParameterf(GL_POINT_FADE_THRESHOLD_SIZE, static_cast<GLfloat>(v[0]));
                 }, {}});
    d.push_back({{"pointdistanceattenuation"}, repeat(F, 3), 0, {1, 0, 0}, {}, [](int, const double* v) {
                     GLfloat a[3] = {GLfloat(v[0]), GLfloat(v[1]), GLfloat(v[2])};
                     glPointParameterfv(GL_POINT_DISTANCE_ATTENUATION, a);
                 }, {}});
    d.push_back({{"pointspritecoordorigin"}, {E(kSpriteOrigin)}, 0, {GL_UPPER_LEFT}, {},
                 [](int, const double* v) { glPointParameteri(GL_POINT_SPRITE_COORD_ORIGIN, in(v[0])); }, {}});
    d.push_back({{"pointspritecoordreplace"}, {B}, kUnits, {0}, {}, [](int i, const double* v) {
                     onUnit(i, [&] { glTexEnvi(GL_POINT_SPRITE, GL_COORD_REPLACE, on(v[0]) ? GL_TRUE : GL_FALSE); });
                 }, {}});
    d.push_back({{"linewidth"}, {F}, 0, {1}, {}, [](int, const double* v) { glLineWidth(static_cast<GLfloat>(v[0])); },
                 {}});
    d.push_back({{"linestipple"}, {I, I}, 0, {1, 65535}, {}, [](int, const double* v) {
                     glLineStipple(in(v[0]), static_cast<GLushort>(in(v[1])));
                 }, {}});

    // Lighting.
    d.push_back({{"colormaterial"}, {E(kFace), E(kColorMaterial)}, 0, {GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE}, {},
                 [](int, const double* v) { glColorMaterial(en(v[0]), en(v[1])); }, {}});
    d.push_back({{"lightmodelambient"}, repeat(F, 4), 0, {0.2, 0.2, 0.2, 1}, {}, [](int, const double* v) {
                     GLfloat c[4] = {GLfloat(v[0]), GLfloat(v[1]), GLfloat(v[2]), GLfloat(v[3])};
                     glLightModelfv(GL_LIGHT_MODEL_AMBIENT, c);
                 }, {}});
    d.push_back({{"lightmodellocalviewerenable", "localviewer"}, {B}, 0, {0}, {},
                 [](int, const double* v) { glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, on(v[0])); }, {}});
    d.push_back({{"lightmodeltwosideenable"}, {B}, 0, {0}, {},
                 [](int, const double* v) { glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, on(v[0])); }, {}});
    d.push_back({{"lightmodelcolorcontrol"}, {E(kColorControl)}, 0, {GL_SINGLE_COLOR}, {},
                 [](int, const double* v) { glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, in(v[0])); }, {}});
    auto light = [&d](const char* name, GLenum what, int count, std::vector<double> initial,
                      std::vector<double> initial0) {
        d.push_back({{name}, repeat(F, count), kLights, std::move(initial), std::move(initial0),
                     [what, count](int i, const double* v) {
                         GLfloat f[4] = {0, 0, 0, 0};
                         for (int k = 0; k < count; ++k) f[k] = static_cast<GLfloat>(v[k]);
                         glLightfv(GL_LIGHT0 + static_cast<GLenum>(i), what, f);
                     }, {}});
    };
    light("lightambient", GL_AMBIENT, 4, {0, 0, 0, 1}, {});
    light("lightdiffuse", GL_DIFFUSE, 4, {0, 0, 0, 1}, {1, 1, 1, 1});
    light("lightspecular", GL_SPECULAR, 4, {0, 0, 0, 1}, {1, 1, 1, 1});
    light("lightposition", GL_POSITION, 4, {0, 0, 1, 0}, {});
    light("lightspotdirection", GL_SPOT_DIRECTION, 3, {0, 0, -1}, {});
    light("lightspotexponent", GL_SPOT_EXPONENT, 1, {0}, {});
    light("lightspotcutoff", GL_SPOT_CUTOFF, 1, {180}, {});
    light("lightconstantattenuation", GL_CONSTANT_ATTENUATION, 1, {1}, {});
    light("lightlinearattenuation", GL_LINEAR_ATTENUATION, 1, {0}, {});
    light("lightquadraticattenuation", GL_QUADRATIC_ATTENUATION, 1, {0}, {});
    auto material = [&d](std::vector<std::string> names, GLenum what, int count, std::vector<double> initial) {
        d.push_back({std::move(names), repeat(F, count), 0, std::move(initial), {}, [what, count](int, const double* v) {
                         GLfloat f[4] = {0, 0, 0, 0};
                         for (int k = 0; k < count; ++k) f[k] = static_cast<GLfloat>(v[k]);
                         glMaterialfv(GL_FRONT_AND_BACK, what, f);
                     }, {}});
    };
    material({"materialambient"}, GL_AMBIENT, 4, {0.2, 0.2, 0.2, 1});
    material({"materialdiffuse"}, GL_DIFFUSE, 4, {0.8, 0.8, 0.8, 1});
    material({"materialspecular"}, GL_SPECULAR, 4, {0, 0, 0, 1});
    material({"materialemission", "materialemissive"}, GL_EMISSION, 4, {0, 0, 0, 1});
    material({"materialshininess", "materialpower"}, GL_SHININESS, 1, {0});

    // Clip planes.
    d.push_back({{"clipplane"}, repeat(F, 4), kPlanes, {0, 0, 0, 0}, {},
                 [](int i, const double* v) { glClipPlane(GL_CLIP_PLANE0 + static_cast<GLenum>(i), v); }, {}});

    // Texture units.
    d.push_back({{"textureenvmode"}, {E(kTexEnv)}, kUnits, {GL_MODULATE}, {}, [](int i, const double* v) {
                     onUnit(i, [&] { glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, in(v[0])); });
                 }, {}});
    d.push_back({{"textureenvcolor"}, repeat(F, 4), kUnits, {0, 0, 0, 0}, {}, [](int i, const double* v) {
                     GLfloat c[4] = {GLfloat(v[0]), GLfloat(v[1]), GLfloat(v[2]), GLfloat(v[3])};
                     onUnit(i, [&] { glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, c); });
                 }, {}});
    const char* coords[4] = {"s", "t", "r", "q"};
    const GLenum coordEnums[4] = {GL_S, GL_T, GL_R, GL_Q};
    for (int c = 0; c < 4; ++c) {
        GLenum coord = coordEnums[c];
        std::vector<double> plane = {c == 0 ? 1.0 : 0.0, c == 1 ? 1.0 : 0.0, 0, 0};
        const EnumGroup& modes = c < 2 ? kTexGenST : c == 2 ? kTexGenR : kTexGenQ;
        d.push_back({{std::string("texgen") + coords[c] + "mode"}, {E(modes)}, kUnits, {GL_EYE_LINEAR}, {},
                     [coord](int i, const double* v) { onUnit(i, [&] { glTexGeni(coord, GL_TEXTURE_GEN_MODE, in(v[0])); }); },
                     {}});
        d.push_back({{std::string("texgen") + coords[c] + "objectplane"}, repeat(F, 4), kUnits, plane, {},
                     [coord](int i, const double* v) { onUnit(i, [&] { glTexGendv(coord, GL_OBJECT_PLANE, v); }); }, {}});
        d.push_back({{std::string("texgen") + coords[c] + "eyeplane"}, repeat(F, 4), kUnits, plane, {},
                     [coord](int i, const double* v) { onUnit(i, [&] { glTexGendv(coord, GL_EYE_PLANE, v); }); }, {}});
    }

    // Matrices, written row by row.
    d.push_back({{"modelviewmatrix"}, repeat(F, 16), 0, kIdentity, {},
                 [](int, const double* v) { loadMatrix(GL_MODELVIEW, v); }, {}});
    d.push_back({{"projectionmatrix"}, repeat(F, 16), 0, kIdentity, {},
                 [](int, const double* v) { loadMatrix(GL_PROJECTION, v); }, {}});
    d.push_back({{"texturematrix"}, repeat(F, 16), kUnits, kIdentity, {},
                 [](int i, const double* v) { onUnit(i, [&] { loadMatrix(GL_TEXTURE, v); }); }, {}});
    return d;
}

std::vector<StateDef> buildSamplerStates() {
    std::vector<StateDef> d;
    // Sampler states stay on the texture: they have no reset.
    auto parameter = [&d](std::vector<std::string> names, GLenum what, Arg arg) {
        d.push_back({std::move(names), {arg}, 0, {}, {}, [what](int target, const double* v) {
                         glTexParameterf(static_cast<GLenum>(target), what, static_cast<GLfloat>(v[0]));
                     }, {}});
    };
    parameter({"minfilter"}, GL_TEXTURE_MIN_FILTER, E(kMinFilter));
    parameter({"magfilter"}, GL_TEXTURE_MAG_FILTER, E(kMagFilter));
    parameter({"wraps", "addressu"}, GL_TEXTURE_WRAP_S, E(kWrap));
    parameter({"wrapt", "addressv"}, GL_TEXTURE_WRAP_T, E(kWrap));
    parameter({"wrapr", "addressw"}, GL_TEXTURE_WRAP_R, E(kWrap));
    parameter({"maxanisotropy"}, GL_TEXTURE_MAX_ANISOTROPY_EXT, F);
    parameter({"lodbias", "mipmaplodbias"}, GL_TEXTURE_LOD_BIAS, F);
    parameter({"generatemipmap"}, GL_GENERATE_MIPMAP, B);
    parameter({"comparemode"}, GL_TEXTURE_COMPARE_MODE, E(kCompareMode));
    parameter({"comparefunc"}, GL_TEXTURE_COMPARE_FUNC, E(kCompare));
    parameter({"depthmode"}, GL_DEPTH_TEXTURE_MODE, E(kDepthMode));
    d.push_back({{"bordercolor"}, repeat(F, 4), 0, {}, {}, [](int target, const double* v) {
                     GLfloat c[4] = {GLfloat(v[0]), GLfloat(v[1]), GLfloat(v[2]), GLfloat(v[3])};
                     glTexParameterfv(static_cast<GLenum>(target), GL_TEXTURE_BORDER_COLOR, c);
                 }, {}});
    return d;
}

std::string lowered(const std::string& s) {
    std::string out;
    for (char c : s) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

struct StateTable {
    std::vector<StateDef> defs;
    std::map<std::string, int> byName;

    explicit StateTable(std::vector<StateDef> d) : defs(std::move(d)) {
        for (size_t k = 0; k < defs.size(); ++k)
            for (const std::string& n : defs[k].names) byName[n] = static_cast<int>(k);
    }
    int find(const std::string& name) const {
        auto it = byName.find(lowered(name));
        return it == byName.end() ? -1 : it->second;
    }
};

const StateTable& passStates() {
    static const StateTable table(buildPassStates());
    return table;
}

const StateTable& samplerStates() {
    static const StateTable table(buildSamplerStates());
    return table;
}

// The values of a state's text: numbers and words, with constructors
// ("int2(", "float4(") and braces around them dropped.
bool valueAtoms(const std::string& text, std::vector<std::string>& atoms) {
    size_t k = 0;
    bool separated = true;  // a comma (or the start) since the last value
    while (k < text.size()) {
        char c = text[k];
        if (std::isspace(static_cast<unsigned char>(c)) || c == ',' || c == '(' || c == ')' || c == '{' || c == '}') {
            if (c == ',') separated = true;
            ++k;
            continue;
        }
        if (!separated) return false;
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            size_t start = k;
            while (k < text.size() && (std::isalnum(static_cast<unsigned char>(text[k])) || text[k] == '_')) ++k;
            size_t next = k;
            while (next < text.size() && std::isspace(static_cast<unsigned char>(text[next]))) ++next;
            if (next < text.size() && text[next] == '(') continue;  // a constructor
            atoms.push_back(text.substr(start, k - start));
            separated = false;
            continue;
        }
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.') {
            std::string atom;
            if (c == '-' || c == '+') {  // the preprocessor writes "- 0.5"
                atom = c;
                ++k;
                while (k < text.size() && std::isspace(static_cast<unsigned char>(text[k]))) ++k;
            }
            size_t begin = k;
            while (k < text.size() &&
                   (std::isalnum(static_cast<unsigned char>(text[k])) || text[k] == '.' ||
                    ((text[k] == '-' || text[k] == '+') && k > begin && (text[k - 1] == 'e' || text[k - 1] == 'E'))))
                ++k;
            atoms.push_back(atom + text.substr(begin, k - begin));
            separated = false;
            continue;
        }
        return false;
    }
    return true;
}

bool number(const std::string& atom, double& out) {
    std::string a = atom;
    size_t digits = a.find_first_not_of("+-");
    bool hex = digits != std::string::npos && a.compare(digits, 2, "0x") == 0;
    while (!a.empty() && (a.back() == 'u' || a.back() == 'U' ||
                          (!hex && (a.back() == 'f' || a.back() == 'F' || a.back() == 'h' || a.back() == 'H'))))
        a.pop_back();
    if (a.empty()) return false;
    char* end = nullptr;
    out = std::strtod(a.c_str(), &end);
    return end && *end == '\0';
}

bool argValue(const Arg& arg, const std::string& atom, double& out) {
    std::string w = lowered(atom);
    if (arg.kind == 'b' && (w == "true" || w == "false")) {
        out = w == "true" ? 1 : 0;
        return true;
    }
    if (arg.kind == 'e') {
        for (const EnumWord& e : *arg.group)
            if (w == e.name) {
                out = e.value;
                return true;
            }
        if (!number(atom, out)) return false;
        for (const EnumWord& e : *arg.group)
            if (out == e.value) return true;
        return false;
    }
    if (!number(atom, out)) return false;
    return arg.kind != 'i' || out == static_cast<double>(static_cast<long long>(out));
}

bool resolve(const StateTable& table, const char* kind, const StateAssignment& a, StateSetting& out,
             std::string& listing) {
    const std::string at = "(" + std::to_string(a.line) + ") : error: ";
    int id = table.find(a.name);
    if (id < 0) {
        listing += at + "unknown " + kind + " \"" + a.name + "\"\n";
        return false;
    }
    const StateDef& def = table.defs[static_cast<size_t>(id)];
    if (a.index != -1 && def.indices == 0) {
        listing += at + kind + " \"" + a.name + "\" takes no index\n";
        return false;
    }
    if (a.index != -1 && (a.index < 0 || a.index >= def.indices)) {
        listing += at + "index " + std::to_string(a.index) + " of " + kind + " \"" + a.name + "\" is outside 0 to " +
                   std::to_string(def.indices - 1) + "\n";
        return false;
    }
    std::vector<std::string> atoms;
    bool ok = valueAtoms(a.value, atoms);
    if (ok && atoms.size() != def.args.size()) {
        listing += at + kind + " \"" + a.name + "\" takes " + std::to_string(def.args.size()) +
                   (def.args.size() == 1 ? " value" : " values") + ", not \"" + a.value + "\"\n";
        return false;
    }
    out.values.assign(atoms.size(), 0.0);
    for (size_t k = 0; ok && k < atoms.size(); ++k) ok = argValue(def.args[k], atoms[k], out.values[k]);
    if (!ok) {
        listing += at + "invalid value \"" + a.value + "\" for " + kind + " \"" + a.name + "\"\n";
        return false;
    }
    out.state = id;
    out.index = a.index == -1 ? 0 : a.index;
    return true;
}

std::vector<std::string> namesOf(const StateTable& table) {
    std::vector<std::string> out;
    for (const StateDef& d : table.defs) out.insert(out.end(), d.names.begin(), d.names.end());
    return out;
}

}  // namespace

bool literalValues(const std::string& text, std::vector<double>& out) {
    std::vector<std::string> atoms;
    if (!valueAtoms(text, atoms) || atoms.empty()) return false;
    for (const std::string& atom : atoms) {
        double v = 0;
        if (!argValue(B, atom, v)) return false;
        out.push_back(v);
    }
    return true;
}

bool resolvePassState(const StateAssignment& assignment, StateSetting& out, std::string& listing) {
    return resolve(passStates(), "state", assignment, out, listing);
}

bool resolveSamplerState(const StateAssignment& assignment, StateSetting& out, std::string& listing) {
    return resolve(samplerStates(), "sampler state", assignment, out, listing);
}

void applyPassState(StateSetting& setting, bool reset) {
    const auto& table = passStates().defs;
    if (setting.state < 0 || static_cast<size_t>(setting.state) >= table.size()) return;
    const StateDef& def = table[static_cast<size_t>(setting.state)];
    if (!reset) {
        if (def.initial.empty() && def.read) setting.saved = def.read(setting.index);
        def.apply(setting.index, setting.values.data());
        return;
    }
    if (def.initial.empty()) {
        if (setting.saved.size() == def.args.size()) def.apply(setting.index, setting.saved.data());
        return;
    }
    const std::vector<double>& initial = setting.index == 0 && !def.initial0.empty() ? def.initial0 : def.initial;
    def.apply(setting.index, initial.data());
}

void applySamplerState(const StateSetting& setting, GLenum target) {
    const auto& table = samplerStates().defs;
    if (setting.state < 0 || static_cast<size_t>(setting.state) >= table.size()) return;
    table[static_cast<size_t>(setting.state)].apply(static_cast<int>(target), setting.values.data());
}

std::vector<std::string> passStateNames() { return namesOf(passStates()); }

std::vector<std::string> samplerStateNames() { return namesOf(samplerStates()); }

}  // namespace cgx
