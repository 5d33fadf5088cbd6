#include "platform/cg/CgCompiler.h"
#include "platform/cache/DiskCache.h"
#include "platform/cg/CgEffectParser.h"
#include "platform/cg/CgIsolation.h"

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/MachineIndependent/localintermediate.h>
#include <glslang/SPIRV/GlslangToSpv.h>
#include <spirv_cross/spirv_glsl.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <unordered_map>

namespace cgx {

namespace {

const char* const kReservedPrefix = "cgx_r_";
const char* const kStatePrefix = "cgx_gs_";

// Cg names that HLSL or GLSL reserve.
const std::set<std::string>& reservedNames() {
    static const std::set<std::string> names = {
        "texture", "sampler", "vector", "matrix", "line", "point", "linear", "triangle", "lineadj",
        "triangleadj", "centroid", "nointerpolation", "noperspective", "precise", "shared", "groupshared",
        "snorm", "unorm", "sample", "pass", "technique", "compile", "cbuffer", "tbuffer", "packoffset",
        "input", "output", "filter", "active", "common", "partition", "smooth", "flat", "superp", "lowp",
        "mediump", "highp", "precision", "attribute", "varying", "buffer", "coherent", "volatile",
        "restrict", "readonly", "writeonly", "subroutine", "patch", "invariant", "layout", "namespace",
        "using", "union", "enum", "typedef", "template", "this", "goto", "inline", "noinline", "external",
        "interface", "long", "short", "sizeof", "cast", "resource", "mat2", "mat3", "mat4", "vec2", "vec3",
        "vec4", "ivec2", "ivec3", "ivec4", "bvec2", "bvec3", "bvec4", "uvec2", "uvec3", "uvec4", "main"};
    return names;
}

bool isIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// One glstate value the program reads: the HLSL declaration and how the
// GLSL stage fills it from the fixed-function state.
struct StateValue {
    bool matrix = false;
    bool array = false;     // indexed by light number
    std::string glslInit;   // expression; "%i" stands for the light index
};

bool stateValueFor(const std::string& key, StateValue& out) {
    static const std::map<std::string, std::string> matrices = {
        {"modelview", "gl_ModelViewMatrix"},
        {"projection", "gl_ProjectionMatrix"},
        {"mvp", "gl_ModelViewProjectionMatrix"},
    };
    // matrix_[qual_]name[_index]
    if (key.rfind("matrix_", 0) == 0) {
        std::string rest = key.substr(7);
        std::string qual;
        for (const char* q : {"inverse_", "transpose_", "invtrans_"}) {
            if (rest.rfind(q, 0) == 0) {
                qual = std::string(q, std::strlen(q) - 1);
                rest = rest.substr(std::strlen(q));
            }
        }
        std::string base;
        std::string index;
        size_t us = rest.find('_');
        std::string name = us == std::string::npos ? rest : rest.substr(0, us);
        if (us != std::string::npos) index = rest.substr(us + 1);
        if (name == "texture") {
            base = "gl_TextureMatrix";
            if (index.empty()) index = "0";
        } else {
            auto it = matrices.find(name);
            if (it == matrices.end()) return false;
            if (!index.empty() && index != "0") return false;
            base = it->second;
            index.clear();
        }
        std::string suffix = qual == "inverse" || qual == "invtrans" ? "Inverse" : "";
        std::string expr = base + suffix + (index.empty() ? "" : "[" + index + "]");
        // Cg's mul(M, v) reads a GL matrix transposed in the generated code.
        if (qual == "transpose" || qual == "invtrans")
            out.glslInit = expr;
        else
            out.glslInit = "transpose(" + expr + ")";
        out.matrix = true;
        return true;
    }
    static const std::map<std::string, std::pair<bool, std::string>> values = {
        {"light_position", {true, "gl_LightSource[%i].position"}},
        {"light_ambient", {true, "gl_LightSource[%i].ambient"}},
        {"light_diffuse", {true, "gl_LightSource[%i].diffuse"}},
        {"light_specular", {true, "gl_LightSource[%i].specular"}},
        {"light_half", {true, "gl_LightSource[%i].halfVector"}},
        {"light_attenuation",
         {true, "vec4(gl_LightSource[%i].constantAttenuation, gl_LightSource[%i].linearAttenuation, "
                "gl_LightSource[%i].quadraticAttenuation, gl_LightSource[%i].spotExponent)"}},
        {"light_spot_direction", {true, "vec4(gl_LightSource[%i].spotDirection, gl_LightSource[%i].spotCosCutoff)"}},
        {"lightprod_ambient", {true, "gl_FrontLightProduct[%i].ambient"}},
        {"lightprod_diffuse", {true, "gl_FrontLightProduct[%i].diffuse"}},
        {"lightprod_specular", {true, "gl_FrontLightProduct[%i].specular"}},
        {"material_ambient", {false, "gl_FrontMaterial.ambient"}},
        {"material_diffuse", {false, "gl_FrontMaterial.diffuse"}},
        {"material_specular", {false, "gl_FrontMaterial.specular"}},
        {"material_emission", {false, "gl_FrontMaterial.emission"}},
        {"material_shininess", {false, "vec4(gl_FrontMaterial.shininess, 0.0, 0.0, 1.0)"}},
        {"lightmodel_ambient", {false, "gl_LightModel.ambient"}},
        {"lightmodel_scenecolor", {false, "gl_FrontLightModelProduct.sceneColor"}},
        {"fog_color", {false, "gl_Fog.color"}},
        {"fog_params", {false, "vec4(gl_Fog.density, gl_Fog.start, gl_Fog.end, gl_Fog.scale)"}},
    };
    auto it = values.find(key);
    if (it == values.end()) return false;
    out.array = it->second.first;
    out.glslInit = it->second.second;
    return true;
}

// Cg source rewritten for glslang's HLSL front end.
// The values an integer expression can take: [lo, hi], empty when lo > hi.
struct Range {
    long long lo = 0, hi = 0;
};

// A for loop whose counter runs over a known range.
struct Loop {
    std::string counter;
    Range range;
    size_t headerEnd = 0;  // the ')' that closes the loop's header
    bool active = false;   // inside the body
    bool braced = false;
    int depth = 0;         // brace depth of the body
};

struct Translation {
    std::string hlsl;
    std::set<std::string> stateKeys;
    std::set<std::string> rectSamplers;  // GLSL names
    std::string errors;                  // "(line) : error: ..." lines
    int line = 1;
    std::vector<Loop> loops;
};

// Integer expressions of literals, + - * / and the counters of enclosing
// loops, evaluated over ranges. False when the expression is anything else.
class RangeEvaluator {
public:
    RangeEvaluator(const std::string& text, const std::vector<Loop>& loops) : s(text), loops(loops) {}

