#include "platform/cg/CgEffectParser.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace cgx {

namespace {

bool identStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool identChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

std::string trimmed(const std::string& text) {
    size_t a = 0;
    size_t b = text.size();
    while (a < b && isSpace(text[a])) ++a;
    while (b > a && isSpace(text[b - 1])) --b;
    return text.substr(a, b - a);
}

// The identifier that ends text (spaces after it allowed); empty when none.
std::string lastIdentifier(const std::string& text) {
    size_t end = text.size();
    while (end > 0 && isSpace(text[end - 1])) --end;
    size_t start = end;
    while (start > 0 && identChar(text[start - 1])) --start;
    if (start == end || !identStart(text[start])) return std::string();
    return text.substr(start, end - start);
}

bool hasWord(const std::string& text, const char* word) {
    const size_t n = std::strlen(word);
    for (size_t p = text.find(word); p != std::string::npos; p = text.find(word, p + 1)) {
        bool before = p > 0 && identChar(text[p - 1]);
        bool after = p + n < text.size() && identChar(text[p + n]);
        if (!before && !after) return true;
    }
    return false;
}

// "<name>", "(name)" or "name"; empty when the text is none of these.
std::string referencedName(const std::string& value) {
    std::string v = trimmed(value);
    if (v.size() >= 2 && ((v.front() == '<' && v.back() == '>') || (v.front() == '(' && v.back() == ')')))
        v = trimmed(v.substr(1, v.size() - 2));
    if (v.empty() || !identStart(v[0])) return std::string();
    for (char c : v)
        if (!identChar(c)) return std::string();
    return v;
}

// The numbers of an initialiser, true and false as 1 and 0; other words
// (type names, constructors) are skipped.
std::vector<float> initialiserValues(const std::string& text) {
    std::vector<float> values;
    size_t k = 0;
    while (k < text.size()) {
        char c = text[k];
        if (identStart(c)) {
            size_t start = k;
            while (k < text.size() && identChar(text[k])) ++k;
            size_t n = k - start;
            if (n == 4 && text.compare(start, n, "true") == 0) values.push_back(1.0f);
            else if (n == 5 && text.compare(start, n, "false") == 0) values.push_back(0.0f);
            continue;
        }
        bool sign = (c == '-' || c == '+') && k + 1 < text.size() &&
                    (isDigit(text[k + 1]) || (text[k + 1] == '.' && k + 2 < text.size() && isDigit(text[k + 2])));
        if (isDigit(c) || sign || (c == '.' && k + 1 < text.size() && isDigit(text[k + 1]))) {
            char* end = nullptr;
            float v = std::strtof(text.c_str() + k, &end);
            size_t used = static_cast<size_t>(end - (text.c_str() + k));
            values.push_back(v);
            k += used > 0 ? used : 1;
            while (k < text.size() && identChar(text[k])) ++k;  // suffixes: 1.0f, 2h
            continue;
        }
        ++k;
    }
    return values;
}

// Splits "a, f(b, c), {d, e}" at the commas outside brackets.
std::vector<std::string> splitArguments(const std::string& text) {
    std::vector<std::string> out;
    if (trimmed(text).empty()) return out;
    int depth = 0;
    size_t start = 0;
    for (size_t k = 0; k < text.size(); ++k) {
        char c = text[k];
        if (c == '(' || c == '{' || c == '[') ++depth;
        else if (c == ')' || c == '}' || c == ']') --depth;
        else if (c == ',' && depth == 0) {
            out.push_back(trimmed(text.substr(start, k - start)));
            start = k + 1;
        }
    }
    out.push_back(trimmed(text.substr(start)));
    return out;
}

class Parser {
public:
    Parser(const std::string& text, EffectDesc& out, std::string& listing)
        : s(stripComments(text)), out(out), listing(listing) {
        out.source = s;
    }

