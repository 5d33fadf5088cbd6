#include "platform/cg/CgDeclarations.h"
#include "platform/cg/CgText.h"

#include <cctype>
#include <cstring>
#include <set>

namespace cgx {

std::vector<Token> tokenize(const std::string& s) {
    static const char* const pairs[] = {"<<=", ">>=", "==", "!=", "<=", ">=", "&&", "||", "++", "--", "+=",
                                        "-=",  "*=",  "/=", "%=", "&=", "|=", "^=", "<<", ">>", "->", "::"};
    std::vector<Token> out;
    size_t i = 0;
    bool lineStart = true;
    while (i < s.size()) {
        const char c = s[i];
        if (c == '\n') {
            lineStart = true;
            ++i;
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        if (s.compare(i, 2, "//") == 0) {
            while (i < s.size() && s[i] != '\n') ++i;
            continue;
        }
        if (s.compare(i, 2, "/*") == 0) {
            size_t end = s.find("*/", i + 2);
            i = end == std::string::npos ? s.size() : end + 2;
            continue;
        }
        Token t;
        t.begin = i;
        if (c == '#' && lineStart) {
            t.kind = Token::Directive;
            while (i < s.size() && s[i] != '\n') ++i;
        } else if (isIdentStart(c)) {
            t.kind = Token::Identifier;
            while (i < s.size() && isIdentChar(s[i])) ++i;
        } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                   (c == '.' && i + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
            t.kind = Token::Number;
            ++i;
            while (i < s.size() && (isIdentChar(s[i]) || s[i] == '.' ||
                                    ((s[i] == '+' || s[i] == '-') && (s[i - 1] == 'e' || s[i - 1] == 'E'))))
                ++i;
        } else if (c == '"') {
            t.kind = Token::String;
            ++i;
            while (i < s.size() && s[i] != '"' && s[i] != '\n') i += s[i] == '\\' ? 2 : 1;
            if (i < s.size() && s[i] == '"') ++i;
            i = std::min(i, s.size());
        } else {
            t.kind = Token::Punctuation;
            size_t n = 1;
            for (const char* p : pairs)
                if (s.compare(i, std::strlen(p), p) == 0) {
                    n = std::strlen(p);
                    break;
                }
            i += n;
        }
        t.end = i;
        lineStart = false;
        out.push_back(t);
    }
    return out;
}

const StructDecl* Declarations::findStruct(const std::string& name) const {
    for (const StructDecl& s : structs)
        if (s.name == name) return &s;
    return nullptr;
}

namespace {

const std::set<std::string>& qualifierWords() {
    static const std::set<std::string> words = {
        "in",      "out",      "inout",           "uniform",       "const",  "static",    "extern",
        "varying", "volatile", "shared",          "inline",        "packed", "row_major", "column_major",
        "linear",  "centroid", "nointerpolation", "noperspective", "sample", "precise",   "groupshared"};
    return words;
}

class Scanner {
public:
    Scanner(const std::string& text, const std::vector<Token>& tokens) : s(text), t(tokens) {}

    Declarations run() {
        size_t i = 0;
        while (i < t.size()) i = statement(i);
        return std::move(out);
    }

private:
    std::string text(size_t k) const { return s.substr(t[k].begin, t[k].end - t[k].begin); }
    bool is(size_t k, const char* p) const {
        return k < t.size() && t[k].end - t[k].begin == std::strlen(p) &&
               s.compare(t[k].begin, t[k].end - t[k].begin, p) == 0;
    }
    bool ident(size_t k) const { return k < t.size() && t[k].kind == Token::Identifier; }

    // The token after the bracket that closes the one at k ('(', '[' or '{').
    size_t skipGroup(size_t k) const {
        int depth = 0;
        for (; k < t.size(); ++k) {
            if (t[k].kind != Token::Punctuation) continue;
            const char c = s[t[k].begin];
            if (t[k].end - t[k].begin != 1) continue;
            if (c == '(' || c == '[' || c == '{') ++depth;
            if ((c == ')' || c == ']' || c == '}') && --depth == 0) return k + 1;
        }
        return t.size();
    }
    bool opens(size_t k) const { return is(k, "(") || is(k, "[") || is(k, "{"); }

    // Splits [a, b) at depth-0 tokens equal to sep; returns the parts.
    std::vector<std::pair<size_t, size_t>> split(size_t a, size_t b, const char* sep,
                                                 std::vector<size_t>* seps = nullptr) const {
        std::vector<std::pair<size_t, size_t>> parts;
        size_t start = a;
        for (size_t k = a; k < b;) {
            if (opens(k)) {
                k = skipGroup(k);
                continue;
            }
            if (is(k, sep)) {
                parts.push_back({start, k});
                if (seps) seps->push_back(t[k].begin);
                start = k + 1;
            }
            ++k;
        }
        parts.push_back({start, b});
        return parts;
    }

    // One declarator in [a, b): its type from the tokens before the name
    // when withType (else type stays as given).
    bool declarator(size_t a, size_t b, bool withType, Declarator& d) const {
        if (a >= b) return false;
        // Default value and semantic.
        size_t declEnd = b;
        for (size_t k = a; k < b;) {
            if (opens(k)) {
                k = skipGroup(k);
                continue;
            }
            if (is(k, "=") || is(k, ":")) {
                declEnd = k;
                break;
            }
            ++k;
        }
        if (declEnd < b && is(declEnd, ":")) {
            size_t semEnd = b;
            for (size_t k = declEnd + 1; k < b;) {
                if (opens(k)) {
                    k = skipGroup(k);
                    continue;
                }
                if (is(k, "=")) {
                    semEnd = k;
                    break;
                }
                ++k;
            }
            for (size_t k = declEnd + 1; k < semEnd; ++k) d.semantic += text(k);
        }
        // Array sizes after the name.
        size_t nameAt = declEnd;
        while (nameAt > a && is(nameAt - 1, "]")) {
            size_t k = nameAt - 1;
            int depth = 0;
            for (; k > a; --k) {
                if (is(k, "]")) ++depth;
                if (is(k, "[") && --depth == 0) break;
            }
            if (!is(k, "[")) return false;
            nameAt = k;
        }
        if (nameAt <= a || !ident(nameAt - 1)) return false;
        --nameAt;
        d.name = text(nameAt);
        d.nameBegin = t[nameAt].begin;
        if (nameAt + 1 < declEnd) d.array = s.substr(t[nameAt + 1].begin, t[declEnd - 1].end - t[nameAt + 1].begin);
        d.afterName = t[declEnd - 1].end;
        d.begin = t[a].begin;
        d.end = t[b - 1].end;
        if (withType) {
            size_t k = a;
            for (; k < nameAt; ++k) {
                if (ident(k) && qualifierWords().count(text(k))) {
                    d.qualifiers.push_back(text(k));
                    d.qualifierAt.push_back(t[k].begin);
                    continue;
                }
                if (ident(k) && text(k) == "struct") continue;
                if (!d.type.empty() && isIdentChar(d.type.back()) && ident(k)) d.type += ' ';
                d.type += text(k);
            }
        }
        return true;
    }

    // "struct Name { ... }" at k; returns the token after the closing brace
    // (the declarators that follow are the caller's), or k when it is a use.
    size_t structure(size_t k, std::string& name, int depth = 0) {
        size_t i = k + 1;
        if (ident(i)) name = text(i++);
        if (!is(i, "{")) return k;
        const size_t close = skipGroup(i) - 1;
        StructDecl sd;
        sd.name = name;
        size_t m = i + 1;
        while (m < close) {
            if (is(m, ";") || t[m].kind == Token::Directive) {
                ++m;
                continue;
            }
            size_t start = m;
            std::string nestedType;
            if (is(m, "struct") && depth < 16) {
                size_t after = structure(m, nestedType, depth + 1);
                if (after != m) m = after;
            }
            // To the end of the member (';' at depth 0) or of a member function's body.
            bool function = false;
            size_t end = m;
            for (; end < close;) {
                if (is(end, "(") && end > start && ident(end - 1)) function = true;
                if (is(end, "{") && function) {
                    end = skipGroup(end);
                    break;
                }
                if (opens(end)) {
                    end = skipGroup(end);
                    continue;
                }
                if (is(end, ";")) break;
                ++end;
            }
            if (!function) {
                size_t declStart = nestedType.empty() ? start : m;
                auto parts = split(declStart, std::min(end, close), ",");
                Declarator first;
                if (!nestedType.empty()) first.type = nestedType;
                if (declarator(parts[0].first, parts[0].second, nestedType.empty(), first)) {
                    sd.members.push_back(first);
                    for (size_t p = 1; p < parts.size(); ++p) {
                        Declarator d;
                        d.type = first.type;
                        d.qualifiers = first.qualifiers;
                        if (declarator(parts[p].first, parts[p].second, false, d)) sd.members.push_back(d);
                    }
                }
            }
            m = end + (end < close && is(end, ";") ? 1 : 0);
        }
        sd.end = close < t.size() ? t[close].end : s.size();
        out.structs.push_back(sd);
        return close + 1;
    }

    // One top-level statement from i; returns where the next one starts.
    size_t statement(size_t i) {
        if (t[i].kind == Token::Directive || is(i, ";")) return i + 1;
        const size_t start = i;
        if (is(i, "typedef")) ++i;
        std::string structName;
        if (is(i, "struct")) {
            size_t after = structure(i, structName);
            if (after != i)
                i = after;
            else
                structName.clear();
        }
        bool assigned = false;
        for (size_t k = i; k < t.size();) {
            if (is(k, ";")) {
                if (!is(start, "typedef")) variables(i, k, structName);
                return k + 1;
            }
            if (is(k, "=")) assigned = true;
            if (!assigned && is(k, "(") && k > start && ident(k - 1) && !qualifierWords().count(text(k - 1)))
                return function(start, k);
            if (opens(k)) {
                const bool block = is(k, "{");
                k = skipGroup(k);
                if (block && !assigned) return k;  // a block of something else
                continue;
            }
            ++k;
        }
        return t.size();
    }

    // The variables of a declaration [a, b) (typed as typeName when the
    // statement defined that structure).
    void variables(size_t a, size_t b, const std::string& typeName) {
        if (a >= b) return;
        auto parts = split(a, b, ",");
        Declarator first;
        first.type = typeName;
        first.statementEnd = t[b].end;
        if (!declarator(parts[0].first, parts[0].second, typeName.empty(), first) || first.type.empty()) return;
        out.globals.push_back(first);
        for (size_t p = 1; p < parts.size(); ++p) {
            Declarator d;
            d.type = first.type;
            d.qualifiers = first.qualifiers;
            d.statementEnd = first.statementEnd;
            if (declarator(parts[p].first, parts[p].second, false, d)) out.globals.push_back(d);
        }
    }

    // A function whose parameter list opens at `open`.
    size_t function(size_t start, size_t open) {
        FunctionDecl f;
        f.name = text(open - 1);
        f.begin = t[start].begin;
        f.open = t[open].begin;
        const size_t closeTok = skipGroup(open) - 1;
        if (closeTok >= t.size() || !is(closeTok, ")")) return t.size();
        f.close = t[closeTok].begin;
        for (size_t k = start; k + 1 < open; ++k) {
            if (ident(k) && (qualifierWords().count(text(k)) || text(k) == "struct")) continue;
            if (!f.returnType.empty()) f.returnType += ' ';
            f.returnType += text(k);
        }
        auto parts = split(open + 1, closeTok, ",", &f.commas);
        for (const auto& p : parts) {
            Declarator d;
            if (declarator(p.first, p.second, true, d) && !d.type.empty()) f.params.push_back(d);
        }
        size_t k = closeTok + 1;
        if (is(k, ":")) {
            ++k;
            while (k < t.size() && !is(k, "{") && !is(k, ";")) f.semantic += text(k++);
        }
        if (is(k, "{")) {
            f.bodyOpen = t[k].begin;
            const size_t after = skipGroup(k);
            f.bodyClose = after > 0 && after <= t.size() ? t[after - 1].begin : s.size();
            out.functions.push_back(f);
            return after;
        }
        out.functions.push_back(f);
        while (k < t.size() && !is(k, ";")) k = opens(k) ? skipGroup(k) : k + 1;
        return k + 1;
    }

    const std::string& s;
    const std::vector<Token>& t;
    Declarations out;
};

}  // namespace

Declarations scanDeclarations(const std::string& text, const std::vector<Token>& tokens) {
    return Scanner(text, tokens).run();
}

}  // namespace cgx