    bool evaluate(Range& out) {
        bool ok = sum(out, 0);
        space();
        return ok && k == s.size();
    }

private:
    // Ranges beyond any light or loop count are not followed further.
    static bool sane(const Range& r) {
        const long long limit = 1000000000LL;  // products of two stay within long long
        return r.lo > -limit && r.lo < limit && r.hi > -limit && r.hi < limit;
    }
    void space() {
        while (k < s.size() && std::isspace(static_cast<unsigned char>(s[k]))) ++k;
    }
    bool sum(Range& r, int depth) {
        if (!product(r, depth)) return false;
        while (true) {
            space();
            if (k >= s.size() || (s[k] != '+' && s[k] != '-')) return true;
            char op = s[k++];
            Range b;
            if (!product(b, depth)) return false;
            r = op == '+' ? Range{r.lo + b.lo, r.hi + b.hi} : Range{r.lo - b.hi, r.hi - b.lo};
            if (!sane(r)) return false;
        }
    }
    bool product(Range& r, int depth) {
        if (!unary(r, depth)) return false;
        while (true) {
            space();
            if (k >= s.size() || (s[k] != '*' && s[k] != '/')) return true;
            char op = s[k++];
            Range b;
            if (!unary(b, depth)) return false;
            if (op == '*') {
                long long c[4] = {r.lo * b.lo, r.lo * b.hi, r.hi * b.lo, r.hi * b.hi};
                r = {*std::min_element(c, c + 4), *std::max_element(c, c + 4)};
            } else {
                if (b.lo != b.hi || b.lo <= 0 || r.lo < 0) return false;
                r = {r.lo / b.lo, r.hi / b.lo};
            }
            if (!sane(r)) return false;
        }
    }
    bool unary(Range& r, int depth) {
        if (depth > 32) return false;
        space();
        if (k < s.size() && (s[k] == '-' || s[k] == '+')) {
            char op = s[k++];
            if (!unary(r, depth + 1)) return false;
            if (op == '-') r = {-r.hi, -r.lo};
            return true;
        }
        if (k < s.size() && s[k] == '(') {
            ++k;
            if (!sum(r, depth + 1)) return false;
            space();
            if (k >= s.size() || s[k] != ')') return false;
            ++k;
            return true;
        }
        if (k < s.size() && std::isdigit(static_cast<unsigned char>(s[k]))) {
            size_t start = k;
            while (k < s.size() && std::isdigit(static_cast<unsigned char>(s[k]))) ++k;
            if (k - start > 9) return false;
            long long v = std::stoll(s.substr(start, k - start));
            if (k < s.size() && (s[k] == 'u' || s[k] == 'U')) ++k;
            if (k < s.size() && s[k] == '.') {  // 2.0
                ++k;
                while (k < s.size() && s[k] == '0') ++k;
                if (k < s.size() && (s[k] == 'f' || s[k] == 'h')) ++k;
            }
            if (k < s.size() && (isIdentChar(s[k]) || s[k] == '.')) return false;
            r = {v, v};
            return true;
        }
        if (k < s.size() && isIdentStart(s[k])) {
            std::string name = readIdent();
            if (name == "int" || name == "uint") {  // a cast: int(x)
                space();
                return k < s.size() && s[k] == '(' && unary(r, depth + 1);
            }
            for (auto it = loops.rbegin(); it != loops.rend(); ++it)
                if (it->active && it->counter == name) {
                    r = it->range;
                    return true;
                }
        }
        return false;
    }
    std::string readIdent() {
        size_t start = k;
        while (k < s.size() && isIdentChar(s[k])) ++k;
        return s.substr(start, k - start);
    }