    bool run();

private:
    // Lines are counted from a cursor that follows the scan, so finding the
    // line of a position costs the distance from the previous one.
    int physicalLine(size_t p) {
        p = std::min(p, s.size());
        if (p >= cursorPos) {
            cursorLine += static_cast<int>(std::count(s.begin() + static_cast<long>(cursorPos),
                                                      s.begin() + static_cast<long>(p), '\n'));
        } else {
            cursorLine -= static_cast<int>(std::count(s.begin() + static_cast<long>(p),
                                                      s.begin() + static_cast<long>(cursorPos), '\n'));
        }
        cursorPos = p;
        return cursorLine;
    }
    // The author's line: physical lines, renumbered by "#line" directives.
    int lineAt(size_t p) {
        int physical = physicalLine(p);
        auto it = std::upper_bound(lineMarks.begin(), lineMarks.end(), physical,
                                   [](int line, const LineMark& m) { return line < m.physical; });
        if (it == lineMarks.begin()) return physical;
        --it;
        return it->logical + (physical - it->physical);
    }
    void error(size_t p, const std::string& message) {
        listing += "(" + std::to_string(lineAt(p)) + ") : error: " + message + "\n";
        failed = true;
    }
    void blank(size_t from, size_t to) {
        for (size_t k = from; k < to && k < out.source.size(); ++k)
            if (out.source[k] != '\n') out.source[k] = ' ';
    }
    // A preprocessor line starting at i: skipped; "#line N" renumbers the next line.
    void directive() {
        size_t start = i;
        while (i < s.size() && s[i] != '\n') ++i;
        size_t k = start + 1;
        while (k < i && (s[k] == ' ' || s[k] == '\t')) ++k;
        if (s.compare(k, 4, "line") != 0 || k + 4 >= i || !isSpace(s[k + 4])) return;
        k += 4;
        while (k < i && (s[k] == ' ' || s[k] == '\t')) ++k;
        if (k >= i || !isDigit(s[k])) return;
        long n = std::strtol(s.c_str() + k, nullptr, 10);
        if (n < 0 || n > 1000000000) return;
        int next = physicalLine(start) + 1;
        if (lineMarks.empty() || lineMarks.back().physical < next) lineMarks.push_back({next, static_cast<int>(n)});
    }
    void space() {
        while (i < s.size()) {
            if (s[i] == '#') {
                directive();
            } else if (isSpace(s[i])) {
                ++i;
            } else {
                break;
            }
        }
    }
    std::string ident() {
        space();
        size_t start = i;
        if (i < s.size() && identStart(s[i]))
            while (i < s.size() && identChar(s[i])) ++i;
        return s.substr(start, i - start);
    }
    bool expect(char c) {
        space();
        if (i < s.size() && s[i] == c) {
            ++i;
            return true;
        }
        error(i, std::string("'") + c + "' expected");
        return false;
    }
    bool peek(char c) {
        space();
        return i < s.size() && s[i] == c;
    }
    // Skips "<...>" when it comes next.
    void annotation() {
        if (!peek('<')) return;
        size_t start = i;
        while (i < s.size() && s[i] != '>') {
            if (s[i] == '"') {
                ++i;
                while (i < s.size() && s[i] != '"') ++i;
            }
            ++i;
        }
        if (i >= s.size()) {
            error(start, "unterminated annotation");
            return;
        }
        ++i;
        blank(start, i);
    }
    // Text up to the ';' that ends a state assignment (parentheses balanced).
    std::string valueText() {
        space();
        size_t start = i;
        int depth = 0;
        while (i < s.size()) {
            char c = s[i];
            if (c == '(' || c == '{') ++depth;
            if (c == ')' || c == '}') {
                if (depth == 0) break;
                --depth;
            }
            if (c == ';' && depth == 0) break;
            ++i;
        }
        std::string v = s.substr(start, i - start);
        while (!v.empty() && isSpace(v.back())) v.pop_back();
        return v;
    }
    bool programAssignment(const StateAssignment& a, ProgramAssignment& p, size_t at);
    bool stateBlock(std::vector<StateAssignment>& states, PassDesc* pass);
    bool technique(size_t start);
    void samplerState(size_t assignPos, const std::string& samplerName);
    void statementDefaults(size_t from, size_t to);

    struct LineMark {
        int physical;  // first line the mark renumbers
        int logical;   // its number
    };

