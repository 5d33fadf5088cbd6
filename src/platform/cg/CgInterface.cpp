#include "platform/cg/CgInterface.h"
#include "platform/cg/CgDeclarations.h"
#include "platform/cg/CgRewrite.h"
#include "platform/cg/CgText.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace cgx {

std::string canonicalSemantic(const std::string& semantic) {
    std::string s;
    for (char c : semantic) s += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    size_t digits = s.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(s[digits - 1]))) --digits;
    std::string base = s.substr(0, digits);
    std::string index = s.substr(digits);
    static const std::pair<const char*, const char*> aliases[] = {
        {"TEX", "TEXCOORD"}, {"COL", "COLOR"}, {"HPOS", "POSITION"}, {"FOGC", "FOG"},   {"PSIZ", "PSIZE"},
        {"DEPR", "DEPTH"},   {"VPOS", "WPOS"}, {"VFACE", "FACE"},    {"BCOL", "BCOLOR"}};
    for (const auto& a : aliases)
        if (base == a.first) base = a.second;
    if (base == "DIFFUSE" && index.empty()) return "COLOR0";
    if (base == "SPECULAR" && index.empty()) return "COLOR1";
    static const std::set<std::string> indexed = {"TEXCOORD", "COLOR", "TEXUNIT", "ATTR", "BCOLOR", "CLP"};
    if (indexed.count(base)) return base + (index.empty() ? "0" : std::to_string(std::stoi(index.substr(0, 4))));
    if (index == "0") return base;  // POSITION0, NORMAL0, ...
    return base + index;
}

namespace {

// Text changes that keep every line where it was: blanked spans keep their
// line ends, insertions hold none. What is inserted inside a blanked span
// (not at its ends) goes with it.
class LineKeepingEdit {
public:
    explicit LineKeepingEdit(const std::string& text) : s(text) {}
    void blank(size_t a, size_t b) {
        for (size_t k = a; k < b && k < s.size(); ++k)
            if (s[k] != '\n') s[k] = ' ';
        if (a + 1 < b) blanked.emplace_back(a, b);
    }
    void insert(size_t at, std::string text) {
        for (char& c : text)
            if (c == '\n' || c == '\r') c = ' ';
        inserts.emplace_back(at, std::move(text));
    }
    std::string result() {
        std::stable_sort(inserts.begin(), inserts.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::string out;
        size_t from = 0;
        for (const auto& [at, text] : inserts) {
            if (std::any_of(blanked.begin(), blanked.end(), [at = at](const auto& r) {
                    return r.first < at && at < r.second;
                }))
                continue;
            out.append(s, from, at - from);
            out += text;
            from = at;
        }
        out.append(s, from, std::string::npos);
        return out;
    }

private:
    std::string s;
    std::vector<std::pair<size_t, std::string>> inserts;
    std::vector<std::pair<size_t, size_t>> blanked;
};

bool has(const Declarator& d, const char* qualifier) {
    return std::find(d.qualifiers.begin(), d.qualifiers.end(), qualifier) != d.qualifiers.end();
}

// The texture-coordinate set of a semantic (TEXCOORDn), or -1.
int texcoordSet(const std::string& semantic) {
    const std::string c = canonicalSemantic(semantic);
    if (c.rfind("TEXCOORD", 0) != 0 || c.size() == 8) return -1;
    return std::atoi(c.c_str() + 8);
}

// Sampler types: the library's, and those the profile cannot express.
bool isOpaque(const std::string& type) {
    return !libraryName(type, false).empty() || !unsupportedReason(type).empty() || type == "sampler";
}

// Samplers are uniform wherever they are declared; other members are when
// declared so. A structure holding both makes a parameter of mixed kinds.
bool uniformMember(const Declarator& m) { return isOpaque(m.type) || has(m, "uniform"); }

bool mixedStructure(const Declarations& decl, const std::string& type) {
    const StructDecl* s = decl.findStruct(type);
    if (!s) return false;
    for (const Declarator& m : s->members)
        if (uniformMember(m)) return true;
    return false;
}

// The line of text that holds at.
long lineOf(const std::string& text, size_t at) {
    return 1 + std::count(text.begin(), text.begin() + static_cast<long>(std::min(at, text.size())), '\n');
}

// Texture-coordinate sets for the varyings of one direction of the entry
// (what a vertex program takes, what it hands on, what a fragment program
// takes): the sets no semantic names go to the varyings without one, in
// declaration order; a vertex program's inputs go on to generic
// attributes when the sets run out.
class VaryingBinder {
public:
    // shared: the members of structures bound so far (by any binder of the entry).
    VaryingBinder(const std::string& text, const Declarations& d, LineKeepingEdit& edit, bool vertexInputs,
                  std::map<const Declarator*, std::string>& shared)
        : text(text), decl(d), edit(edit), vertexInputs(vertexInputs), shared(shared) {}

    // One varying: a parameter (own: its members are bound for it alone) or a
    // structure's members.
    void add(const Declarator* param, const std::string& structure, bool own) {
        items.push_back({param, structure, own});
    }