    const std::string& s;
    const std::vector<Loop>& loops;
    size_t k = 0;
};

// The counter and range of "for (int i = a; i < b; i++)" and its kin
// (<=, >, >=, ++i, i += 1, i--, ...); false for a header of another form.
bool loopRange(const std::string& header, const std::vector<Loop>& loops, Loop& out) {
    std::vector<std::string> parts;
    size_t start = 0;
    int depth = 0;
    for (size_t k = 0; k <= header.size(); ++k) {
        if (k < header.size() && (header[k] == '(' || header[k] == '[')) ++depth;
        if (k < header.size() && (header[k] == ')' || header[k] == ']')) --depth;
        if (k == header.size() || (header[k] == ';' && depth == 0)) {
            parts.push_back(header.substr(start, k - start));
            start = k + 1;
        }
    }
    if (parts.size() != 3) return false;
    auto strip = [](std::string v) {
        size_t a = v.find_first_not_of(" \t\r\n");
        size_t b = v.find_last_not_of(" \t\r\n");
        return a == std::string::npos ? std::string() : v.substr(a, b - a + 1);
    };
    // Start: "[int] i = a".
    std::string init = strip(parts[0]);
    size_t eq = init.find('=');
    if (eq == std::string::npos) return false;
    std::string left = strip(init.substr(0, eq));
    size_t space = left.find_last_of(" \t");
    std::string counter = space == std::string::npos ? left : left.substr(space + 1);
    if (counter.empty() || !isIdentStart(counter[0])) return false;
    Range first;
    if (!RangeEvaluator(init.substr(eq + 1), loops).evaluate(first)) return false;
    // Condition: "i < b" and friends.
    std::string cond = strip(parts[1]);
    if (cond.compare(0, counter.size(), counter) != 0) return false;
    std::string rest = strip(cond.substr(counter.size()));
    std::string op = rest.substr(0, rest.size() > 1 && rest[1] == '=' ? 2 : 1);
    if (op != "<" && op != "<=" && op != ">" && op != ">=") return false;
    Range bound;
    if (!RangeEvaluator(rest.substr(op.size()), loops).evaluate(bound)) return false;
    // Step: up or down by a positive constant.
    std::string step;
    for (char c : parts[2])
        if (!std::isspace(static_cast<unsigned char>(c))) step += c;
    bool up = step == counter + "++" || step == "++" + counter || step.rfind(counter + "+=", 0) == 0;
    bool down = step == counter + "--" || step == "--" + counter || step.rfind(counter + "-=", 0) == 0;
    if (step.rfind(counter + "+=", 0) == 0 || step.rfind(counter + "-=", 0) == 0) {
        Range by;
        if (!RangeEvaluator(step.substr(counter.size() + 2), loops).evaluate(by) || by.lo <= 0) return false;
    }
    if (up && op[0] == '<') out.range = {first.lo, op == "<" ? bound.hi - 1 : bound.hi};
    else if (down && op[0] == '>') out.range = {op == ">" ? bound.lo + 1 : bound.lo, first.hi};
    else return false;
    out.counter = counter;
    return true;
}

void skipSpace(const std::string& s, size_t& i) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
}

std::string readIdent(const std::string& s, size_t& i) {
    size_t start = i;
    if (i < s.size() && isIdentStart(s[i]))
        while (i < s.size() && isIdentChar(s[i])) ++i;
    return s.substr(start, i - start);
}

void translateInto(const std::string& s, Translation& t, std::string& out, int nesting = 0);

// After "glstate": ".matrix.mvp", ".light[i].diffuse" and friends. Returns
// false (and consumes nothing) when the path is not understood.
// The index of glstate.light[...] must name one of the GL's lights: a reach
// past them that the index shows is an error, an index the layer cannot
// bound is clamped to them.
void lightRange(const std::string& group, const std::string& inner, Translation& t, std::string& index) {
    Range r;
    if (!RangeEvaluator(inner, t.loops).evaluate(r)) {
        index = "clamp(int(" + index + "), 0, " + std::to_string(kMaxLights - 1) + ")";
        return;
    }
    if (r.lo > r.hi || (r.lo >= 0 && r.hi < kMaxLights)) return;
    std::string text = inner;
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    std::string reach = r.lo == r.hi ? "light " + std::to_string(r.lo)
                                     : "lights " + std::to_string(r.lo) + " to " + std::to_string(r.hi);
    t.errors += "(" + std::to_string(t.line) + ") : error: glstate." + group + "[" + text + "] reads " + reach +
                ", but the GL has " + std::to_string(kMaxLights) + " lights (0 to " + std::to_string(kMaxLights - 1) +
                ")\n";
}

bool translateState(const std::string& s, size_t& pos, Translation& t, std::string& out, int nesting) {
    size_t i = pos;
    skipSpace(s, i);
    if (i >= s.size() || s[i] != '.') return false;
    ++i;
    skipSpace(s, i);
    std::string group = readIdent(s, i);
    std::string key;
    std::string indexText;
    auto dotIdent = [&](std::string& name) {
        size_t j = i;
        skipSpace(s, j);
        if (j >= s.size() || s[j] != '.') return false;
        ++j;
        skipSpace(s, j);
        name = readIdent(s, j);
        if (name.empty()) return false;
        i = j;
        return true;
    };
    if (group == "matrix") {
        std::string name;
        if (!dotIdent(name)) return false;
        key = "matrix_";
        if (name == "inverse" || name == "transpose" || name == "invtrans") {
            key += name + "_";
            if (!dotIdent(name)) return false;
        }
        key += name;
        size_t j = i;
        skipSpace(s, j);
        if (j < s.size() && s[j] == '[') {
            ++j;
            skipSpace(s, j);
            size_t d = j;
            while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
            if (j == d) return false;
            std::string digits = s.substr(d, j - d);
            skipSpace(s, j);
            if (j >= s.size() || s[j] != ']') return false;
            i = j + 1;
            key += "_" + digits;
        }
    } else if (group == "light" || group == "lightprod") {
        size_t j = i;
        skipSpace(s, j);
        if (j >= s.size() || s[j] != '[') return false;
        int depth = 0;
        size_t start = j + 1;
        for (; j < s.size(); ++j) {
            if (s[j] == '[') ++depth;
            if (s[j] == ']' && --depth == 0) break;
        }
        if (j >= s.size()) return false;
        std::string inner = s.substr(start, j - start);
        i = j + 1;
        std::string field;
        if (!dotIdent(field)) return false;
        if (field == "spot") {
            std::string sub;
            if (!dotIdent(sub)) return false;
            field += "_" + sub;
        }
        key = group + "_" + field;
        if (nesting > 8) return false;
        translateInto(inner, t, indexText, nesting + 1);
        lightRange(group, inner, t, indexText);
    } else if (group == "material" || group == "lightmodel" || group == "fog") {
        std::string field;
        if (!dotIdent(field)) return false;
        if (field == "front") {
            if (!dotIdent(field)) return false;
        }
        key = group + "_" + field;
    } else {
        return false;
    }
    StateValue value;
    if (!stateValueFor(key, value)) return false;
    t.stateKeys.insert(key);
    out += kStatePrefix + key;
    if (value.array) out += "[" + indexText + "]";
    pos = i;
    return true;
}

void translateInto(const std::string& s, Translation& t, std::string& out, int nesting) {
    static const std::map<std::string, std::string> words = {
        {"fixed", "half"},           {"fixed1", "half1"},         {"fixed2", "half2"},
        {"fixed3", "half3"},         {"fixed4", "half4"},         {"fixed2x2", "half2x2"},
        {"fixed3x3", "half3x3"},     {"fixed4x4", "half4x4"},     {"fixed3x4", "half3x4"},
        {"fixed4x3", "half4x3"},     {"samplerRECT", "sampler2D"}, {"texRECT", "cgx_texRECT"},
        {"texRECTproj", "cgx_texRECTproj"}, {"tex2Dproj", "cgx_tex2Dproj"},
    };
    size_t i = 0;
    bool rectDeclaration = false;
    const bool top = nesting == 0;
    int braces = 0;
    int parens = 0;
    while (i < s.size()) {
        const size_t from = i;
        char c = s[i];
        if (top) {
            // Loop bodies: a loop's counter range holds from its header's end
            // to the end of its body.
            for (Loop& loop : t.loops) {
                if (loop.active || i <= loop.headerEnd) continue;
                if (std::isspace(static_cast<unsigned char>(c))) break;
                loop.active = true;
                loop.braced = c == '{';
                loop.depth = braces + (loop.braced ? 1 : 0);
            }
            if (c == '(') ++parens;
            if (c == ')') --parens;
            if (c == '{') ++braces;
            if (c == '}') --braces;
            while (!t.loops.empty() && t.loops.back().active &&
                   (braces < t.loops.back().depth ||
                    (!t.loops.back().braced && c == ';' && parens == 0 && braces == t.loops.back().depth)))
                t.loops.pop_back();
        }
        if (top && c == '#') {
            // A directive line passes as it is; "#line N" renumbers the next line.
            size_t end = s.find('\n', i);
            if (end == std::string::npos) end = s.size();
            std::string directive = s.substr(i, end - i);
            out += directive;
            i = end;
            size_t k = directive.find_first_not_of(" \t", 1);
            if (k != std::string::npos && directive.compare(k, 4, "line") == 0) {
                long n = std::strtol(directive.c_str() + k + 4, nullptr, 10);
                if (n > 0 && n < 1000000000) t.line = static_cast<int>(n) - 1;
            }
        } else if (c == '"') {
            size_t start = i++;
            while (i < s.size() && s[i] != '"' && s[i] != '\n') {
                if (s[i] == '\\') ++i;
                ++i;
            }
            if (i < s.size() && s[i] == '"') ++i;
            out.append(s, start, i - start);
        } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                   (c == '.' && i + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
            size_t start = i++;
            while (i < s.size()) {
                char d = s[i];
                if (isIdentChar(d) || d == '.') {
                    ++i;
                } else if ((d == '+' || d == '-') && (s[i - 1] == 'e' || s[i - 1] == 'E')) {
                    ++i;
                } else {
                    break;
                }
            }
            out.append(s, start, i - start);
        } else if (isIdentStart(c)) {
            std::string word = readIdent(s, i);
            if (top && word == "for") {
                size_t open = i;
                while (open < s.size() && std::isspace(static_cast<unsigned char>(s[open]))) ++open;
                if (open < s.size() && s[open] == '(') {
                    // Headers are short: one that runs on is left alone.
                    int depth = 0;
                    size_t close = open;
                    const size_t limit = std::min(s.size(), open + 4096);
                    for (; close < limit; ++close) {
                        if (s[close] == '(') ++depth;
                        if (s[close] == ')' && --depth == 0) break;
                    }
                    if (close >= limit) close = s.size();
                    Loop loop;
                    if (close < s.size() && loopRange(s.substr(open + 1, close - open - 1), t.loops, loop)) {
                        loop.headerEnd = close;
                        t.loops.push_back(loop);
                    }
                }
            }
            if (word == "glstate") {
                if (!translateState(s, i, t, out, nesting)) out += word;
            } else {
                if (rectDeclaration) {
                    t.rectSamplers.insert(glslIdentifier(word));
                    rectDeclaration = false;
                }
                auto it = words.find(word);
                if (it != words.end()) {
                    if (word == "samplerRECT") rectDeclaration = true;
                    out += it->second;
                } else {
                    out += glslIdentifier(word);
                }
            }
        } else {
            out += c;
            ++i;
        }
        if (top)
            t.line += static_cast<int>(
                std::count(s.begin() + static_cast<long>(from), s.begin() + static_cast<long>(i), '\n'));
    }
}

std::string prelude(const Translation& t) {
    std::string p =
        "float4 cgx_tex2Dproj(sampler2D s, float3 c) { return tex2D(s, c.xy / c.z); }\n"
        "float4 cgx_tex2Dproj(sampler2D s, float4 c) { return tex2Dproj(s, c); }\n"
        "float4 cgx_texRECT(sampler2D s, float2 c) { return tex2D(s, c); }\n"
        "float4 cgx_texRECTproj(sampler2D s, float3 c) { return tex2D(s, c.xy / c.z); }\n"
        "float4 cgx_texRECTproj(sampler2D s, float4 c) { return tex2D(s, c.xy / c.w); }\n";
    for (const std::string& key : t.stateKeys) {
        StateValue v;
        stateValueFor(key, v);
        p += std::string("uniform ") + (v.matrix ? "float4x4 " : "float4 ") + kStatePrefix + key +
             (v.array ? "[" + std::to_string(kMaxLights) + "]" : "") + ";\n";
    }
    return p;
}

bool isIdentifier(const std::string& s) {
    if (s.empty() || !isIdentStart(s[0])) return false;
    for (char c : s)
        if (!isIdentChar(c)) return false;
    return true;
}

// "NAME" or "NAME(a, b)" as the left side of a -D option.
bool isMacroName(const std::string& s) {
    size_t open = s.find('(');
    if (open == std::string::npos) return isIdentifier(s);
    if (!isIdentifier(s.substr(0, open)) || s.back() != ')') return false;
    std::string params = s.substr(open + 1, s.size() - open - 2);
    size_t start = 0;
    while (true) {
        size_t comma = params.find(',', start);
        std::string p = params.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        size_t a = p.find_first_not_of(" \t");
        size_t b = p.find_last_not_of(" \t");
        p = a == std::string::npos ? std::string() : p.substr(a, b - a + 1);
        if (!isIdentifier(p) && !(p.empty() && comma == std::string::npos && start == 0)) return false;
        if (comma == std::string::npos) return true;
        start = comma + 1;
    }
}

// The -D and -U options as #define and #undef lines, in their order; other
// options are ignored.
bool preamble(const std::vector<std::string>& options, std::string& p, std::string& listing) {
    for (size_t k = 0; k < options.size(); ++k) {
        std::string o = options[k];
        if ((o == "-D" || o == "-U") && k + 1 < options.size()) o += options[++k];
        if (o.size() < 2 || o[0] != '-' || (o[1] != 'D' && o[1] != 'U')) continue;
        std::string def = o.substr(2);
        std::string name = def;
        std::string value = "1";
        size_t eq = def.find('=');
        if (eq != std::string::npos) {
            name = def.substr(0, eq);
            value = def.substr(eq + 1);
        }
        if (name.empty()) continue;
        if (o[1] == 'D' ? !isMacroName(name) : !isIdentifier(name)) {
            listing += "error: invalid compiler option \"" + o + "\"\n";
            return false;
        }
        for (char& c : value)
            if (c == '\n' || c == '\r') c = ' ';
        std::string bare = name.substr(0, name.find('('));
        p += "#undef " + bare + "\n";
        if (o[1] == 'D') p += "#define " + name + " " + value + "\n";
    }
    return true;
}

// glslang's "ERROR: 1:12: 'x' : message" lines as "(12) : error: 'x' : message";
// lines of other strings than the author's are marked "(prelude)".
std::string formatListing(const std::string& log, int userString) {
    std::string out;
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        if (end == std::string::npos) end = log.size();
        std::string line = log.substr(start, end - start);
        start = end + 1;
        if (line.empty() || line.find("need to transform to legalize") != std::string::npos) continue;
        std::string kind;
        if (line.rfind("ERROR: ", 0) == 0) kind = "error";
        else if (line.rfind("WARNING: ", 0) == 0) kind = "warning";
        if (kind.empty()) {
            out += line + "\n";
            continue;
        }
        std::string rest = line.substr(kind == "error" ? 7 : 9);
        // "<string>:<line>: "
        size_t k = 0;
        if (k < rest.size() && rest[k] == '-') ++k;
        size_t digits = k;
        while (k < rest.size() && std::isdigit(static_cast<unsigned char>(rest[k]))) ++k;
        bool located = k > digits && k < rest.size() && rest[k] == ':';
        size_t lineStart = k + 1;
        size_t lineEnd = lineStart;
        while (located && lineEnd < rest.size() && std::isdigit(static_cast<unsigned char>(rest[lineEnd]))) ++lineEnd;
        located = located && lineEnd > lineStart && rest.compare(lineEnd, 2, ": ") == 0 && lineEnd - lineStart < 10;
        if (located) {
            std::string message = rest.substr(lineEnd + 2);
            if (std::atoi(rest.c_str()) == userString)
                out += "(" + rest.substr(lineStart, lineEnd - lineStart) + ") : " + kind + ": " + message + "\n";
            else
                out += "(prelude) : " + kind + ": " + message + "\n";
        } else if (rest.find("compilation errors") == std::string::npos) {
            out += kind + ": " + rest + "\n";
        }
    }
    return out;
}

