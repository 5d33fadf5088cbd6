#include "platform/cg/CgRewrite.h"
#include "platform/cg/CgCompiler.h"
#include "platform/cg/CgInterface.h"
#include "platform/cg/CgLibrary.h"
#include "platform/cg/CgText.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>

namespace cgx {

namespace {

const char* const kReservedPrefix = "cgx_r_";

// Cg names that HLSL or GLSL reserve.
const std::set<std::string>& reservedNames() {
    static const std::set<std::string> names = {
        "texture", "sampler", "vector", "matrix", "line", "point", "linear", "triangle", "lineadj",
        "triangleadj", "centroid", "nointerpolation", "noperspective", "precise", "shared", "groupshared",
        "snorm", "unorm", "sample", "pass", "technique", "compile", "cbuffer", "tbuffer", "packoffset",
        "input", "output", "filter", "active", "common", "partition", "smooth", "flat", "superp", "lowp",
        "mediump", "highp", "precision", "attribute", "varying", "buffer", "coherent", "volatile",
        "restrict", "readonly", "writeonly", "subroutine", "patch", "invariant", "layout", "namespace",
        "using", "union", "enum", "template", "this", "goto", "noinline", "external",
        "interface", "long", "short", "sizeof", "cast", "resource", "mat2", "mat3", "mat4", "vec2", "vec3",
        "vec4", "ivec2", "ivec3", "ivec4", "bvec2", "bvec3", "bvec4", "uvec2", "uvec3", "uvec4", "main",
        "fma"};  // HLSL's fma takes doubles only; Cg has none
    return names;
}

}  // namespace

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

namespace {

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

// A word that names a type of the base: the scalar, a vector or a matrix
// ("fixed", "fixed3", "fixed2x4").
bool namesTypeOf(const std::string& w, const std::string& base) {
    if (w.rfind(base, 0) != 0) return false;
    const std::string rest = w.substr(base.size());
    if (rest.empty()) return true;
    if (rest.size() == 1) return rest[0] >= '1' && rest[0] <= '4';
    return rest.size() == 3 && rest[0] >= '1' && rest[0] <= '4' && rest[1] == 'x' && rest[2] >= '1' && rest[2] <= '4';
}

// Cg's fixed types are half here, and its double types float: GLSL 1.30
// has no doubles (Cg takes a double to be at least a float).
std::string precisionFor(const std::string& base) {
    if (base == "fixed") return "half";
    if (base == "double") return "float";
    return base;
}

// A fixed or double type's word as it is here ("fixed3" is "half3"); empty
// for other words.
std::string typeOfPrecision(const std::string& w) {
    for (const char* base : {"fixed", "double"})
        if (namesTypeOf(w, base)) return precisionFor(base) + w.substr(std::strlen(base));
    return std::string();
}

// float1x3 and float3x1: matrices of one row or column, which SPIR-V has
// none of, are vectors here (mul takes a vector as the row or the column
// it stands for). Empty for other words.
std::string vectorOfOneRowMatrix(const std::string& w) {
    static const char* const bases[] = {"float", "half", "fixed", "int", "uint", "bool", "double"};
    for (const char* b : bases) {
        const size_t n = std::strlen(b);
        if (w.size() != n + 3 || w.compare(0, n, b) != 0 || w[n + 1] != 'x') continue;
        const char r = w[n], c = w[n + 2];
        if (r < '1' || r > '4' || c < '1' || c > '4' || (r != '1' && c != '1')) return std::string();
        const char size = r == '1' ? c : r;
        const std::string base = precisionFor(b);
        return size == '1' ? base : base + size;
    }
    return std::string();
}

// bool3x3, int2x2 and their kin: SPIR-V has matrices of floats only
// (glslang crashes on a bool matrix that is not constant, and an integer
// one reaches the driver as a type GLSL 1.30 lacks), so they are float
// matrices here, which convert to and from bools and integers as they do.
// Empty for other words.
std::string floatMatrixFor(const std::string& w) {
    for (const char* b : {"bool", "int", "uint"}) {
        const size_t n = std::strlen(b);
        if (w.size() == n + 3 && w.compare(0, n, b) == 0 && w[n] >= '1' && w[n] <= '4' && w[n + 1] == 'x' &&
            w[n + 2] >= '1' && w[n + 2] <= '4')
            return "float" + w.substr(n);
    }
    return std::string();
}

// The arguments of the call whose '(' is at open (up to 64 counted).
size_t argumentCount(const std::string& s, size_t open) {
    int depth = 0;
    size_t commas = 0;
    bool any = false;
    for (size_t k = open; k < s.size(); ++k) {
        const char c = s[k];
        if (c == '(' || c == '[' || c == '{') ++depth;
        else if (c == ')' || c == ']' || c == '}') {
            if (--depth == 0) break;
        } else if (c == ',' && depth == 1) {
            ++commas;
        } else if (!std::isspace(static_cast<unsigned char>(c))) {
            any = true;
        }
        if (c == ';') break;
    }
    return any ? std::min<size_t>(commas + 1, 64) : 0;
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
    size_t i = 0;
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
            } else if (const std::string v = vectorOfOneRowMatrix(word); !v.empty()) {
                out += v;
            } else if (const std::string p = typeOfPrecision(word); !p.empty()) {
                out += p;
            } else if (const std::string m = floatMatrixFor(word); !m.empty()) {
                out += m;
            } else {
                const std::string reason = unsupportedReason(word);
                if (!reason.empty()) t.errors += "(" + std::to_string(t.line) + ") : error: " + reason + "\n";
                // A call of a library name; a structure's member function of
                // that name is renamed with its calls, so it stays its own.
                size_t next = i;
                while (next < s.size() && std::isspace(static_cast<unsigned char>(s[next]))) ++next;
                const std::string name = libraryName(word, next < s.size() && s[next] == '(');
                if (!name.empty()) {
                    t.library.insert(word);
                    if (next < s.size() && s[next] == '(') t.arities[word].insert(argumentCount(s, next));
                    out += name;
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

// The elements a matrix swizzle names ("_m00_m11" or "_11_22"), or none
// when the word is no swizzle of several.
std::vector<std::string> matrixSwizzle(const std::string& w) {
    std::vector<std::string> out;
    size_t k = 0;
    while (k < w.size()) {
        if (w.compare(k, 2, "_m") == 0 && k + 4 <= w.size() && w[k + 2] >= '0' && w[k + 2] <= '3' && w[k + 3] >= '0' &&
            w[k + 3] <= '3') {
            out.push_back(w.substr(k, 4));
            k += 4;
        } else if (w[k] == '_' && k + 3 <= w.size() && w[k + 1] >= '1' && w[k + 1] <= '4' && w[k + 2] >= '1' &&
                   w[k + 2] <= '4') {
            out.push_back(w.substr(k, 3));
            k += 3;
        } else {
            return {};
        }
    }
    if (out.size() < 2 || out.size() > 4) return {};
    return out;
}

// Where the path of names, members and indexes that ends at `end` starts;
// npos when what ends there is no such path (a call, a parenthesis).
size_t pathStart(const std::string& s, size_t end, size_t floor) {
    size_t start = std::string::npos;
    size_t k = end;
    while (true) {
        while (k > floor && std::isspace(static_cast<unsigned char>(s[k - 1]))) --k;
        while (k > floor && s[k - 1] == ']') {
            int depth = 0;
            size_t b = k;
            do {
                --b;
                if (s[b] == ']') ++depth;
                if (s[b] == '[') --depth;
                if (s[b] == '(' || s[b] == ')' || s[b] == ';' || s[b] == '{' || s[b] == '}') return std::string::npos;
            } while (b > floor && depth > 0);
            if (depth != 0) return std::string::npos;
            k = b;
            while (k > floor && std::isspace(static_cast<unsigned char>(s[k - 1]))) --k;
        }
        size_t n = k;
        while (n > floor && isIdentChar(s[n - 1])) --n;
        if (n == k || !isIdentStart(s[n])) return start;
        start = n;
        k = n;
        while (k > floor && std::isspace(static_cast<unsigned char>(s[k - 1]))) --k;
        if (k == floor || s[k - 1] != '.') return start;
        --k;
    }
}

// m._m00_m11 read as float2(m._m00, m._m11): the front end takes a matrix
// swizzle of one element only. Paths of names, members and indexes are
// rewritten; others, and swizzles written to, are left as they are.
std::string expandMatrixSwizzles(const std::string& s) {
    auto written = [&](size_t a) {
        if (a >= s.size()) return false;
        if (s[a] == '=') return !(a + 1 < s.size() && s[a + 1] == '=');
        if (a + 1 >= s.size()) return false;
        if (s[a + 1] == '=' && std::strchr("+-*/%&|^", s[a])) return true;
        return s.compare(a, 2, "++") == 0 || s.compare(a, 2, "--") == 0;
    };
    std::string out;
    size_t copied = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '.') continue;
        size_t w = i + 1;
        while (w < s.size() && std::isspace(static_cast<unsigned char>(s[w]))) ++w;
        size_t wEnd = w;
        while (wEnd < s.size() && isIdentChar(s[wEnd])) ++wEnd;
        const std::vector<std::string> elements = matrixSwizzle(s.substr(w, wEnd - w));
        if (elements.empty()) continue;
        size_t after = wEnd;
        while (after < s.size() && std::isspace(static_cast<unsigned char>(s[after]))) ++after;
        const size_t start = pathStart(s, i, copied);
        if (written(after) || start == std::string::npos) continue;
        std::string path = s.substr(start, i - start);
        int lines = 0;
        for (char& c : path)
            if (c == '\n') {
                c = ' ';
                ++lines;
            }
        std::string replacement = "float" + std::to_string(elements.size()) + "(";
        for (size_t e = 0; e < elements.size(); ++e) replacement += (e ? ", " : "") + path + "." + elements[e];
        replacement += ")" + std::string(static_cast<size_t>(lines), '\n');
        out.append(s, copied, start - copied);
        out += replacement;
        copied = wEnd;
        i = wEnd - 1;
    }
    return out + s.substr(copied);
}

}  // namespace

void translate(const std::string& text, const std::string& entry, Stage stage, const std::string& profile,
               Translation& t, bool copyGlobals) {
    Interface face;
    const std::string rewritten = rewriteInterface(text, entry, stage, profile, face, copyGlobals);
    t.units = face.units;
    t.userFunctions = face.functions;
    t.errors += face.errors;
    translateInto(rewritten, t, t.hlsl);
    t.hlsl = expandMatrixSwizzles(t.hlsl);
}

bool isStateBinding(const std::string& semantic) {
    static const char prefix[] = "state.";
    if (semantic.size() < sizeof prefix - 1) return false;
    for (size_t k = 0; k + 1 < sizeof prefix; ++k)
        if (std::tolower(static_cast<unsigned char>(semantic[k])) != prefix[k]) return false;
    return true;
}

std::string glstateOfBinding(const std::string& semantic) {
    if (!isStateBinding(semantic)) return {};
    std::string s;
    for (char c : semantic) s += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::vector<std::string> parts;
    for (size_t from = 6;;) {
        const size_t dot = s.find('.', from);
        parts.push_back(s.substr(from, dot == std::string::npos ? std::string::npos : dot - from));
        if (dot == std::string::npos) break;
        from = dot + 1;
    }
    // The state's path as glstate spells it: a matrix's modifier comes
    // before its name, a light product's front face goes without saying.
    std::string path;
    if (parts[0] == "matrix" && (parts.size() == 2 || parts.size() == 3)) {
        path = ".matrix.";
        if (parts.size() == 3) path += parts[2] + ".";
        path += parts[1];
    } else {
        for (size_t k = 0; k < parts.size(); ++k)
            if (!(k == 1 && parts[0].rfind("lightprod[", 0) == 0 && parts[k] == "front")) path += "." + parts[k];
    }
    Translation t;
    std::string out;
    size_t pos = 0;
    if (!translateState(path, pos, t, out, 0) || pos != path.size() || !t.errors.empty()) return {};
    return "glstate" + path;
}

std::string prelude(const Translation& t, Stage stage) {
    std::string p = libraryPrelude(t.library, t.arities, t.userFunctions, stage);
    for (const std::string& key : t.stateKeys) {
        StateValue v;
        stateValueFor(key, v);
        p += std::string("uniform ") + (v.matrix ? "float4x4 " : "float4 ") + kStatePrefix + key +
             (v.array ? "[" + std::to_string(kMaxLights) + "]" : "") + ";\n";
    }
    return p;
}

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

std::string glslIdentifier(const std::string& name) {
    if (reservedNames().count(name)) return kReservedPrefix + name;
    return name;
}

std::string cgName(const std::string& glslName) {
    std::string n = glslName;
    if (n.rfind(kUniformPrefix, 0) == 0) n = n.substr(std::strlen(kUniformPrefix));
    if (n.rfind(kReservedPrefix, 0) == 0) n = n.substr(std::strlen(kReservedPrefix));
    return n;
}

}  // namespace cgx