    // Binds; the semantics given to members of own parameters are in boundAt.
    void bind(std::string& errors) {
        for (const Item& item : items) noteUsed(item);
        for (const Item& item : items) {
            if (!item.structure.empty()) {
                std::vector<const Declarator*> leaves;
                collect(item.structure, item.own, leaves, 0);
                for (const Declarator* m : leaves) {
                    const std::string sem = next(*m, errors);
                    if (sem.empty()) return;
                    boundAt[{item.param, m}] = sem;
                    if (!item.own) {
                        edit.insert(m->afterName, " : " + sem);
                        shared[m] = sem;
                    }
                }
            } else if (item.param->semantic.empty()) {
                const std::string sem = next(*item.param, errors);
                if (sem.empty()) return;
                edit.insert(item.param->afterName, " : " + sem);
            }
        }
    }

    // The semantic of a member of an own parameter: as written, or as bound.
    std::string semanticOf(const Declarator* param, const Declarator& member) const {
        auto it = boundAt.find({param, &member});
        return it != boundAt.end() ? it->second : member.semantic;
    }

private:
    struct Item {
        const Declarator* param;
        std::string structure;  // empty for a plain parameter
        bool own;
    };

    void noteUsed(const Item& item) {
        if (item.structure.empty()) {
            mark(item.param->semantic);
            return;
        }
        std::vector<const Declarator*> ignored;
        collect(item.structure, item.own, ignored, 0);
    }
    void mark(const std::string& semantic) {
        const std::string c = canonicalSemantic(semantic);
        if (int n = texcoordSet(semantic); n >= 0) usedSets.insert(n);
        if (c.rfind("ATTR", 0) == 0 && c.size() > 4) usedAttributes.insert(std::atoi(c.c_str() + 4));
    }
    // The leaves without a semantic of a structure, in order; marks the others.
    // A structure that holds itself, or more members than any program has,
    // is not followed further (its compile fails in the front end).
    void collect(const std::string& name, bool own, std::vector<const Declarator*>& unbound, int depth) {
        const StructDecl* s = decl.findStruct(name);
        if (!s || depth > 8 || ++visited > 4096 || !path.insert(name).second) return;
        struct Leave {
            std::set<std::string>& path;
            const std::string& name;
            ~Leave() { path.erase(name); }
        } leave{path, name};
        for (const Declarator& m : s->members) {
            if (own && uniformMember(m)) continue;
            if (decl.findStruct(m.type))
                collect(m.type, false, unbound, depth + 1);
            else if (auto it = shared.find(&m); it != shared.end())
                mark(it->second);
            else if (m.semantic.empty())
                unbound.push_back(&m);
            else
                mark(m.semantic);
        }
    }
    // The next free set. Past the GL's eight, TEXCOORD8 to TEXCOORD15 pass
    // between the programs as varyings of their own name; sets after those
    // only a varying the program never reads may take (it is an error where one is read).
    std::string next(const Declarator& d, std::string& errors) {
        for (int n = 0; n < 8; ++n)
            if (usedSets.insert(n).second) return "TEXCOORD" + std::to_string(n);
        if (vertexInputs)
            for (int n : {1, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15})  // 3 to 5 are the colours and the fog
                if (usedAttributes.insert(n).second) return "ATTR" + std::to_string(n);
        for (int n = 8; n < 64; ++n)
            if (usedSets.insert(n).second) return "TEXCOORD" + std::to_string(n);
        errors += "(" + std::to_string(lineOf(text, d.begin)) + ") : error: no texture-coordinate set is left for \"" + d.name +
                  "\", which has no semantic\n";
        return std::string();
    }