void setHlslEnvironment(glslang::TShader& shader, EShLanguage lang) {
    shader.setEnvInput(glslang::EShSourceHlsl, lang, glslang::EShClientVulkan, 100);
    shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_0);
    shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
    shader.setEnvTargetHlslFunctionality1();
}

const EShMessages kMessages = static_cast<EShMessages>(EShMsgSpvRules | EShMsgVulkanRules | EShMsgReadHlsl |
                                                       EShMsgHlslDX9Compatible | EShMsgHlslLegalization);

// glslang once per compiler process, with its built-in symbol tables made
// there by one fixed, valid program: the workers forked from it find them
// ready instead of each building them again.
void initialiseGlslang() {
    static std::once_flag init;
    std::call_once(init, [] {
        glslang::InitializeProcess();
        glslang::TShader shader(EShLangFragment);
        const char* text = "float4 main() : COLOR { return 0; }";
        shader.setStrings(&text, 1);
        shader.setEntryPoint("main");
        setHlslEnvironment(shader, EShLangFragment);
        shader.parse(GetDefaultResources(), 100, false, kMessages);
    });
}

// Every #include is answered with this message.
class RefusingIncluder : public glslang::TShader::Includer {
public:
    IncludeResult* includeSystem(const char*, const char*, size_t) override { return refuse(); }
    IncludeResult* includeLocal(const char*, const char*, size_t) override { return refuse(); }
    void releaseInclude(IncludeResult* result) override { delete result; }

private:
    IncludeResult* refuse() {
        static const char message[] = "#include is not supported: a program or an effect is one file;";
        return new IncludeResult(std::string(), message, sizeof message - 1, nullptr);
    }
};

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string swizzle(int components) {
    switch (components) {
    case 1: return ".x";
    case 2: return ".xy";
    case 3: return ".xyz";
    default: return "";
    }
}

// Where a varying of a semantic lives in the fixed-function pipeline.
// Returns false for a semantic without a counterpart.
bool builtinFor(Stage stage, bool input, const std::string& semantic, std::string& expr, int& size) {
    std::smatch m;
    static const std::regex texcoord(R"(^(TEXCOORD|TEX)([0-7])$)");
    static const std::regex color(R"(^(COLOR|COL|COLOR0|COL0|DIFFUSE)$)");
    static const std::regex color1(R"(^(COLOR1|COL1|SPECULAR)$)");
    static const std::regex colorN(R"(^COLOR([2-7])$)");
    bool tc = std::regex_match(semantic, m, texcoord);
    std::string unit = tc ? m[2].str() : "";
    size = 4;
    if (stage == Stage::Vertex && input) {
        if (semantic == "POSITION" || semantic == "POSITION0" || semantic == "ATTR0") expr = "gl_Vertex";
        else if (semantic == "NORMAL" || semantic == "NORMAL0" || semantic == "ATTR2") { expr = "gl_Normal"; size = 3; }
        else if (std::regex_match(semantic, color)) expr = "gl_Color";
        else if (std::regex_match(semantic, color1)) expr = "gl_SecondaryColor";
        else if (tc) expr = "gl_MultiTexCoord" + unit;
        else if (semantic == "FOGCOORD" || semantic == "FOG") { expr = "gl_FogCoord"; size = 1; }
        else return false;
        return true;
    }
    if (stage == Stage::Vertex) {
        if (semantic == "POSITION" || semantic == "HPOS" || semantic == "SV_POSITION") expr = "gl_Position";
        else if (std::regex_match(semantic, color) || semantic == "BCOL0") expr = semantic == "BCOL0" ? "gl_BackColor" : "gl_FrontColor";
        else if (std::regex_match(semantic, color1) || semantic == "BCOL1") expr = semantic == "BCOL1" ? "gl_BackSecondaryColor" : "gl_FrontSecondaryColor";
        else if (tc) expr = "gl_TexCoord[" + unit + "]";
        else if (semantic == "PSIZE" || semantic == "PSIZ") { expr = "gl_PointSize"; size = 1; }
        else if (semantic == "FOG" || semantic == "FOGC") { expr = "gl_FogFragCoord"; size = 1; }
        else if (semantic == "CLPV") { expr = "gl_ClipVertex"; }
        else return false;
        return true;
    }
    if (input) {
        if (std::regex_match(semantic, color)) expr = "gl_Color";
        else if (std::regex_match(semantic, color1)) expr = "gl_SecondaryColor";
        else if (tc) expr = "gl_TexCoord[" + unit + "]";
        else if (semantic == "WPOS" || semantic == "VPOS" || semantic == "POSITION" || semantic == "SV_POSITION") expr = "gl_FragCoord";
        else if (semantic == "FOG" || semantic == "FOGC") { expr = "gl_FogFragCoord"; size = 1; }
        else if (semantic == "FACE" || semantic == "VFACE") { expr = "(gl_FrontFacing ? 1.0 : -1.0)"; size = 1; }
        else return false;
        return true;
    }
    if (std::regex_match(semantic, color) || semantic == "SV_TARGET" || semantic == "SV_TARGET0") expr = "gl_FragData[0]";
    else if (std::regex_match(semantic, color1)) expr = "gl_FragData[1]";
    else if (std::regex_match(semantic, m, colorN)) expr = "gl_FragData[" + m[1].str() + "]";
    else if (semantic == "DEPTH" || semantic == "DEPR" || semantic == "SV_DEPTH") { expr = "gl_FragDepth"; size = 1; }
    else return false;
    return true;
}

