// Cg as its language and standard library allow it, beyond what the show's
// own programs use: each case compiles, loads and draws, and the pixels show
// the construct did what Cg says it does.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "platform/CgLayerGL.h"

using testsupport::drawFullQuad;
using testsupport::near;

namespace {

// The textures a case reads.
enum class Picture {
    None,
    Halves,      // 2D, 8x8: red on the left, blue on the right
    Strip,       // 2D, 4x1: red, green, blue, white
    Levels,      // 2D, 64x64 with mipmaps: level 0 red, 1 green, 2 blue, then white
    Depth2D,     // 2D depth, 2x1: 0.25 and 0.75, compared with LEQUAL
    Depth1D,     // 1D depth, 2 texels: 0.25 and 0.75, compared with LEQUAL
    DepthRect,   // rectangle depth, 2x1, as Depth2D
    RectStrip,   // rectangle, 4x1: red, green, blue, white
    Cube,        // each face one colour: +X red, -X green, +Y blue, ...
    Volume,      // 3D, 1x1x2: slice 0 red, slice 1 green
    Layers,      // 2D array, 1x1 x 2 layers: red, green
    Integers,    // 2D integer texture, 1x1: (10, 20, 30, 40)
};

const unsigned char kStrip[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};

void nearest(GLenum target) {
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(target, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
}

void depthCompare(GLenum target) {
    glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
}

// The texture of a picture; its target in target.
GLuint makePicture(Picture p, GLenum& target) {
    GLuint tex = 0;
    glGenTextures(1, &tex);
    const float depths[2] = {0.25f, 0.75f};
    switch (p) {
    case Picture::None:
        return 0;
    case Picture::Halves: {
        const unsigned char red[4] = {255, 0, 0, 255}, blue[4] = {0, 0, 255, 255};
        glDeleteTextures(1, &tex);
        target = GL_TEXTURE_2D;
        return testsupport::makeTexture(8, red, blue);
    }
    case Picture::Strip:
    case Picture::RectStrip:
        target = p == Picture::Strip ? GL_TEXTURE_2D : GL_TEXTURE_RECTANGLE;
        glBindTexture(target, tex);
        nearest(target);
        glTexImage2D(target, 0, GL_RGBA8, 4, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, kStrip);
        return tex;
    case Picture::Levels: {
        target = GL_TEXTURE_2D;
        glBindTexture(target, tex);
        nearest(target);
        glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
        for (int level = 0, side = 64; side >= 1; ++level, side /= 2) {
            const unsigned char* c = kStrip[std::min(level, 3)];
            std::vector<unsigned char> px(static_cast<size_t>(side) * side * 4);
            for (size_t k = 0; k < px.size(); ++k) px[k] = c[k % 4];
            glTexImage2D(target, level, GL_RGBA8, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        }
        return tex;
    }
    case Picture::Depth2D:
    case Picture::DepthRect:
        target = p == Picture::Depth2D ? GL_TEXTURE_2D : GL_TEXTURE_RECTANGLE;
        glBindTexture(target, tex);
        nearest(target);
        depthCompare(target);
        glTexImage2D(target, 0, GL_DEPTH_COMPONENT24, 2, 1, 0, GL_DEPTH_COMPONENT, GL_FLOAT, depths);
        return tex;
    case Picture::Depth1D:
        target = GL_TEXTURE_1D;
        glBindTexture(target, tex);
        nearest(target);
        depthCompare(target);
        glTexImage1D(target, 0, GL_DEPTH_COMPONENT24, 2, 0, GL_DEPTH_COMPONENT, GL_FLOAT, depths);
        return tex;
    case Picture::Cube:
        target = GL_TEXTURE_CUBE_MAP;
        glBindTexture(target, tex);
        nearest(target);
        for (int face = 0; face < 6; ++face) {
            const unsigned char colours[6][4] = {{255, 0, 0, 255},   {0, 255, 0, 255}, {0, 0, 255, 255},
                                                 {255, 255, 0, 255}, {0, 255, 255, 255}, {255, 0, 255, 255}};
            glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(face), 0, GL_RGBA8, 1, 1, 0, GL_RGBA,
                         GL_UNSIGNED_BYTE, colours[face]);
        }
        return tex;
    case Picture::Volume:
    case Picture::Layers:
        target = p == Picture::Volume ? GL_TEXTURE_3D : GL_TEXTURE_2D_ARRAY;
        glBindTexture(target, tex);
        nearest(target);
        glTexImage3D(target, 0, GL_RGBA8, 1, 1, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, kStrip);
        return tex;
    case Picture::Integers: {
        target = GL_TEXTURE_2D;
        glBindTexture(target, tex);
        nearest(target);
        const GLbyte v[4] = {10, 20, 30, 40};
        glTexImage2D(target, 0, GL_RGBA8I, 1, 1, 0, GL_RGBA_INTEGER, GL_BYTE, v);
        return tex;
    }
    }
    return tex;
}

struct Probe {
    int x, y, r, g, b;
};

struct Setting {
    const char* name;
    float x, y, z, w;
};

struct LibraryCase {
    const char* name;
    const char* fragment;          // entry psMain
    const char* vertex;            // entry vsMain; the pass-through program when null
    Picture picture;
    const char* sampler;           // the parameter the picture is set to
    std::vector<Probe> probes;
    std::vector<Setting> settings = {};
    int unit = -1;                 // >= 0: the picture is bound on this unit by GL alone
};

void PrintTo(const LibraryCase& c, std::ostream* out) { *out << '"' << c.name << '"'; }

const LibraryCase kCases[] = {
    {"inline functions", R"(
inline float3 halved(float3 c) { return c * 0.5; }
float4 psMain() : COLOR { return float4(halved(float3(1, 0, 1)), 1); }
)", nullptr, Picture::None, nullptr, {{32, 32, 128, 0, 128}}},

    {"shadow compare in 2D", R"(
float4 psMain(float2 uv : TEXCOORD0, uniform sampler2D s) : COLOR { return tex2D(s, float3(uv, 0.5)); }
)", nullptr, Picture::Depth2D, "s", {{8, 32, 0, 0, 0}, {56, 32, 255, 255, 255}}},

    {"shadow compare in 1D, projected", R"(
float4 psMain(float2 uv : TEXCOORD0, uniform sampler1D s) : COLOR { return tex1Dproj(s, float3(uv.x, 0.5, 1) * 2); }
)", nullptr, Picture::Depth1D, "s", {{8, 32, 0, 0, 0}, {56, 32, 255, 255, 255}}},

    {"shadow compare in a rectangle", R"(
float4 psMain(float2 uv : TEXCOORD0, uniform samplerRECT s) : COLOR { return texRECT(s, float3(uv.x * 2, 0.5, 0.5)); }
)", nullptr, Picture::DepthRect, "s", {{8, 32, 0, 0, 0}, {56, 32, 255, 255, 255}}},

    {"texel offset reads the neighbour", R"(
float4 psMain(uniform sampler2D s) : COLOR { return tex2D(s, float2(0.375, 0.5), int2(1, 0)); }
)", nullptr, Picture::Strip, "s", {{32, 32, 0, 0, 255}}},

    {"fetch and size", R"(
float4 psMain(uniform sampler2D s) : COLOR {
    int3 size = tex2Dsize(s, 0);
    return tex2Dfetch(s, int4(1, 0, 0, 0)) * (size.x == 4 && size.y == 1 ? 1 : 0.5);
}
)", nullptr, Picture::Strip, "s", {{32, 32, 0, 255, 0}}},

    {"level, bias and gradients", R"(
float4 psMain(float2 uv : TEXCOORD0, uniform sampler2D s) : COLOR {
    float4 level = tex2Dlod(s, float4(uv, 0, 1));
    float4 biased = tex2Dbias(s, float4(uv, 0, 2));
    float4 steep = tex2D(s, uv, float2(0.25, 0), float2(0, 0.25));
    return float4(level.g, biased.b, steep.r * steep.g * steep.b, 1);
}
)", nullptr, Picture::Levels, "s", {{32, 32, 255, 255, 255}}},

    {"projection", R"(
float4 psMain(float2 uv : TEXCOORD0, uniform sampler2D s) : COLOR { return tex2Dproj(s, float3(uv * 2, 2)); }
)", nullptr, Picture::Halves, "s", {{8, 32, 255, 0, 0}, {56, 32, 0, 0, 255}}},

    {"rectangle lookups, fetch and size", R"(
float4 psMain(float2 uv : TEXCOORD0, uniform samplerRECT s) : COLOR {
    int3 size = texRECTsize(s, 0);
    float4 fetched = texRECTfetch(s, int4(2, 0, 0, 0));
    return texRECT(s, float2(uv.x * size.x, 0.5)) * fetched.b;
}
)", nullptr, Picture::RectStrip, "s", {{8, 32, 255, 0, 0}, {40, 32, 0, 0, 255}}},

    {"cube, volume and array lookups", R"(
float4 psMain(uniform samplerCUBE c, uniform sampler3D v, uniform sampler2DARRAY a) : COLOR {
    return float4(texCUBE(c, float3(0, 1, 0)).b, tex3D(v, float3(0.5, 0.5, 0.75)).g,
                  tex2DARRAY(a, float3(0.5, 0.5, 1)).g, 1);
}
)", nullptr, Picture::Cube, "c", {{32, 32, 255, 255, 255}}},

    {"integer textures", R"(
float4 psMain(uniform isampler2D s) : COLOR { int4 v = tex2D(s, float2(0.5, 0.5)); return float4(v.xyz, 255) / 255; }
)", nullptr, Picture::Integers, "s", {{32, 32, 10, 20, 30}}},

    {"precision-prefixed lookups", R"(
float4 psMain(float2 uv : TEXCOORD0, uniform sampler2D s) : COLOR {
    half3 c = h3tex2D(s, uv);
    float r = f1tex2Dproj(s, float3(uv, 1));
    float red = tex2D(s, float2(0.25, 0.5), float2(0, 0), float2(0, 0)).r;  // beside h3tex2D, another overload
    return float4(c * 0.5 + r * 0.5, 1) * red;
}
)", nullptr, Picture::Halves, "s", {{8, 32, 255, 128, 128}, {56, 32, 0, 0, 128}}},

    {"uniform structure holding a sampler", R"(
struct input { float2 size; sampler2D tex; };
float4 psMain(float2 uv : TEXCOORD0, uniform input IN) : COLOR { return tex2D(IN.tex, uv * IN.size); }
)", nullptr, Picture::Halves, "IN.tex", {{56, 32, 255, 0, 0}}, {{"IN.size", 0.5f, 1, 0, 0}}},

    {"structure of varying and uniform members", R"(
struct previous { uniform sampler2D texture; float2 tex_coord; };
float4 psMain(float2 uv : TEXCOORD0, previous PREV) : COLOR { return tex2D(PREV.texture, uv); }
)", nullptr, Picture::Halves, "PREV.texture", {{8, 32, 255, 0, 0}, {56, 32, 0, 0, 255}}},

    {"global structure holding a sampler, read in a function", R"(
struct source { float2 size; sampler2D texture; };
source ORIG;
float4 look(float2 uv) { return tex2D(ORIG.texture, uv * ORIG.size); }
float4 psMain(float2 uv : TEXCOORD0) : COLOR { return look(uv); }
)", nullptr, Picture::Halves, "ORIG.texture", {{56, 32, 255, 0, 0}}, {{"ORIG.size", 0.5f, 1, 0, 0}}},

    // What reads the global reads the parameter's sampler, not a sampler of the global's own.
    {"sampler global set from a parameter", R"(
struct source { float2 size; sampler2D texture; };
sampler2D picked;
float4 look(float2 uv) { return tex2D(picked, uv); }
float4 psMain(float2 uv : TEXCOORD0, uniform source REF) : COLOR { picked = REF.texture; return look(uv * REF.size); }
)", nullptr, Picture::Halves, "REF.texture", {{8, 32, 255, 0, 0}, {56, 32, 0, 0, 255}}, {{"REF.size", 1, 1, 0, 0}}},

    {"sampler bound to a unit by its semantic", R"(
float4 psMain(float2 uv : TEXCOORD0, uniform sampler2D s : TEXUNIT3) : COLOR { return tex2D(s, uv); }
)", nullptr, Picture::Halves, nullptr, {{8, 32, 255, 0, 0}, {56, 32, 0, 0, 255}}, {}, 3},

    // Drawn twice: the second draw sees the value set, not the one the program wrote.
    {"written uniform parameter", R"(
float4 psMain(uniform float gain) : COLOR { gain = gain + 0.25; return float4(gain, gain, gain, 1); }
)", nullptr, Picture::None, nullptr, {{32, 32, 128, 128, 128}}, {{"gain", 0.25f, 0, 0, 0}}},

    {"written uniform global", R"(
uniform float gain;
float4 psMain() : COLOR { gain *= 2; return float4(gain, 0, 0, 1); }
)", nullptr, Picture::None, nullptr, {{32, 32, 128, 0, 0}}, {{"gain", 0.25f, 0, 0, 0}}},

    {"varying without a semantic", R"(
struct v2f { float4 pos : POSITION; float2 uv : TEXCOORD0; float4 tint; };
float4 psMain(v2f IN) : COLOR { return IN.tint * (IN.uv.x > 0.5 ? 1 : 0.5); }
)", R"(
struct v2f { float4 pos : POSITION; float2 uv : TEXCOORD0; float4 tint; };
v2f vsMain(float4 p : POSITION, float2 uv : TEXCOORD0) {
    v2f o;
    o.pos = mul(glstate.matrix.mvp, p);
    o.uv = uv;
    o.tint = float4(0.5, 1, 0.25, 1);
    return o;
}
)", Picture::None, nullptr, {{8, 32, 64, 128, 32}, {56, 32, 128, 255, 64}}},

    {"varying past the eighth texture-coordinate set", R"(
struct v2f { float4 pos : POSITION; float4 t0 : TEXCOORD0; float4 t1 : TEXCOORD1; float4 t2 : TEXCOORD2;
             float4 t3 : TEXCOORD3; float4 t4 : TEXCOORD4; float4 t5 : TEXCOORD5; float4 t6 : TEXCOORD6;
             float4 t7 : TEXCOORD7; float2 extra; };
float4 psMain(v2f IN) : COLOR { return float4(IN.extra, IN.t7.x, 1); }
)", R"(
struct v2f { float4 pos : POSITION; float4 t0 : TEXCOORD0; float4 t1 : TEXCOORD1; float4 t2 : TEXCOORD2;
             float4 t3 : TEXCOORD3; float4 t4 : TEXCOORD4; float4 t5 : TEXCOORD5; float4 t6 : TEXCOORD6;
             float4 t7 : TEXCOORD7; float2 extra; };
v2f vsMain(float4 p : POSITION, float2 uv : TEXCOORD0) {
    v2f o;
    o.pos = mul(glstate.matrix.mvp, p);
    o.t0 = o.t1 = o.t2 = o.t3 = o.t4 = o.t5 = o.t6 = o.t7 = float4(0.75, 0, 0, 0);
    o.extra = float2(uv.x, 0.5);
    return o;
}
)", Picture::None, nullptr, {{8, 32, 34, 128, 191}, {56, 32, 225, 128, 191}}},

    {"semantics without an index, short spellings", R"(
float4 psMain(float2 uv : TEXCOORD, float4 c : COLOR) : COL { return c * (uv.x > 0.5 ? 1 : 0.5); }
)", R"(
void vsMain(float4 p : POSITION, float2 uv : TEX0, out float4 hp : HPOS, out float2 o : TEXCOORD, out float4 c : COL) {
    hp = mul(glstate.matrix.mvp, p);
    o = uv;
    c = float4(1, 0.5, 0, 1);
}
)", Picture::None, nullptr, {{8, 32, 128, 64, 0}, {56, 32, 255, 128, 0}}},

    {"functions HLSL lacks or computes otherwise", R"(
float4 psMain() : COLOR {
    float4 lighting = lit(0.5, 0.5, 2);                        // specular 0.5^2
    float3x3 m = float3x3(2, 0, 0, 0, 4, 0, 1, 0, 1);
    float3 back = mul(inverse(m), mul(m, float3(0.25, 0.5, 0.75)));
    float4 bytes = unpack_4ubyte(pack_4ubyte(float4(0.2, 0.4, 0.6, 0.8)));
    float ok = abs(-fmod(-1.25, 1) - 0.25) < 0.001 && bitCount(7u) == 3 && findMSB(8) == 3 &&
               bitfieldExtract(0xF0u, 4, 4) == 15u && abs(back.z - 0.75) < 0.001 && abs(bytes.z - 0.6) < 0.003;
    return float4(lighting.z, back.y, ok, 1);
}
)", nullptr, Picture::None, nullptr, {{32, 32, 64, 128, 255}}},

    // Values that are vectors' constructors are whole elements.
    {"array initialiser without inner braces", R"(
static const float2 offsets[2] = { 0.25, 0.5, 0.75, 1.0 };
float4 psMain() : COLOR {
    float2 built[4] = { float2(0, 0.5), float2(1, 0), float2(0, 0), float2(0, 0) };
    return float4(offsets[1].x * built[1].x, offsets[1].y, offsets[0].x + built[0].x, 1);
}
)", nullptr, Picture::None, nullptr, {{32, 32, 191, 255, 64}}},

    // Cg's sampler of any kind: the lookup says which.
    {"generic sampler, as a parameter and a function's", R"(
float4 look(sampler s, float2 uv) { return tex2D(s, uv); }
float4 psMain(float2 uv : TEXCOORD0, uniform sampler s : TEXUNIT0) : COLOR { return look(s, uv); }
)", nullptr, Picture::Halves, "s", {{8, 32, 255, 0, 0}, {56, 32, 0, 0, 255}}},

    // A function's generic sampler stands for the kind its lookups name: it takes a sampler of that kind too.
    {"generic sampler of a function, given a typed one", R"(
float4 look(sampler s, float2 uv) { return h4tex2D(s, uv) * 0.5 + tex2Dlod(s, float4(uv, 0, 0)) * 0.5; }
float4 psMain(float2 uv : TEXCOORD0, uniform sampler2D img : TEXUNIT0) : COLOR { return look(img, uv); }
)", nullptr, Picture::Halves, "img", {{8, 32, 255, 0, 0}, {56, 32, 0, 0, 255}}},

    // * and *= between matrices multiply component by component; mul is the product.
    {"matrix times matrix", R"(
float4 psMain(uniform float4 k) : COLOR {
    float2x2 a = float2x2(k.x, k.y, k.z, k.w);
    float2x2 b = float2x2(k.y, k.x, k.y, k.w);
    float2x2 c = a * b;
    float2x2 d = a;
    d *= b;
    float2x2 p = mul(a, b);
    return float4(c._m00, d._m11, p._m01 * 0.5, 1);
}
)", nullptr, Picture::None, nullptr, {{32, 32, 128, 143, 128}}, {{"k", 0.5f, 1, 0.25f, 0.75f}}},

    // Cg ignores uniform on the parameters of a function that is not the entry.
    {"uniform on a helper function's parameters", R"(
float4 look(uniform sampler2D s, float2 uv, uniform float k) { return tex2D(s, uv) * k; }
float4 psMain(float2 uv : TEXCOORD0, uniform sampler2D img : TEXUNIT0) : COLOR { return look(img, uv, 0.5); }
)", nullptr, Picture::Halves, "img", {{8, 32, 128, 0, 0}, {56, 32, 0, 0, 128}}},

    // The entry does not reach the geometry program's functions, which are left out.
    {"file holding a geometry program", R"(
float4 psMain(float2 uv : TEXCOORD0) : COLOR { return float4(0, uv.x > 0.5 ? 1 : 0.5, 0, 1); }
void emitOne(float4 p, float4 c) { emitVertex(p : POSITION, c : COLOR0); }
TRIANGLE
TRIANGLE_OUT
void gsMain(AttribArray<float4> pos : POSITION, AttribArray<float4> col : COLOR0) {
    for (int k = 0; k < 3; k++) emitOne(pos[k], col[k]);
    restartStrip();
}
)", nullptr, Picture::None, nullptr, {{8, 32, 0, 128, 0}, {56, 32, 0, 255, 0}}},

    // glslang crashes on bool matrices, takes a matrix swizzle one element at
    // a time and no matrix of one row.
    {"bool matrices, matrix swizzles, one-row matrices, typedef and varying", R"(
typedef float4 colour;
colour psMain(varying float2 uv : TEXCOORD0) : COLOR {
    bool2x2 pattern = bool2x2(uv.x > 0.5, false, true, uv.y > 2);
    float2x2 m = float2x2(0.25, 0.5, 0.75, 1);
    float2 firstRow = mul(float1x2(1, 0), m);
    return colour(dot(pattern[0], float2(1, 0)), m._m00_m11.y * firstRow.y * 2, firstRow.x, 1);
}
)", nullptr, Picture::None, nullptr, {{8, 32, 0, 255, 64}, {56, 32, 255, 255, 64}}},

    // GLSL 1.30 has no integer matrices: here they hold floats.
    {"integer matrices", R"(
float4 psMain(float2 uv : TEXCOORD0, uniform int2x2 offset) : COLOR {
    int2x2 k = int2x2(1, 2, 3, 4) * (int)(uv.x * 2 + 1) + offset;
    int2 r = mul(k, int2(1, 1));
    return float4(r, 0, 28) / 28;
}
)", nullptr, Picture::None, nullptr, {{8, 32, 27, 64, 0}, {56, 32, 55, 128, 0}}},

    // GLSL 1.30 has no doubles: here they are floats.
    {"doubles", R"(
float4 psMain(float2 uv : TEXCOORD0) : COLOR {
    double2 d = uv;
    double2x2 m = double2x2(d.x, 0, 0, 1);
    return float4(mul(m, double2(1, 0.5)), 0, 1);
}
)", nullptr, Picture::None, nullptr, {{8, 32, 32, 128, 0}, {56, 32, 223, 128, 0}}},

    // The cases compile for arbfp1.
    {"functions for one profile", R"(
arbfp1 float4 tint() { return float4(1, 0, 0, 1); }
fp40 float4 tint() { return float4(0, 0, 1, 1); }
float4 tint() { return float4(0, 1, 0, 1); }
float4 psMain() : COLOR { return tint(); }
)", nullptr, Picture::None, nullptr, {{32, 32, 255, 0, 0}}},

    {"conditional directive with tokens after its name", "#ifdef NOT_DEFINED;\nnot Cg\n#endif\n"
                                                        "float4 psMain() : COLOR { return float4(0, 1, 0, 1); }\n",
     nullptr, Picture::None, nullptr, {{32, 32, 0, 255, 0}}},
};

class CgLibrary : public CgLayer, public ::testing::WithParamInterface<LibraryCase> {};

TEST_P(CgLibrary, CompilesAndDrawsWhatCgSays) {
    const LibraryCase& c = GetParam();
    CGprogram vp = load(c.vertex ? c.vertex : kPassVertex, "vsMain", CG_PROFILE_ARBVP1);
    CGprogram fp = load(c.fragment, "psMain", CG_PROFILE_ARBFP1);
    ASSERT_TRUE(vp && fp);
    std::vector<GLuint> textures;
    GLenum target = 0;
    if (c.picture != Picture::None) {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(c.unit >= 0 ? c.unit : 0));
        textures.push_back(makePicture(c.picture, target));
        glBindTexture(target, textures[0]);
        glActiveTexture(GL_TEXTURE0);
    }
    bindPair(vp, fp);
    if (c.sampler) {
        CGparameter s = cgGetNamedParameter(fp, c.sampler);
        ASSERT_NE(s, nullptr) << c.sampler;
        cgGLSetTextureParameter(s, textures[0]);
        cgGLEnableTextureParameter(s);
    }
    if (c.picture == Picture::Cube) {  // and the volume and the layers beside it
        for (auto [name, picture] : {std::pair{"v", Picture::Volume}, std::pair{"a", Picture::Layers}}) {
            textures.push_back(makePicture(picture, target));
            CGparameter s = cgGetNamedParameter(fp, name);
            ASSERT_NE(s, nullptr) << name;
            cgGLSetTextureParameter(s, textures.back());
            cgGLEnableTextureParameter(s);
        }
    }
    if (c.unit >= 0) {
        CGparameter s = cgGetNamedParameter(fp, "s");
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(cgGLGetTextureEnum(s), GL_TEXTURE0 + static_cast<GLenum>(c.unit));
    }
    for (const Setting& s : c.settings) {
        CGparameter p = cgGetNamedParameter(fp, s.name);
        ASSERT_NE(p, nullptr) << s.name;
        cgSetParameter4f(p, s.x, s.y, s.z, s.w);
    }
    drawFullQuad();
    drawFullQuad();
    for (const Probe& p : c.probes) {
        auto px = gl.pixel(p.x, p.y);
        EXPECT_TRUE(near(px, p.r, p.g, p.b, 6))
            << c.name << " at " << p.x << "," << p.y << ": " << px[0] << "," << px[1] << "," << px[2] << "\n"
            << cgGetProgramString(fp, CG_COMPILED_PROGRAM);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    if (c.sampler) cgGLDisableTextureParameter(cgGetNamedParameter(fp, c.sampler));
    glDeleteTextures(static_cast<GLsizei>(textures.size()), textures.data());
}

INSTANTIATE_TEST_SUITE_P(Table, CgLibrary, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<LibraryCase>& info) {
                             std::string n = info.param.name;
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

// What the profile cannot express, and programs that are wrong, fail with a
// listing line that names where, however the layer rewrote the text around it.
TEST_F(CgLayer, ProgramsBeyondTheProfileOrWrongNameTheirLine) {
    struct Case {
        const char* source;
        const char* expect;
    } cases[] = {
        {"float4 psMain(float2 uv : TEXCOORD0,\n uniform samplerBUF b) : COLOR { return texBUF(b, 0); }",
         "(2) : error: samplerBUF: texture buffers are beyond GLSL 1.30"},
        {"float4 psMain(float2 uv : TEXCOORD0) : COLOR {\n return float4(fract(uv), 0, 1); }", "(2) : error: 'fract'"},
        // The uniform parameters move, the varying gets a semantic, the array its braces: the lines stay.
        {"struct V { float2 uv; };\nstatic const float2 k[2] = { 1, 2, 3, 4 };\n"
         "float4 psMain(uniform float gain,\n V IN, uniform sampler2D s) : COLOR {\n gain = 1;\n"
         " return undefinedName; }",
         "(6) : error: 'undefinedName'"},
        {"inline float f(float x) { return x; }\nfloat4 psMain() : COLOR { return f(1) +; }", "(2) : error:"},
        {"struct In { sampler2D tex : TEXUNIT3; };\nfloat4 psMain(float2 uv : TEXCOORD0, uniform In IN,\n"
         " uniform sampler2D s : TEXUNIT16) : COLOR { return tex2D(s, uv) + tex2D(IN.tex, uv); }",
         "(3) : error: TEXUNIT16 of \"s\" is past the 16 texture units"},
        {"void emitOne(float4 p) { emitVertex(p : POSITION); }\nfloat4 psMain() : COLOR {\n emitOne(1); return 1; }",
         "(1) : error: emitVertex belongs to geometry programs, which the arbfp1 profile does not compile"},
        {"struct input { float2 a; };\nstruct input { float2 b; };\nfloat4 psMain() : COLOR { return 1; }",
         "(2) : error: 'input' : redefinition"},
        {"float4 psMain(float2 uv : TEXCOORD0) : COLOR {\n vec2 q = uv; return float4(q, 0, 1); }", "(2) : error: 'vec2'"},
        // HLSL's fma, of doubles, is no name of Cg's.
        {"float4 psMain(float2 uv : TEXCOORD0) : COLOR {\n return fma(uv.x, uv.y, 0.5); }", "(2) : error: 'fma'"},
        {"float4 psMain(float2 uv : TEXCOORD0,\n float2 taps[2] : TEXCOORD1) : COLOR { return float4(taps[0], taps[1]); }",
         "(2) : error: input \"taps\" of \"psMain\" is an array, and TEXCOORD1 binds one value"},
        {"float4 psMain(float2 uv : TEXCOORD0,\n uniform float4 e : state.texgen[0].eye.s) : COLOR { return e; }",
         "(2) : error: \"e\" is bound to state.texgen[0].eye.s, which is no GL state the program can read"},
        {"uniform float4 lights[2] : state.light[0].position;\nfloat4 psMain() : COLOR { return lights[1]; }",
         "(1) : error: \"lights[2]\" is bound to state.light[0].position, which is one value, not an array"},
    };
    for (const Case& c : cases) {
        expectProgramFails(c.source, c.expect);
        // Only what the author wrote: none of the names the layer gives.
        const std::string listing = cgGetLastListing(context) ? cgGetLastListing(context) : "";
        EXPECT_EQ(listing.find("cgx_"), std::string::npos) << listing;
    }
}

}  // namespace