    const std::string& text;
    const Declarations& decl;
    LineKeepingEdit& edit;
    const bool vertexInputs;
    std::map<const Declarator*, std::string>& shared;
    std::vector<Item> items;
    std::set<int> usedSets, usedAttributes;
    std::set<std::string> path;  // the structures being collected, outermost first
    size_t visited = 0;
    std::map<std::pair<const Declarator*, const Declarator*>, std::string> boundAt;
};

// The scalars in one value of a vector or matrix type ("float3" 3,
// "half2x4" 8); 0 for other types.
int scalarsOf(const std::string& type) {
    static const char* const bases[] = {"float", "half", "fixed", "int", "uint", "bool", "double"};
    for (const char* b : bases) {
        const size_t n = std::strlen(b);
        if (type.compare(0, n, b) != 0) continue;
        const std::string rest = type.substr(n);
        if (rest.size() == 1 && rest[0] >= '2' && rest[0] <= '4') return rest[0] - '0';
        if (rest.size() == 3 && rest[1] == 'x' && rest[0] >= '1' && rest[0] <= '4' && rest[2] >= '1' && rest[2] <= '4')
            return (rest[0] - '0') * (rest[2] - '0');
    }
    return 0;
}

// "float2 a[2] = { 1, 2, 3, 4 }": the braces C leaves out, put in (the
// front end takes the values of an array of vectors only value by value).
void braceArrayInitialisers(const std::string& text, const std::vector<Token>& t, LineKeepingEdit& edit) {
    auto is = [&](size_t k, char c) { return k < t.size() && t[k].end - t[k].begin == 1 && text[t[k].begin] == c; };
    for (size_t k = 0; k + 4 < t.size(); ++k) {
        if (t[k].kind != Token::Identifier || t[k + 1].kind != Token::Identifier || !is(k + 2, '[')) continue;
        const int width = scalarsOf(text.substr(t[k].begin, t[k].end - t[k].begin));
        if (width == 0) continue;
        size_t i = k + 2;
        while (is(i, '[')) {
            while (i < t.size() && !is(i, ']')) ++i;
            ++i;
        }
        if (!is(i, '=') || !is(i + 1, '{')) continue;
        // The values: top-level commas only, no braces inside.
        std::vector<std::pair<size_t, size_t>> values;
        size_t start = i + 2;
        int depth = 0;
        bool flat = true;
        size_t j = i + 2;
        for (; j < t.size(); ++j) {
            // A vector's constructor among the values: each value is a whole element.
            if (is(j, '{') || (t[j].kind == Token::Identifier && is(j + 1, '(') &&
                               scalarsOf(text.substr(t[j].begin, t[j].end - t[j].begin)) > 1))
                flat = false;
            if (is(j, '(') || is(j, '[')) ++depth;
            if (is(j, ')') || is(j, ']')) --depth;
            if (depth == 0 && (is(j, ',') || is(j, '}'))) {
                if (j > start) values.push_back({t[start].begin, t[j - 1].end});
                start = j + 1;
                if (is(j, '}')) break;
            }
        }
        if (!flat || j >= t.size() || values.size() <= static_cast<size_t>(width) || values.size() % width != 0)
            continue;
        for (size_t v = 0; v < values.size(); v += static_cast<size_t>(width)) {
            edit.insert(values[v].first, "{");
            edit.insert(values[v + static_cast<size_t>(width) - 1].second, "}");
        }
        k = j;
    }
}

bool isProfileName(const std::string& w) {
    static const std::set<std::string> names = {
        "vp20",   "fp20",   "vp30",   "fp30",   "arbvp1", "arbfp1", "vp40",   "fp40",   "glslv",  "glslf",
        "glslg",  "gp4vp",  "gp4fp",  "gp4gp",  "gp5vp",  "gp5fp",  "gp5gp",  "gp5tcp", "gp5tep", "hlslv",
        "hlslf",  "vs_1_1", "vs_2_0", "vs_2_x", "vs_3_0", "vs_4_0", "vs_5_0", "ps_1_1", "ps_1_2", "ps_1_3",
        "ps_2_0", "ps_2_x", "ps_3_0", "ps_4_0", "ps_5_0", "gs_4_0", "gs_5_0"};
    return names.count(w) != 0;
}

// The word at the start of a declaration.
std::string firstWord(const std::string& text, size_t at) {
    size_t end = at;
    while (end < text.size() && isIdentChar(text[end])) ++end;
    return text.substr(at, end - at);
}

// Functions for one profile only ("fp40 float4 f(...)"): for the profile
// compiled for, kept without their prefix, in place of an unprefixed one
// of the same parameters; for any other, left out.
void chooseProfileFunctions(const std::string& text, const Declarations& decl, const std::string& profile,
                            LineKeepingEdit& edit) {
    auto types = [](const FunctionDecl& f) {
        std::vector<std::string> t;
        for (const Declarator& p : f.params) t.push_back(p.type);
        return t;
    };
    auto end = [&](const FunctionDecl& f) { return f.bodyOpen ? f.bodyClose + 1 : f.close + 1; };
    std::vector<const FunctionDecl*> chosen;
    for (const FunctionDecl& f : decl.functions) {
        const std::string first = firstWord(text, f.begin);
        if (!isProfileName(first)) continue;
        if (first == profile) {
            edit.blank(f.begin, f.begin + first.size());
            chosen.push_back(&f);
        } else {
            edit.blank(f.begin, end(f));
        }
    }
    for (const FunctionDecl& f : decl.functions) {
        if (isProfileName(firstWord(text, f.begin))) continue;
        for (const FunctionDecl* c : chosen)
            if (c->name == f.name && types(*c) == types(f)) edit.blank(f.begin, end(f));
    }
}

// The functions a text declares, with the names each body calls and, for
// a function of geometry programs, where the first sign of it stands: a
// primitive qualifier (POINT, TRIANGLE_OUT, ...), an AttribArray parameter,
// a geometry program's statement (emitVertex, restartStrip) or a call of
// such a function.
struct CallGraph {
    std::vector<std::set<std::string>> calls;
    std::vector<size_t> geometry;  // npos for a function of other programs
};

CallGraph callGraph(const std::string& text, const Declarations& decl, const std::vector<Token>& tokens) {
    static const std::set<std::string> qualifiers = {"POINT",        "LINE",      "LINE_ADJ", "TRIANGLE",
                                                     "TRIANGLE_ADJ", "POINT_OUT", "LINE_OUT", "TRIANGLE_OUT"};
    static const std::set<std::string> statements = {"emitVertex", "restartStrip"};
    const size_t n = decl.functions.size();
    CallGraph g{std::vector<std::set<std::string>>(n), std::vector<size_t>(n, std::string::npos)};
    auto note = [&](size_t f, size_t at) {
        if (g.geometry[f] == std::string::npos) g.geometry[f] = at;
    };
    size_t k = 0;
    for (size_t f = 0; f < n; ++f) {
        const FunctionDecl& fn = decl.functions[f];
        for (const Declarator& p : fn.params)
            if (p.type.rfind("AttribArray", 0) == 0) note(f, p.begin);
        while (k < tokens.size() && tokens[k].begin < fn.begin) ++k;
        for (const size_t end = fn.bodyOpen ? fn.bodyClose : fn.close; k < tokens.size() && tokens[k].begin < end; ++k) {
            if (tokens[k].kind != Token::Identifier) continue;
            const std::string w = text.substr(tokens[k].begin, tokens[k].end - tokens[k].begin);
            if (tokens[k].begin < fn.open) {
                if (qualifiers.count(w)) note(f, tokens[k].begin);
                continue;
            }
            const bool call = k + 1 < tokens.size() && text.compare(tokens[k + 1].begin, 1, "(") == 0;
            if (!fn.bodyOpen || tokens[k].begin < fn.bodyOpen || !call) continue;
            if (statements.count(w)) note(f, tokens[k].begin);
            g.calls[f].insert(w);
        }
    }
    const bool any = std::any_of(g.geometry.begin(), g.geometry.end(), [](size_t at) { return at != std::string::npos; });
    for (bool changed = any; changed;) {
        changed = false;
        for (size_t f = 0; f < n; ++f)
            for (size_t h = 0; h < n && g.geometry[f] == std::string::npos; ++h)
                if (g.geometry[h] != std::string::npos && g.calls[f].count(decl.functions[h].name)) {
                    g.geometry[f] = g.geometry[h];
                    changed = true;
                }
    }
    return g;
}

// The names of the functions that the entry reaches, its own included.
std::set<std::string> reachedFrom(const std::string& entry, const Declarations& decl, const CallGraph& g) {
    std::set<std::string> reached = {entry};
    for (bool grown = true; grown;) {
        grown = false;
        for (size_t f = 0; f < decl.functions.size(); ++f)
            if (reached.count(decl.functions[f].name))
                for (const std::string& c : g.calls[f]) grown = reached.insert(c).second || grown;
    }
    return reached;
}

// Functions of geometry programs that the entry does not reach are left
// out, as functions for other profiles are; one it reaches is an error at
// the first sign of it.
void leaveOutGeometryFunctions(const std::string& text, const Declarations& decl, const std::vector<Token>& tokens,
                               const std::string& entry, const std::string& profile, LineKeepingEdit& edit,
                               std::string& errors) {
    // Most text holds none of the words (POINT_OUT and LINE_ADJ hold POINT and LINE).
    static const char* const words[] = {"emitVertex", "restartStrip", "AttribArray", "POINT", "LINE", "TRIANGLE"};
    if (std::none_of(std::begin(words), std::end(words),
                     [&](const char* w) { return text.find(w) != std::string::npos; }))
        return;
    const CallGraph g = callGraph(text, decl, tokens);
    if (std::all_of(g.geometry.begin(), g.geometry.end(), [](size_t at) { return at == std::string::npos; })) return;
    const std::set<std::string> reached = reachedFrom(entry, decl, g);
    for (size_t f = 0; f < decl.functions.size(); ++f) {
        const FunctionDecl& fn = decl.functions[f];
        const size_t at = g.geometry[f];
        if (at == std::string::npos) continue;
        if (!reached.count(fn.name)) {
            edit.blank(fn.begin, fn.bodyOpen ? fn.bodyClose + 1 : fn.close + 1);
            continue;
        }
        size_t e = at;
        while (e < text.size() && isIdentChar(text[e])) ++e;
        errors += "(" + std::to_string(lineOf(text, at)) + ") : error: " + text.substr(at, e - at) +
                  " belongs to geometry programs, which the " + profile + " profile does not compile (\"" + fn.name +
                  "\" is reached from \"" + entry + "\")\n";
    }
}

// The sampler kind a lookup's name says ("2D" of tex2D and h4tex2Dproj,
// "RECT" of texRECTlod), or "" for any other name.
std::string lookupKind(const std::string& name) {
    size_t k = 0;
    if (name.size() > 2 && std::strchr("hfx", name[0]) && name[1] >= '1' && name[1] <= '4') k = 2;
    if (name.compare(k, 3, "tex") != 0) return std::string();
    k += 3;
    for (const char* kind : {"1DARRAY", "2DARRAY", "1D", "2D", "3D", "CUBE", "RECT"}) {
        const size_t n = std::strlen(kind);
        if (name.compare(k, n, kind) != 0) continue;
        for (size_t j = k + n; j < name.size(); ++j)
            if (!std::islower(static_cast<unsigned char>(name[j]))) return std::string();
        return kind;
    }
    return std::string();
}

// The kind of each of a function's generic sampler parameters, from the
// lookups it is given to. Empty when a parameter has none, or goes
// anywhere else (another function, an assignment) or to lookups of two kinds.
std::map<std::string, std::string> genericSamplerKinds(const std::string& text, const FunctionDecl& f,
                                                       const std::vector<Token>& tokens) {
    std::map<std::string, std::string> kinds;
    for (const Declarator& p : f.params)
        if (p.type == "sampler") kinds[p.name];
    if (kinds.empty()) return kinds;
    auto word = [&](size_t k) { return text.substr(tokens[k].begin, tokens[k].end - tokens[k].begin); };
    for (size_t k = 0; k < tokens.size(); ++k) {
        if (tokens[k].begin <= f.bodyOpen || tokens[k].begin >= f.bodyClose) continue;
        if (tokens[k].kind == Token::Directive) return {};
        if (tokens[k].kind != Token::Identifier) continue;
        auto it = kinds.find(word(k));
        if (it == kinds.end()) continue;
        const bool firstArgument = k >= 2 && word(k - 1) == "(" && k + 1 < tokens.size() &&
                                   (word(k + 1) == "," || word(k + 1) == ")");
        const std::string kind = firstArgument ? lookupKind(word(k - 2)) : std::string();
        if (kind.empty() || (!it->second.empty() && it->second != kind)) return {};
        it->second = kind;
    }
    for (const auto& entry : kinds)
        if (entry.second.empty()) return {};
    return kinds;
}

// Cg's generic sampler stands for a sampler of any kind, so a function that
// takes one may be given a sampler of the kind its lookups name: beside each
// such function (other than the entry) goes an overload that takes that
// kind's sampler, on the same line as its end.
std::string overloadGenericSamplers(const std::string& text, const std::string& entry, Signatures& functions) {
    size_t at = text.find("sampler");
    while (at != std::string::npos && ((at > 0 && isIdentChar(text[at - 1])) ||
                                       (at + 7 < text.size() && isIdentChar(text[at + 7]))))
        at = text.find("sampler", at + 7);
    if (at == std::string::npos) return text;  // no generic sampler in the text
    const std::vector<Token> tokens = tokenize(text);
    const Declarations decl = scanDeclarations(text, tokens);
    LineKeepingEdit edit(text);
    for (const FunctionDecl& f : decl.functions) {
        if (f.name == entry || !f.bodyOpen) continue;
        const std::map<std::string, std::string> kinds = genericSamplerKinds(text, f, tokens);
        if (kinds.empty()) continue;
        std::string copy;
        std::vector<std::string> types;
        size_t from = f.begin;
        for (const Declarator& p : f.params) {
            types.push_back(p.type);
            auto kind = kinds.find(p.name);
            if (kind == kinds.end()) continue;
            const size_t type = text.rfind("sampler", p.nameBegin);
            if (type == std::string::npos || type < p.begin) continue;
            copy += text.substr(from, type - from) + "sampler" + kind->second;
            from = type + 7;
            types.back() += kind->second;
        }
        copy += text.substr(from, f.bodyClose + 1 - from);
        edit.insert(f.bodyClose + 1, " " + copy);
        functions[f.name].push_back(types);
    }
    return edit.result();
}

// The units a TEXUNITn semantic may name, as in Cg's profiles.
const int kTextureUnits = 16;

int unitOf(const std::string& semantic) {
    const std::string c = canonicalSemantic(semantic);
    return c.rfind("TEXUNIT", 0) == 0 && c.size() > 7 ? std::atoi(c.c_str() + 7) : -1;
}

// The use of names in a text's tokens.
class Uses {
public:
    Uses(const std::string& text, const std::vector<Token>& tokens, const Declarations& decl)
        : text(text), tokens(tokens), decl(decl) {}