GLuint genericAttribute(const std::string& semantic, bool& ok) {
    static const std::regex attr(R"(^ATTR([0-9]|1[0-5])$)");
    std::smatch m;
    ok = true;
    if (semantic == "TANGENT" || semantic == "TANGENT0") return 14;
    if (semantic == "BINORMAL" || semantic == "BINORMAL0") return 15;
    if (semantic == "BLENDWEIGHT" || semantic == "BLENDWEIGHT0") return 1;
    if (semantic == "BLENDINDICES" || semantic == "BLENDINDICES0") return 7;
    if (std::regex_match(semantic, m, attr)) return static_cast<GLuint>(std::stoi(m[1]));
    ok = false;
    return 0;
}

std::string replaceWord(const std::string& text, const std::string& word, const std::string& with) {
    std::string out;
    size_t i = 0;
    while (true) {
        size_t p = text.find(word, i);
        if (p == std::string::npos) break;
        bool before = p > 0 && isIdentChar(text[p - 1]);
        bool after = p + word.size() < text.size() && isIdentChar(text[p + word.size()]);
        out.append(text, i, p - i);
        out += (before || after) ? word : with;
        i = p + word.size();
    }
    out.append(text, i, std::string::npos);
    return out;
}

// Drops the declaration line of an interface variable.
std::string dropDeclaration(const std::string& glsl, const std::string& name) {
    std::regex declaration(R"(^\s*(layout\([^)]*\)\s*)?((flat|smooth|noperspective|centroid)\s+)*(in|out)\s+\w+\s+)" +
                           name + R"((\[\d*\])?;\s*$)");
    std::istringstream in(glsl);
    std::string line;
    std::string out;
    while (std::getline(in, line)) {
        if (std::regex_match(line, declaration)) continue;
        out += line + "\n";
    }
    return out;
}

GLenum targetOf(const spirv_cross::SPIRType& type, bool rect) {
    if (rect) return GL_TEXTURE_RECTANGLE;
    switch (type.image.dim) {
    case spv::Dim1D: return GL_TEXTURE_1D;
    case spv::Dim3D: return GL_TEXTURE_3D;
    case spv::DimCube: return GL_TEXTURE_CUBE_MAP;
    case spv::DimRect: return GL_TEXTURE_RECTANGLE;
    default: return GL_TEXTURE_2D;
    }
}

std::string cgName(const std::string& glslName) {
    if (glslName.rfind(kReservedPrefix, 0) == 0) return glslName.substr(std::strlen(kReservedPrefix));
    return glslName;
}

// The leaves of one uniform (itself, or the members of a structure, named
// "s.member" and "s[1].member"), appended to out. False when structures nest
// deeper, or hold more members, than anyone writes.
bool reflectUniform(const spirv_cross::CompilerGLSL& glsl, uint32_t typeId, const std::string& cgPath,
                    const std::string& glslPath, int depth, std::vector<UniformInfo>& out) {
    if (depth > 16 || out.size() > 4096) return false;
    const spirv_cross::SPIRType& t = glsl.get_type(typeId);
    if (t.basetype == spirv_cross::SPIRType::Struct) {
        const spirv_cross::SPIRType& base = glsl.get_type(t.self);
        auto members = [&](const std::string& cg, const std::string& gl) {
            for (uint32_t k = 0; k < base.member_types.size(); ++k) {
                std::string member = glsl.get_member_name(t.self, k);
                if (!reflectUniform(glsl, base.member_types[k], cg + "." + cgName(member), gl + "." + member,
                                    depth + 1, out))
                    return false;
            }
            return true;
        };
        if (t.array.empty()) return members(cgPath, glslPath);
        for (uint32_t e = 0; e < std::max(1u, t.array[0]); ++e) {
            std::string index = "[" + std::to_string(e) + "]";
            if (!members(cgPath + index, glslPath + index)) return false;
        }
        return true;
    }
    UniformInfo u;
    u.name = cgPath;
    u.glslName = glslPath;
    switch (t.basetype) {
    case spirv_cross::SPIRType::Int: u.type = BaseType::Int; break;
    case spirv_cross::SPIRType::UInt: u.type = BaseType::UInt; break;
    case spirv_cross::SPIRType::Boolean: u.type = BaseType::Bool; break;
    case spirv_cross::SPIRType::Float: u.type = BaseType::Float; break;
    default: return true;  // nothing a program can be handed
    }
    if (t.columns > 1) {
        // Cg's floatRxC is GLSL's matRxC: R columns of C rows.
        u.matrix = true;
        u.rows = static_cast<int>(t.columns);
        u.columns = static_cast<int>(t.vecsize);
    } else {
        u.rows = static_cast<int>(t.vecsize);
        u.columns = 1;
    }
    u.arraySize = t.array.empty() ? 1 : static_cast<int>(std::max(1u, t.array[0]));
    out.push_back(u);
    return true;
}

// Default values of the uniforms, from the initialisers of the globals and of
// the entry's uniform parameters; a structure's values fill its members in order.
void applyDefaults(const std::vector<DefaultValue>& defaults, std::vector<UniformInfo>& uniforms) {
    for (const DefaultValue& d : defaults) {
        size_t next = 0;
        for (UniformInfo& u : uniforms) {
            if (next >= d.values.size()) break;
            bool whole = u.name == d.name;
            bool member = u.name.size() > d.name.size() && u.name.compare(0, d.name.size(), d.name) == 0 &&
                          (u.name[d.name.size()] == '.' || u.name[d.name.size()] == '[');
            if ((!whole && !member) || u.type == BaseType::Sampler) continue;
            size_t n = std::min(static_cast<size_t>(u.rows * u.columns * u.arraySize), d.values.size() - next);
            u.defaults.assign(d.values.begin() + static_cast<long>(next), d.values.begin() + static_cast<long>(next + n));
            next += n;
        }
    }
}

// glslang's HLSL front end, linker and SPIR-V generator on the prelude and
// the translated text, in this process. False with the reason in listing.
bool frontEndHere(const std::string& pre, const std::string& hlsl, const std::string& glslEntry,
                  const std::string& entry, Stage stage, std::vector<unsigned>& spirv, std::string& listing) {
    EShLanguage lang = stage == Stage::Vertex ? EShLangVertex : EShLangFragment;
    glslang::TShader shader(lang);
    const char* strings[2] = {pre.c_str(), hlsl.c_str()};
    int lengths[2] = {static_cast<int>(pre.size()), static_cast<int>(hlsl.size())};
    shader.setStringsWithLengths(strings, lengths, 2);
    shader.setEntryPoint("main");
    shader.setSourceEntryPoint(glslEntry.c_str());
    setHlslEnvironment(shader, lang);
    shader.setAutoMapLocations(true);
    shader.setAutoMapBindings(true);
    const EShMessages messages = kMessages;
    bool parsed = shader.parse(GetDefaultResources(), 100, false, messages);
    listing += formatListing(shader.getInfoLog(), 1);
    if (!parsed) return false;
    if (shader.getIntermediate()->getNumEntryPoints() < 1) {
        listing += "error: entry point \"" + entry + "\" not found\n";
        return false;
    }

    glslang::TProgram program;
    program.addShader(&shader);
    if (!program.link(messages)) {
        std::string log = formatListing(program.getInfoLog(), 1);
        listing += log.empty() ? "error: entry point \"" + entry + "\" not found\n" : log;
        return false;
    }
    spv::SpvBuildLogger logger;
    glslang::SpvOptions spvOptions;
    spvOptions.disableOptimizer = false;
    spvOptions.validate = false;
    glslang::GlslangToSpv(*program.getIntermediate(lang), spirv, &logger, &spvOptions);
    if (spirv.empty()) {
        listing += "error: no code generated\n" + logger.getAllMessages();
        return false;
    }
    return true;
}