    std::string s;
    EffectDesc& out;
    std::string& listing;
    size_t i = 0;
    bool failed = false;
    size_t cursorPos = 0;
    int cursorLine = 1;
    std::vector<LineMark> lineMarks;
};

// "compile <profile> <entry>(<arguments>)"
bool Parser::programAssignment(const StateAssignment& a, ProgramAssignment& p, size_t at) {
    const std::string& v = a.value;
    size_t k = 0;
    auto skip = [&] {
        while (k < v.size() && isSpace(v[k])) ++k;
    };
    auto word = [&] {
        skip();
        size_t start = k;
        if (k < v.size() && identStart(v[k]))
            while (k < v.size() && identChar(v[k])) ++k;
        return v.substr(start, k - start);
    };
    bool ok = word() == "compile";
    std::string profile = ok ? word() : std::string();
    std::string entry = ok ? word() : std::string();
    skip();
    ok = ok && !profile.empty() && !entry.empty() && k < v.size() && v[k] == '(' && v.back() == ')';
    if (!ok) {
        error(at, "expected \"compile <profile> <entry>()\" for " + a.name);
        return false;
    }
    p.present = true;
    p.profile = profile;
    p.entry = entry;
    p.args = splitArguments(v.substr(k + 1, v.size() - k - 2));
    p.line = a.line;
    return true;
}

bool Parser::stateBlock(std::vector<StateAssignment>& states, PassDesc* pass) {
    if (!expect('{')) return false;
    while (true) {
        space();
        if (i >= s.size()) {
            error(i, "unexpected end of file in state block");
            return false;
        }
        if (s[i] == '}') {
            ++i;
            return true;
        }
        size_t at = i;
        StateAssignment a;
        a.name = ident();
        a.line = lineAt(at);
        if (a.name.empty()) {
            error(at, "state name expected");
            return false;
        }
        if (peek('[')) {
            ++i;
            space();
            long n = std::strtol(s.c_str() + i, nullptr, 10);
            a.index = static_cast<int>(std::max(-1000000L, std::min(n, 1000000L)));
            while (i < s.size() && s[i] != ']') ++i;
            ++i;
        }
        if (!expect('=')) return false;
        a.value = valueText();
        if (!expect(';')) return false;
        std::string lower;
        for (char c : a.name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        bool vertex = lower == "vertexprogram" || lower == "vertexshader";
        bool fragment = lower == "fragmentprogram" || lower == "pixelshader" || lower == "fragmentshader";
        if (pass && (vertex || fragment)) {
            ProgramAssignment& p = vertex ? pass->vertex : pass->fragment;
            if (a.value == "NULL" || a.value == "null") {
                p = ProgramAssignment{};
                continue;
            }
            if (!programAssignment(a, p, at)) return false;
            continue;
        }
        states.push_back(a);
    }
}

bool Parser::technique(size_t start) {
    TechniqueDesc t;
    space();
    if (i < s.size() && identStart(s[i])) t.name = ident();
    annotation();
    if (!expect('{')) return false;
    while (true) {
        space();
        if (i >= s.size()) {
            error(start, "unterminated technique");
            return false;
        }
        if (s[i] == '}') {
            ++i;
            break;
        }
        size_t at = i;
        std::string word = ident();
        if (word != "pass") {
            error(at, "\"pass\" expected in technique");
            return false;
        }
        PassDesc p;
        space();
        if (i < s.size() && identStart(s[i])) p.name = ident();
        annotation();
        if (!stateBlock(p.states, &p)) return false;
        t.passes.push_back(p);
    }
    blank(start, i);
    out.techniques.push_back(t);
    return true;
}

void Parser::samplerState(size_t assignPos, const std::string& samplerName) {
    SamplerDesc d;
    d.name = samplerName;
    std::vector<StateAssignment> states;
    if (!stateBlock(states, nullptr)) return;
    for (auto& st : states) {
        if (st.name == "Texture" || st.name == "texture") d.texture = referencedName(st.value);
        else d.states.push_back(st);
    }
    blank(assignPos, i);
    out.samplers.push_back(d);
}

void Parser::statementDefaults(size_t from, size_t to) {
    std::string st = out.source.substr(from, to - from);
    size_t eq = st.find('=');
    if (eq == std::string::npos) return;
    std::string left = st.substr(0, eq);
    if (left.find('(') != std::string::npos) return;
    for (const char* w : {"static", "const", "typedef", "struct", "extern"})
        if (hasWord(left, w)) return;
    size_t colon = left.find(':');
    if (colon != std::string::npos) left.resize(colon);
    size_t bracket = left.find('[');
    if (bracket != std::string::npos) left.resize(bracket);
    DefaultValue d;
    d.name = lastIdentifier(left);
    if (d.name.empty()) return;
    d.values = initialiserValues(st.substr(eq + 1));
    if (!d.values.empty()) out.defaults.push_back(d);
}

bool Parser::run() {
    size_t statement = 0;
    std::string lastIdent;
    bool sawAssign = false;
    bool sawParen = false;
    while (i < s.size() && !failed) {
        char c = s[i];
        if (c == '"') {
            ++i;
            while (i < s.size() && s[i] != '"' && s[i] != '\n') ++i;
            ++i;
            continue;
        }
        if (c == '#') {  // preprocessor line
            directive();
            statement = i;
            continue;
        }
        if (identStart(c)) {
            size_t at = i;
            std::string w = ident();
            bool first = s.find_first_not_of(" \t\r\n", statement) == at;
            if (w == "technique" && first) {
                if (!technique(at)) return false;
                statement = i;
                continue;
            }
            if ((w == "texture" || w == "Texture") && first) {
                std::string name = ident();
                if (!name.empty()) out.textures.push_back(name);
                while (i < s.size() && s[i] != ';') {
                    if (s[i] == '<') {
                        annotation();
                        continue;
                    }
                    if (s[i] == '"') {
                        ++i;
                        while (i < s.size() && s[i] != '"') ++i;
                    }
                    ++i;
                }
                if (i < s.size()) ++i;
                blank(at, i);
                statement = i;
                continue;
            }
            if (w == "sampler_state" && sawAssign) {
                size_t eq = out.source.rfind('=', at);
                samplerState(eq, lastIdent);
                continue;
            }
            if (!sawAssign && !sawParen) lastIdent = w;
            continue;
        }
        if (c == '<' && !sawAssign && !sawParen && !lastIdent.empty()) {
            annotation();
            continue;
        }
        if (c == ':' && !sawAssign && !sawParen) {
            // semantic of a global: keep it, but it is not the name
            ++i;
            ident();
            continue;
        }
        if (c == '=') sawAssign = true;
        if (c == '(') sawParen = true;
        if (c == '{') {
            // function or structure body, or an initialiser list
            int depth = 0;
            for (; i < s.size(); ++i) {
                if (s[i] == '{') ++depth;
                if (s[i] == '}' && --depth == 0) break;
            }
            ++i;
            if (!sawAssign) {
                statement = i;
                lastIdent.clear();
                sawParen = false;
            }
            continue;
        }
        if (c == ';') {
            statementDefaults(statement, i);
            ++i;
            statement = i;
            lastIdent.clear();
            sawAssign = sawParen = false;
            continue;
        }
        ++i;
    }
    return !failed;
}

}  // namespace

bool parseEffect(const std::string& text, EffectDesc& out, std::string& listing) {
    Parser p(text, out, listing);
    return p.run();
}

std::vector<DefaultValue> entryUniformParameters(const std::string& text, const std::string& entry) {
    const std::string s = stripComments(text);
    std::vector<DefaultValue> out;
    int depth = 0;
    size_t k = 0;
    while (k < s.size()) {
        char c = s[k];
        if (c == '"') {
            for (++k; k < s.size() && s[k] != '"' && s[k] != '\n'; ++k) {}
            ++k;
            continue;
        }
        if (c == '{') ++depth;
        if (c == '}') --depth;
        if (!identStart(c)) {
            ++k;
            continue;
        }
        size_t start = k;
        while (k < s.size() && identChar(s[k])) ++k;
        if (depth != 0 || s.compare(start, k - start, entry) != 0 || k - start != entry.size()) continue;
        size_t open = k;
        while (open < s.size() && isSpace(s[open])) ++open;
        if (open >= s.size() || s[open] != '(') continue;
        // The parameter list, then an optional semantic and the body.
        int parens = 0;
        size_t close = open;
        for (; close < s.size(); ++close) {
            if (s[close] == '(') ++parens;
            if (s[close] == ')' && --parens == 0) break;
        }
        if (close >= s.size()) return out;
        size_t body = close + 1;
        while (body < s.size() && s[body] != '{' && s[body] != ';' && s[body] != '(') ++body;
        if (body >= s.size() || s[body] != '{') {
            k = close + 1;
            continue;
        }
        for (const std::string& param : splitArguments(s.substr(open + 1, close - open - 1))) {
            if (!hasWord(param, "uniform")) continue;
            size_t eq = param.find('=');
            std::string left = param.substr(0, eq);
            left = left.substr(0, left.find(':'));
            left = left.substr(0, left.find('['));
            DefaultValue d;
            d.name = lastIdentifier(left);
            if (eq != std::string::npos) d.values = initialiserValues(param.substr(eq + 1));
            if (!d.name.empty()) out.push_back(d);
        }
        return out;
    }
    return out;
}

}  // namespace cgx