    std::string word(size_t k) const { return text.substr(tokens[k].begin, tokens[k].end - tokens[k].begin); }
    bool punct(size_t k, const char* p) const {
        return k < tokens.size() && tokens[k].kind == Token::Punctuation && word(k) == p;
    }
    bool ident(size_t k) const { return k < tokens.size() && tokens[k].kind == Token::Identifier; }
    // An assignment operator after token k.
    bool assigned(size_t k) const {
        if (k + 1 >= tokens.size() || tokens[k + 1].kind != Token::Punctuation) return false;
        const std::string op = word(k + 1);
        return op.back() == '=' && op != "==" && op != "!=" && op != "<=" && op != ">=";
    }
    // The tokens that name the global g after its declaration: not members
    // (after '.' or '->'), nor in a function whose parameter of that name hides it.
    std::vector<size_t> of(const Declarator& g) const {
        std::vector<size_t> out;
        for (size_t k = 0; k < tokens.size(); ++k) {
            if (tokens[k].begin < g.statementEnd || !ident(k) || word(k) != g.name) continue;
            if (k > 0 && (punct(k - 1, ".") || punct(k - 1, "->"))) continue;
            const FunctionDecl* f = function(tokens[k].begin, true);
            if (f && hides(*f, g.name)) continue;
            out.push_back(k);
        }
        return out;
    }
    // The function whose body (or, with parameters, its parameter list too) holds at.
    const FunctionDecl* function(size_t at, bool parameters = false) const {
        for (const FunctionDecl& f : decl.functions)
            if (f.bodyOpen && at > (parameters ? f.open : f.bodyOpen) && at < f.bodyClose) return &f;
        return nullptr;
    }
    static bool hides(const FunctionDecl& f, const std::string& name) {
        for (const Declarator& p : f.params)
            if (p.name == name) return true;
        return false;
    }
    // ` type name = cgx_u_name;` first in each function, other than skip, that holds one of the tokens.
    void copyInto(const std::vector<size_t>& at, const std::string& type, const std::string& name,
                  const FunctionDecl* skip, LineKeepingEdit& edit) const {
        std::set<const FunctionDecl*> done;
        for (size_t k : at) {
            const FunctionDecl* f = function(tokens[k].begin);
            if (f && f != skip && done.insert(f).second)
                edit.insert(f->bodyOpen + 1, " " + type + " " + name + " = " + kUniformPrefix + name + ";");
        }
    }
    bool allInFunctions(const std::vector<size_t>& at) const {
        for (size_t k : at)
            if (!function(tokens[k].begin)) return false;
        return true;
    }

private:
    const std::string& text;
    const std::vector<Token>& tokens;
    const Declarations& decl;
};

// A structure holding a sampler, in a member or a nested structure.
bool holdsSampler(const Declarations& decl, const std::string& type, int depth = 0) {
    const StructDecl* st = decl.findStruct(type);
    if (!st || depth > 16) return false;
    for (const Declarator& m : st->members)
        if (isOpaque(m.type) || holdsSampler(decl, m.type, depth + 1)) return true;
    return false;
}

// A uniform global structure holding a sampler: the front end loses the
// sampler of such a global's member passed to a function, not of a local
// copy's. Each function that reads the global reads a copy of its own.
void copyUniformStructures(const Declarations& decl, const Uses& uses, LineKeepingEdit& edit) {
    for (const Declarator& g : decl.globals) {
        if (has(g, "static") || has(g, "const") || !g.array.empty() || !holdsSampler(decl, g.type)) continue;
        const std::vector<size_t> at = uses.of(g);
        if (!uses.allInFunctions(at)) continue;
        edit.insert(g.nameBegin, kUniformPrefix);
        uses.copyInto(at, g.type, g.name, nullptr, edit);
    }
}

// A sampler global that the entry sets from one of its uniform parameters
// (`s = IN.texture;`): Cg binds samplers when it compiles, so what reads the
// global reads that parameter. The parameter's uniform is declared where the
// global is, ahead of the functions that read it (early holds its name), the
// reads name it (through a copy of their own, for a structure) and the
// assignment goes.
void aliasSetSamplers(const Declarations& decl, const Uses& uses, const std::string& entry,
                      const std::vector<Token>& tokens, LineKeepingEdit& edit, std::set<std::string>& early) {
    const FunctionDecl* f = nullptr;
    for (const FunctionDecl& d : decl.functions)
        if (d.name == entry && d.bodyOpen) f = &d;
    if (!f) return;
    for (const Declarator& g : decl.globals) {
        if (!isOpaque(g.type) || !g.array.empty() || has(g, "static")) continue;
        int writes = 0;
        const Declarator* param = nullptr;
        std::string target;
        size_t from = 0, to = 0;
        std::vector<size_t> reads;
        for (size_t k : uses.of(g)) {
            if (!uses.assigned(k)) {
                reads.push_back(k);
                continue;
            }
            ++writes;
            if (!uses.punct(k + 1, "=") || uses.function(tokens[k].begin) != f) continue;
            // NAME = PARAM(.MEMBER)* ;
            size_t e = k + 2;
            if (!uses.ident(e)) continue;
            std::string t = uses.word(e++);
            while (uses.punct(e, ".") && uses.ident(e + 1)) {
                t += "." + uses.word(e + 1);
                e += 2;
            }
            if (!uses.punct(e, ";")) continue;
            const std::string head = t.substr(0, t.find('.'));
            for (const Declarator& p : f->params)
                if (p.name == head && p.array.empty() && !has(p, "out") && !has(p, "inout") &&
                    (has(p, "uniform") || isOpaque(p.type) || mixedStructure(decl, p.type)))
                    param = &p;
            target = t;
            from = tokens[k].begin;
            to = tokens[e].end;
        }
        if (writes != 1 || !param || !uses.allInFunctions(reads)) continue;
        const bool structure = !isOpaque(param->type);
        const StructDecl* st = decl.findStruct(param->type);
        if (structure && !(st && st->end <= g.begin)) continue;
        bool hidden = false;
        for (size_t k : reads) hidden = hidden || Uses::hides(*uses.function(tokens[k].begin), param->name);
        if (hidden) continue;
        // Ahead of the statement that declares the global.
        size_t at = g.begin;
        for (const Declarator& o : decl.globals)
            if (o.statementEnd == g.statementEnd) {
                at = std::min(at, o.begin);
                for (size_t q : o.qualifierAt) at = std::min(at, q);
            }
        if (early.insert(param->name).second)
            edit.insert(at, "uniform " + param->type + " " + kUniformPrefix + param->name + "; ");
        for (size_t k : reads) {
            edit.blank(tokens[k].begin, tokens[k].end);
            edit.insert(tokens[k].begin, structure ? target : kUniformPrefix + target);
        }
        if (structure) uses.copyInto(reads, param->type, param->name, f, edit);
        edit.blank(from, to);
    }
}

}  // namespace

std::string rewriteInterface(const std::string& text, const std::string& entry, Stage stage, const std::string& profile,
                             Interface& out, bool copyGlobals) {
    const std::vector<Token> tokens = tokenize(text);
    const Declarations decl = scanDeclarations(text, tokens);
    LineKeepingEdit edit(text);
    chooseProfileFunctions(text, decl, profile, edit);
    leaveOutGeometryFunctions(text, decl, tokens, entry, profile, edit, out.errors);
    braceArrayInitialisers(text, tokens, edit);
    const Uses uses(text, tokens, decl);
    std::set<std::string> early;
    aliasSetSamplers(decl, uses, entry, tokens, edit, early);
    copyUniformStructures(decl, uses, edit);
    // TEXUNITn on a sampler, or on a sampler member of a uniform structure.
    auto noteUnit = [&](const Declarator& d, const std::string& name) {
        const int unit = unitOf(d.semantic);
        if (unit < 0) return;
        if (unit < kTextureUnits)
            out.units[name] = unit;
        else
            out.errors += "(" + std::to_string(lineOf(text, d.begin)) + ") : error: " + d.semantic + " of \"" + name +
                          "\" is past the " + std::to_string(kTextureUnits) + " texture units\n";
    };
    auto noteUnits = [&](const Declarator& d) {
        noteUnit(d, d.name);
        if (const StructDecl* st = decl.findStruct(d.type); st && d.array.empty())
            for (const Declarator& m : st->members) noteUnit(m, d.name + "." + m.name);
    };
    // A uniform bound to the GL's state ("state.matrix.mvp"): the program
    // reads that state, through a copy under the uniform's name.
    auto boundState = [&](const Declarator& d) -> std::string {
        if (!isStateBinding(d.semantic)) return {};
        const std::string state = glstateOfBinding(d.semantic);
        if (!state.empty() && d.array.empty()) return state;
        out.errors += "(" + std::to_string(lineOf(text, d.begin)) + ") : error: \"" + d.name + d.array +
                      "\" is bound to " + d.semantic +
                      (state.empty() ? ", which is no GL state the program can read\n"
                                     : ", which is one value, not an array\n");
        return {};
    };
    for (const Declarator& g : decl.globals) {
        if (const std::string state = has(g, "static") ? std::string() : boundState(g); !state.empty()) {
            // Alone in its statement, the declaration goes; beside others,
            // it stays an unread uniform under another name.
            size_t from = g.begin;
            int declarators = 0;
            for (const Declarator& o : decl.globals)
                if (o.statementEnd == g.statementEnd) {
                    ++declarators;
                    for (size_t q : o.qualifierAt) from = std::min(from, q);
                }
            if (declarators == 1) {
                edit.blank(from, g.statementEnd);
            } else {
                edit.blank(g.afterName, g.end);
                edit.insert(g.nameBegin, kUniformPrefix);
            }
            edit.insert(g.statementEnd, " static " + g.type + " " + g.name + " = " + state + ";");
            continue;
        }
        if (!has(g, "static")) noteUnits(g);
        // A uniform global the program writes: the uniform under another
        // name, the program's copy under its own.
        if (copyGlobals && !isOpaque(g.type) && g.type != "texture" && !has(g, "static") && !has(g, "const") &&
            !has(g, "extern") && !holdsSampler(decl, g.type)) {
            edit.insert(g.nameBegin, kUniformPrefix);
            edit.insert(g.statementEnd,
                        " static " + g.type + " " + g.name + g.array + " = " + kUniformPrefix + g.name + ";");
        }
    }

    for (const FunctionDecl& f : decl.functions) {
        std::vector<std::string> types;
        for (const Declarator& p : f.params) types.push_back(p.type);
        auto& known = out.functions[f.name];
        if (std::find(known.begin(), known.end(), types) == known.end()) known.push_back(types);
    }

    // Qualifiers the front end knows no such use of: uniform on a structure's
    // members, varying anywhere (a parameter of the entry is varying unless
    // uniform, one of another function holds what it is given), uniform on a
    // parameter of another function (Cg ignores it there; on a sampler the
    // front end crashes).
    auto dropQualifier = [&](const Declarator& d, const char* word) {
        for (size_t k = 0; k < d.qualifiers.size() && k < d.qualifierAt.size(); ++k)
            if (d.qualifiers[k] == word) edit.blank(d.qualifierAt[k], d.qualifierAt[k] + std::strlen(word));
    };
    for (const StructDecl& st : decl.structs)
        for (const Declarator& m : st.members) {
            dropQualifier(m, "uniform");
            dropQualifier(m, "varying");
        }
    for (const Declarator& g : decl.globals) dropQualifier(g, "varying");
    for (const FunctionDecl& f : decl.functions)
        for (const Declarator& p : f.params) {
            dropQualifier(p, "varying");
            if (f.name != entry) dropQualifier(p, "uniform");
        }

    bool defined = false;
    for (const FunctionDecl& f : decl.functions) {
        if (f.name != entry) continue;
        // Uniform parameters (samplers always are) leave the list; a structure
        // of mixed kinds leaves its uniform members behind (see below).
        std::vector<const Declarator*> uniforms, mixed, kept;
        for (const Declarator& p : f.params) {
            const bool output = has(p, "out") || has(p, "inout");
            if (has(p, "uniform") || isOpaque(p.type)) {
                uniforms.push_back(&p);
                continue;
            }
            if (!output && mixedStructure(decl, p.type)) {
                mixed.push_back(&p);
                bool varying = false;
                for (const Declarator& m : decl.findStruct(p.type)->members) varying = varying || !uniformMember(m);
                if (!varying) continue;  // nothing of it is a varying
            }
            kept.push_back(&p);
        }
        if (kept.size() != f.params.size()) {
            for (size_t comma : f.commas) edit.blank(comma, comma + 1);
            for (const Declarator& p : f.params)
                if (std::find(kept.begin(), kept.end(), &p) == kept.end()) edit.blank(p.begin, p.end);
            for (size_t k = 0; k + 1 < kept.size(); ++k) edit.insert(kept[k]->end, ",");
        }
        if (!f.bodyOpen || defined) continue;
        defined = true;

        // Varyings: what a vertex program takes and hands on, what a fragment program takes.
        std::string errors;
        std::map<const Declarator*, std::string> shared;
        VaryingBinder inputs(text, decl, edit, stage == Stage::Vertex, shared);
        VaryingBinder outputs(text, decl, edit, false, shared);
        std::string returnType = f.returnType;  // without a profile prefix
        if (isProfileName(firstWord(returnType, 0))) returnType.erase(0, returnType.find(' ') + 1);
        if (stage == Stage::Vertex && decl.findStruct(returnType)) outputs.add(nullptr, returnType, false);
        for (const Declarator* p : kept) {
            const bool output = has(*p, "out") || has(*p, "inout");
            if (output && stage == Stage::Fragment) continue;
            VaryingBinder& binder = output ? outputs : inputs;
            const bool own = std::find(mixed.begin(), mixed.end(), p) != mixed.end();
            binder.add(p, decl.findStruct(p->type) ? p->type : std::string(), own);
        }
        inputs.bind(errors);
        outputs.bind(errors);
        out.errors += errors;

        std::string globals;
        std::string copies;
        for (const Declarator* p : mixed) noteUnits(*p);
        for (const Declarator* p : uniforms) {
            if (const std::string state = boundState(*p); !state.empty()) {
                copies += " " + p->type + " " + p->name + " = " + state + ";";
                continue;
            }
            noteUnits(*p);
            if (!early.count(p->name)) globals += "uniform " + p->type + " " + kUniformPrefix + p->name + p->array + "; ";
            copies += " " + p->type + " " + p->name + p->array + " = " + kUniformPrefix + p->name + ";";
        }
        // A structure of mixed kinds: its varying members arrive in a structure
        // of their own, its uniform ones in a global of the whole structure.
        for (const Declarator* p : mixed) {
            const StructDecl* st = decl.findStruct(p->type);
            std::string members;
            std::string assigns;
            for (const Declarator& m : st->members) {
                if (uniformMember(m)) continue;
                const std::string sem = inputs.semanticOf(p, m);
                members += " " + m.type + " " + m.name + m.array + (sem.empty() ? "" : " : " + sem) + ";";
                assigns += " " + p->name + "." + m.name + " = cgx_in_" + p->name + "." + m.name + ";";
            }
            if (!early.count(p->name)) globals += "uniform " + p->type + " " + kUniformPrefix + p->name + p->array + "; ";
            copies += " " + p->type + " " + p->name + p->array + " = " + kUniformPrefix + p->name + ";" + assigns;
            if (members.empty()) continue;
            edit.blank(p->begin, p->end);
            globals += "struct cgx_v_" + p->name + " {" + members + " }; ";
            std::string qualifiers;
            for (const std::string& q : p->qualifiers) qualifiers += q + " ";
            edit.insert(p->begin, qualifiers + "cgx_v_" + p->name + " cgx_in_" + p->name);
        }
        if (!globals.empty()) edit.insert(f.begin, globals);
        if (!copies.empty()) edit.insert(f.bodyOpen + 1, copies);
    }
    return overloadGenericSamplers(edit.result(), entry, out.functions);
}

}  // namespace cgx