// The author's number of the line that starts at `at` in translated text,
// following "#line N" directives as the translation does.
int authorLine(const std::string& text, size_t at) {
    int line = 1;
    for (size_t i = 0; i < at && i < text.size();) {
        size_t end = text.find('\n', i);
        if (end == std::string::npos || end >= at) break;
        size_t k = text.find_first_not_of(" \t", i);
        if (k < end && text[k] == '#') {
            size_t d = text.find_first_not_of(" \t", k + 1);
            if (d < end && text.compare(d, 4, "line") == 0) {
                long n = std::strtol(text.c_str() + d + 4, nullptr, 10);
                if (n > 0 && n < 1000000000) line = static_cast<int>(n) - 1;
            }
        }
        ++line;
        i = end + 1;
    }
    return line;
}

// The front end as a job of the compiler process (CgIsolation.h): the
// request holds the prelude, the text, both entry names and the stage; the
// result whether it compiled, its listing and its SPIR-V.
std::string frontEndJob(const std::string& request) {
    FieldReader r(request);
    std::string pre, hlsl, glslEntry, entry, stage;
    if (!r.get(pre) || !r.get(hlsl) || !r.get(glslEntry) || !r.get(entry) || !r.get(stage)) return std::string();
    std::vector<unsigned> code;
    std::string log;
    const bool ok =
        frontEndHere(pre, hlsl, glslEntry, entry, stage == "v" ? Stage::Vertex : Stage::Fragment, code, log);
    return FieldWriter().put(ok ? "1" : "0").put(log).put(code.data(), code.size() * sizeof(unsigned)).bytes();
}

// frontEndHere in a worker of the compiler process: nothing glslang does to
// memory on a bad source stays in this process, and a source on which it
// crashes fails to compile. That listing line names the first line of the
// source whose text makes the compiler crash: the shortest crashing run of
// whole lines from the start, found by halving.
bool frontEnd(const std::string& pre, const std::string& hlsl, const std::string& glslEntry, const std::string& entry,
              Stage stage, std::vector<unsigned>& spirv, std::string& listing) {
    auto run = [&](const std::string& text, std::string& bytes, std::string& failure) {
        const std::string request = FieldWriter()
                                        .put(pre)
                                        .put(text)
                                        .put(glslEntry)
                                        .put(entry)
                                        .put(stage == Stage::Vertex ? "v" : "f")
                                        .bytes();
        return runIsolated(frontEndJob, request, bytes, failure, kIsolatedSeconds, initialiseGlslang);
    };
    std::string bytes, failure;
    const IsolatedEnd end = run(hlsl, bytes, failure);
    if (end == IsolatedEnd::Crashed) {
        std::vector<size_t> lineEnds;  // the length of the first n + 1 lines
        for (size_t i = hlsl.find('\n'); i != std::string::npos; i = hlsl.find('\n', i + 1)) lineEnds.push_back(i + 1);
        if (lineEnds.empty() || lineEnds.back() != hlsl.size()) lineEnds.push_back(hlsl.size());
        size_t good = 0, bad = lineEnds.size();  // lines that do not crash, lines that do
        while (bad - good > 1) {
            const size_t mid = good + (bad - good) / 2;
            std::string ignoredBytes, ignoredFailure;
            if (run(hlsl.substr(0, lineEnds[mid - 1]), ignoredBytes, ignoredFailure) == IsolatedEnd::Crashed)
                bad = mid;
            else
                good = mid;
        }
        const size_t lineStart = bad >= 2 ? lineEnds[bad - 2] : 0;
        listing += "(" + std::to_string(authorLine(hlsl, lineStart)) + ") : error: " + failure +
                   " on the source up to this line and gave no message of its own\n";
        return false;
    }
    if (end != IsolatedEnd::Finished) {
        listing += "error: " + failure + "\n";
        return false;
    }
    FieldReader r(bytes);
    std::string ok, log, code;
    if (!r.get(ok) || !r.get(log) || !r.get(code) || code.size() % sizeof(unsigned) != 0) {
        listing += "error: the shader compiler's result is damaged\n";
        return false;
    }
    listing += log;
    spirv.resize(code.size() / sizeof(unsigned));
    if (!code.empty()) std::memcpy(spirv.data(), code.data(), code.size());
    return ok == "1";
}

void compileUncached(const std::string& source, const std::string& entry, Stage stage,
                     const std::vector<std::string>& options, CompiledStage& result) {
    std::string text;
    if (!preprocess(source, options, text, result.listing)) return;

    Translation t;
    translateInto(text, t, t.hlsl);
    if (!t.errors.empty()) {
        result.listing += t.errors;
        return;
    }
    std::string pre = prelude(t);
    std::string glslEntry = glslIdentifier(entry);

    std::vector<unsigned> spirv;
    if (!frontEnd(pre, t.hlsl, glslEntry, entry, stage, spirv, result.listing)) return;

    try {
        spirv_cross::CompilerGLSL glsl(std::move(spirv));
        spirv_cross::CompilerGLSL::Options o = glsl.get_common_options();
        o.version = 130;
        o.es = false;
        o.enable_420pack_extension = false;
        o.vertex.fixup_clipspace = false;
        glsl.set_common_options(o);
        spirv_cross::ShaderResources res = glsl.get_shader_resources();

        const std::string block = uniformBlockName(stage);
        struct Varying {
            std::string name, expr;
            int size, components;
        };
        std::vector<Varying> varyings;
        std::set<std::string> semanticsSeen;
        auto mapVaryings = [&](const spirv_cross::SmallVector<spirv_cross::Resource>& list, bool input) {
            for (const auto& r : list) {
                std::string semantic = upper(glsl.get_decoration_string(r.id, spv::DecorationHlslSemanticGOOGLE));
                glsl.unset_decoration(r.id, spv::DecorationLocation);
                if (semantic.empty()) {
                    result.listing += "error: " + std::string(input ? "input" : "output") + " \"" + r.name +
                                      "\" of \"" + entry + "\" has no semantic\n";
                    continue;
                }
                std::string key = (input ? "in:" : "out:") + semantic;
                if (!semanticsSeen.insert(key).second) {
                    result.listing += "error: semantic " + semantic + " used twice in \"" + entry + "\"\n";
                    continue;
                }
                const spirv_cross::SPIRType& type = glsl.get_type(r.type_id);
                std::string name = std::string(input ? "cgx_in_" : "cgx_out_") + semantic;
                glsl.set_name(r.id, name);
                std::string expr;
                int size = 4;
                if (builtinFor(stage, input, semantic, expr, size)) {
                    varyings.push_back({name, expr, size, static_cast<int>(type.vecsize)});
                    continue;
                }
                bool generic = false;
                GLuint location = genericAttribute(semantic, generic);
                if (stage == Stage::Vertex && input && generic) {
                    result.attributes.push_back({name, location});
                    continue;
                }
                result.listing += "error: semantic " + semantic + " is not supported for " +
                                  (input ? "inputs" : "outputs") + " of \"" + entry + "\"\n";
            }
        };
        mapVaryings(res.stage_inputs, true);
        mapVaryings(res.stage_outputs, false);
        if (!result.listing.empty() && result.listing.find("error") != std::string::npos) return;

        for (const auto& ubo : res.uniform_buffers) {
            glsl.set_name(ubo.id, block);
            glsl.set_name(ubo.base_type_id, block + "_t");
            glsl.unset_decoration(ubo.id, spv::DecorationBinding);
            glsl.unset_decoration(ubo.id, spv::DecorationDescriptorSet);
            const spirv_cross::SPIRType& type = glsl.get_type(ubo.base_type_id);
            for (uint32_t k = 0; k < type.member_types.size(); ++k) {
                std::string member = glsl.get_member_name(ubo.base_type_id, k);
                if (member.rfind(kStatePrefix, 0) == 0) continue;
                if (!reflectUniform(glsl, type.member_types[k], cgName(member), block + "." + member, 0,
                                    result.uniforms)) {
                    result.listing += "error: uniform \"" + cgName(member) +
                                      "\" nests structures too deeply or has too many members\n";
                    return;
                }
            }
        }
        for (const auto& img : res.sampled_images) {
            glsl.unset_decoration(img.id, spv::DecorationBinding);
            glsl.unset_decoration(img.id, spv::DecorationDescriptorSet);
            const spirv_cross::SPIRType& type = glsl.get_type(img.type_id);
            UniformInfo u;
            u.glslName = glsl.get_name(img.id);
            u.name = cgName(u.glslName);
            u.type = BaseType::Sampler;
            u.target = targetOf(type, t.rectSamplers.count(u.glslName) != 0);
            result.uniforms.push_back(u);
        }

        EffectDesc globals;
        std::string ignored;
        parseEffect(text, globals, ignored);
        std::vector<DefaultValue> entryParameters = entryUniformParameters(text, entry);
        for (const DefaultValue& p : entryParameters) result.entryUniforms.push_back(p.name);
        applyDefaults(globals.defaults, result.uniforms);
        applyDefaults(entryParameters, result.uniforms);

        std::string code = glsl.compile();

        for (const Varying& v : varyings) {
            code = dropDeclaration(code, v.name);
            std::string expr = v.expr;
            if (v.components < v.size) expr += swizzle(v.components);
            code = replaceWord(code, v.name, expr);
        }
        // glstate values: plain globals filled at the start of main.
        std::string declarations;
        std::string inits;
        for (const std::string& key : t.stateKeys) {
            StateValue sv;
            stateValueFor(key, sv);
            std::string var = kStatePrefix + key;
            code = replaceWord(code, block + "." + var, var);
            declarations += std::string(sv.matrix ? "mat4 " : "vec4 ") + var +
                            (sv.array ? "[" + std::to_string(kMaxLights) + "]" : "") + ";\n";
            if (sv.array) {
                for (int n = 0; n < kMaxLights; ++n) {
                    std::string e = sv.glslInit;
                    for (size_t p; (p = e.find("%i")) != std::string::npos;) e.replace(p, 2, std::to_string(n));
                    inits += "    " + var + "[" + std::to_string(n) + "] = " + e + ";\n";
                }
            } else {
                inits += "    " + var + " = " + sv.glslInit + ";\n";
            }
        }
        if (!declarations.empty()) {
            size_t mainPos = code.find("void main()");
            size_t body = code.find("{\n", mainPos);
            if (mainPos == std::string::npos || body == std::string::npos) {
                result.listing += "error: generated code has no main\n";
                return;
            }
            code.insert(body + 2, inits);
            code.insert(mainPos, declarations + "\n");
        }
        if (!t.rectSamplers.empty()) {
            for (const std::string& name : t.rectSamplers) {
                code = replaceWord(code, "uniform sampler2D " + name, "uniform sampler2DRect " + name);
                code = std::regex_replace(code, std::regex("\\btexture\\(" + name + ","), "texture2DRect(" + name + ",");
            }
            size_t nl = code.find('\n');
            code.insert(nl + 1, "#extension GL_ARB_texture_rectangle : enable\n");
        }
        result.glsl = code;
        result.ok = true;
    } catch (const std::exception& e) {
        result.listing += std::string("error: ") + e.what() + "\n";
    }
}

struct PreprocessedText {
    bool ok = false;
    std::string out, listing;
};

struct Cache {
    std::mutex mutex;
    std::unordered_map<std::string, std::shared_ptr<const CompiledStage>> entries;
    std::unordered_map<std::string, PreprocessedText> preprocessed;
    size_t compiles = 0;
};

Cache& cache() {
    static Cache c;
    return c;
}

// ---- Results kept on disk (platform/cache) ----

// What shapes a result besides its request: this layer, glslang and
// SPIRV-Cross (all linked into the program) and the C++ and C libraries.
// The layout version changes with the form of the entries below.
diskcache::Key diskKey(const char* kind) {
    static const std::string identity = diskcache::programIdentity({"libstdc++", "libc.so", "libm.so"});
    diskcache::Key key(kind);
    key.add("layout 1").add(identity);
    return key;
}

void addOptions(diskcache::Key& key, const std::vector<std::string>& options) {
    key.add(static_cast<long long>(options.size()));
    for (const std::string& o : options) key.add(o);
}

void putInt(FieldWriter& w, long long v) { w.put(std::to_string(v)); }

bool getInt(FieldReader& r, long long& v, long long lo, long long hi) {
    std::string field;
    if (!r.get(field) || field.empty() || field.size() > 20) return false;
    char* end = nullptr;
    errno = 0;
    v = std::strtoll(field.c_str(), &end, 10);
    return errno == 0 && end == field.c_str() + field.size() && v >= lo && v <= hi;
}

template <typename T>
bool getInt(FieldReader& r, T& v, long long lo, long long hi) {
    long long n = 0;
    if (!getInt(r, n, lo, hi)) return false;
    v = static_cast<T>(n);
    return true;
}

std::string serialise(const CompiledStage& c) {
    FieldWriter w;
    w.put(c.glsl).put(c.listing);
    putInt(w, static_cast<long long>(c.uniforms.size()));
    for (const UniformInfo& u : c.uniforms) {
        w.put(u.name).put(u.glslName);
        for (long long v : {static_cast<long long>(u.type), static_cast<long long>(u.rows),
                            static_cast<long long>(u.columns), static_cast<long long>(u.matrix),
                            static_cast<long long>(u.arraySize), static_cast<long long>(u.target)})
            putInt(w, v);
        w.put(u.defaults.data(), u.defaults.size() * sizeof(float));
    }
    putInt(w, static_cast<long long>(c.attributes.size()));
    for (const AttributeInfo& a : c.attributes) {
        w.put(a.glslName);
        putInt(w, a.location);
    }
    putInt(w, static_cast<long long>(c.entryUniforms.size()));
    for (const std::string& e : c.entryUniforms) w.put(e);
    return w.bytes();
}

// False when the bytes are not a whole stage (the entry is then compiled again).
bool deserialise(const std::string& bytes, CompiledStage& c) {
    FieldReader r(bytes);
    const long long many = 1 << 20;
    size_t count = 0;
    if (!r.get(c.glsl) || !r.get(c.listing) || !getInt(r, count, 0, many)) return false;
    for (size_t k = 0; k < count; ++k) {
        UniformInfo u;
        bool matrix = false;
        std::string defaults;
        if (!r.get(u.name) || !r.get(u.glslName) ||
            !getInt(r, u.type, static_cast<long long>(BaseType::Float), static_cast<long long>(BaseType::Sampler)) ||
            !getInt(r, u.rows, 1, 16) || !getInt(r, u.columns, 1, 16) || !getInt(r, matrix, 0, 1) ||
            !getInt(r, u.arraySize, 1, many) || !getInt(r, u.target, 0, 0xFFFF) || !r.get(defaults) ||
            defaults.size() % sizeof(float) != 0)
            return false;
        u.matrix = matrix;
        u.defaults.resize(defaults.size() / sizeof(float));
        if (!defaults.empty()) std::memcpy(u.defaults.data(), defaults.data(), defaults.size());
        c.uniforms.push_back(std::move(u));
    }
    if (!getInt(r, count, 0, many)) return false;
    for (size_t k = 0; k < count; ++k) {
        AttributeInfo a;
        if (!r.get(a.glslName) || !getInt(r, a.location, 0, 15)) return false;
        c.attributes.push_back(std::move(a));
    }
    if (!getInt(r, count, 0, many)) return false;
    for (size_t k = 0; k < count; ++k) {
        std::string e;
        if (!r.get(e)) return false;
        c.entryUniforms.push_back(std::move(e));
    }
    c.ok = r.rest().empty();
    return c.ok;
}

bool preprocessUncached(const std::string& source, const std::string& defines, std::string& out,
                        std::string& listing);

}  // namespace

bool preprocess(const std::string& source, const std::vector<std::string>& options, std::string& out,
                std::string& listing) {
    std::string defines;
    if (!preamble(options, defines, listing)) return false;
    if (source.size() > static_cast<size_t>(INT32_MAX) / 2) {
        listing += "error: the source is too large\n";
        return false;
    }
    // The same text with the same options preprocesses once (every material
    // of a show preprocesses the one effect file).
    Cache& c = cache();
    std::string key;
    for (const std::string& o : options) key += o + '\0';
    key += '\0' + source;
    {
        std::lock_guard<std::mutex> lock(c.mutex);
        auto it = c.preprocessed.find(key);
        if (it != c.preprocessed.end()) {
            out = it->second.out;
            listing += it->second.listing;
            return it->second.ok;
        }
    }
    // Then on disk: the text and listing of an earlier run's success.
    diskcache::Key disk = diskKey("cg-preprocess");
    addOptions(disk, options);
    disk.add(source);
    std::string own, kept;
    bool ok = false;
    if (diskcache::load(disk, kept)) {
        FieldReader r(kept);
        ok = r.get(out) && r.get(own) && r.rest().empty();
    }
    if (!ok) {
        own.clear();
        ok = preprocessUncached(source, defines, out, own);
        if (ok) diskcache::store(disk, FieldWriter().put(out).put(own).bytes());
    }
    listing += own;
    std::lock_guard<std::mutex> lock(c.mutex);
    c.preprocessed[key] = {ok, out, own};
    return ok;
}

namespace {

// The preprocessor as a job of the compiler process, as the front end (see
// frontEnd): the request holds the source and the option lines, the result
// whether it preprocessed, its text and its listing.
std::string preprocessJob(const std::string& request) {
    FieldReader r(request);
    std::string source, defines;
    if (!r.get(source) || !r.get(defines)) return std::string();
    glslang::TShader shader(EShLangFragment);
    const char* strings[1] = {source.c_str()};
    int lengths[1] = {static_cast<int>(source.size())};
    shader.setStringsWithLengths(strings, lengths, 1);
    shader.setPreamble(defines.c_str());
    setHlslEnvironment(shader, EShLangFragment);
    RefusingIncluder includer;
    std::string text;
    const bool ok = shader.preprocess(GetDefaultResources(), 100, ENoProfile, false, false, kMessages, &text, includer);
    return FieldWriter().put(ok ? "1" : "0").put(text).put(formatListing(shader.getInfoLog(), 0)).bytes();
}

bool preprocessUncached(const std::string& source, const std::string& defines, std::string& out,
                        std::string& listing) {
    std::string bytes, failure;
    const IsolatedEnd end = runIsolated(preprocessJob, FieldWriter().put(source).put(defines).bytes(), bytes, failure,
                                        kIsolatedSeconds, initialiseGlslang);
    if (end != IsolatedEnd::Finished) {
        listing += "error: " + failure + (end == IsolatedEnd::Crashed ? " preprocessing this source" : "") + "\n";
        return false;
    }
    FieldReader r(bytes);
    std::string ok, log;
    if (!r.get(ok) || !r.get(out) || !r.get(log)) {
        listing += "error: the shader compiler's result is damaged\n";
        return false;
    }
    listing += log;
    if (ok != "1" && listing.empty()) listing += "error: preprocessing failed\n";
    return ok == "1";
}

}  // namespace

std::string stripComments(const std::string& src) {
    std::string out = src;
    size_t i = 0;
    while (i < out.size()) {
        if (out[i] == '"') {
            ++i;
            while (i < out.size() && out[i] != '"' && out[i] != '\n') {
                if (out[i] == '\\') ++i;
                ++i;
            }
            ++i;
        } else if (out.compare(i, 2, "//") == 0) {
            while (i < out.size() && out[i] != '\n') out[i++] = ' ';
        } else if (out.compare(i, 2, "/*") == 0) {
            out[i] = out[i + 1] = ' ';
            i += 2;
            while (i < out.size() && out.compare(i, 2, "*/") != 0) {
                if (out[i] != '\n') out[i] = ' ';
                ++i;
            }
            if (i < out.size()) {
                out[i] = out[i + 1] = ' ';
                i += 2;
            }
        } else {
            ++i;
        }
    }
    return out;
}

const char* uniformBlockName(Stage stage) { return stage == Stage::Vertex ? "cgx_vsg" : "cgx_fsg"; }

std::string glslIdentifier(const std::string& name) {
    if (reservedNames().count(name)) return kReservedPrefix + name;
    return name;
}

namespace {

// Where a stage is found in this run's cache, and on disk.
struct StageKeys {
    std::string memory;
    diskcache::Key disk{"cg-stage"};
};

StageKeys keysOf(const std::string& source, const std::string& entry, Stage stage, const std::string& profileName,
                 const std::vector<std::string>& options) {
    StageKeys k{std::string(stage == Stage::Vertex ? "v" : "f"), diskKey("cg-stage")};
    k.memory += '\0' + profileName + '\0' + entry + '\0';
    for (const std::string& o : options) k.memory += o + '\0';
    k.memory += '\0' + source;
    k.disk.add(stage == Stage::Vertex ? "vertex" : "fragment").add(profileName).add(entry);
    addOptions(k.disk, options);
    k.disk.add(source);
    return k;
}

// The stage of this run's cache, or else the one kept on disk (then
// remembered for this run); null when neither has it.
std::shared_ptr<const CompiledStage> findStage(const StageKeys& keys) {
    Cache& c = cache();
    {
        std::lock_guard<std::mutex> lock(c.mutex);
        auto it = c.entries.find(keys.memory);
        if (it != c.entries.end()) return it->second;
    }
    auto result = std::make_shared<CompiledStage>();
    std::string kept;
    if (!diskcache::load(keys.disk, kept) || !deserialise(kept, *result)) return nullptr;
    std::lock_guard<std::mutex> lock(c.mutex);
    return c.entries.emplace(keys.memory, result).first->second;
}

}  // namespace

std::shared_ptr<const CompiledStage> compileStage(const std::string& source, const std::string& entry, Stage stage,
                                                  const std::string& profileName,
                                                  const std::vector<std::string>& options) {
    const StageKeys keys = keysOf(source, entry, stage, profileName, options);
    if (auto found = findStage(keys)) return found;
    auto result = std::make_shared<CompiledStage>();
    compileUncached(source, entry, stage, options, *result);
    // Only successes are kept: a failure may come from this run's circumstances (a worker that could not start).
    if (result->ok) diskcache::store(keys.disk, serialise(*result));
    Cache& c = cache();
    std::lock_guard<std::mutex> lock(c.mutex);
    ++c.compiles;
    c.entries[keys.memory] = result;
    return result;
}

void compileStages(const std::vector<StageRequest>& requests) {
    std::vector<const StageRequest*> missing;
    for (const StageRequest& q : requests)
        if (!findStage(keysOf(q.source, q.entry, q.stage, q.profileName, q.options))) missing.push_back(&q);
    if (missing.size() < 2) {
        for (const StageRequest* q : missing) compileStage(q->source, q->entry, q->stage, q->profileName, q->options);
        return;
    }
    // Stages of one text share its preprocessing: done once, before they part.
    std::set<std::pair<std::string, std::vector<std::string>>> texts;
    for (const StageRequest* q : missing) texts.insert({q->source, q->options});
    for (const auto& [source, options] : texts) {
        std::string out, listing;
        preprocess(source, options, out, listing);
    }
    std::vector<std::thread> threads;
    for (size_t k = 1; k < missing.size(); ++k)
        threads.emplace_back([q = missing[k]] {
            try {
                compileStage(q->source, q->entry, q->stage, q->profileName, q->options);
            } catch (const std::exception&) {
                // compiled again, in turn, by its caller
            }
        });
    const StageRequest* first = missing.front();
    compileStage(first->source, first->entry, first->stage, first->profileName, first->options);
    for (std::thread& t : threads) t.join();
}

void startCompiler() { startCompilerProcesses(kCompilerProcesses, initialiseGlslang); }

size_t compileCount() {
    std::lock_guard<std::mutex> lock(cache().mutex);
    return cache().compiles;
}

void clearCompileCache() {
    std::lock_guard<std::mutex> lock(cache().mutex);
    cache().entries.clear();
    cache().preprocessed.clear();
}

}  // namespace cgx
