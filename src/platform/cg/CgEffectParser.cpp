#include "platform/cg/CgEffectParser.h"

#include <cctype>
#include <cstdlib>
#include <regex>

namespace cgx {

namespace {

bool identStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool identChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

class Parser {
public:
    Parser(const std::string& text, EffectDesc& out, std::string& listing)
        : s(stripComments(text)), out(out), listing(listing) {
        out.source = s;
    }

    bool run();

private:
    int lineAt(size_t p) const {
        int line = 1;
        for (size_t k = 0; k < p && k < s.size(); ++k)
            if (s[k] == '\n') ++line;
        return line;
    }
    void error(size_t p, const std::string& message) {
        listing += "(" + std::to_string(lineAt(p)) + ") : error: " + message + "\n";
        failed = true;
    }
    void blank(size_t from, size_t to) {
        for (size_t k = from; k < to && k < out.source.size(); ++k)
            if (out.source[k] != '\n') out.source[k] = ' ';
    }
    void space() {
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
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
        while (!v.empty() && std::isspace(static_cast<unsigned char>(v.back()))) v.pop_back();
        return v;
    }
    bool stateBlock(std::vector<StateAssignment>& states, PassDesc* pass);
    bool technique(size_t start);
    void samplerState(size_t assignPos, const std::string& samplerName);
    void statementDefaults(size_t from, size_t to);

    std::string s;
    EffectDesc& out;
    std::string& listing;
    size_t i = 0;
    bool failed = false;
};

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
            a.index = std::atoi(s.c_str() + i);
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
            static const std::regex compile(R"(^compile\s+(\w+)\s+(\w+)\s*\(\s*\)$)");
            std::smatch m;
            ProgramAssignment& p = vertex ? pass->vertex : pass->fragment;
            if (a.value == "NULL" || a.value == "null") {
                p = ProgramAssignment{};
                continue;
            }
            if (!std::regex_match(a.value, m, compile)) {
                error(at, "expected \"compile <profile> <entry>()\" for " + a.name);
                return false;
            }
            p.present = true;
            p.profile = m[1];
            p.entry = m[2];
            p.line = a.line;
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
        std::string v = st.value;
        if (st.name == "Texture" || st.name == "texture") {
            std::smatch m;
            static const std::regex ref(R"(^<\s*(\w+)\s*>$|^\(?\s*(\w+)\s*\)?$)");
            if (std::regex_match(v, m, ref)) d.texture = m[1].matched ? m[1] : m[2];
        } else {
            d.states.push_back(st);
        }
    }
    blank(assignPos, i);
    out.samplers.push_back(d);
}

void Parser::statementDefaults(size_t from, size_t to) {
    std::string st = out.source.substr(from, to - from);
    size_t eq = st.find('=');
    if (eq == std::string::npos) return;
    std::string left = st.substr(0, eq);
    std::string right = st.substr(eq + 1);
    if (left.find('(') != std::string::npos) return;
    static const std::regex skip(R"(\b(static|const|typedef|struct|extern)\b)");
    if (std::regex_search(left, skip)) return;
    size_t colon = left.find(':');
    if (colon != std::string::npos) left = left.substr(0, colon);
    size_t bracket = left.find('[');
    if (bracket != std::string::npos) left = left.substr(0, bracket);
    static const std::regex lastIdent(R"((\w+)\s*$)");
    std::smatch m;
    if (!std::regex_search(left, m, lastIdent)) return;
    DefaultValue d;
    d.name = m[1];
    static const std::regex token(R"([A-Za-z_]\w*|[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?)");
    for (auto it = std::sregex_iterator(right.begin(), right.end(), token); it != std::sregex_iterator(); ++it) {
        std::string w = it->str();
        if (w == "true") d.values.push_back(1.0f);
        else if (w == "false") d.values.push_back(0.0f);
        else if (!identStart(w[0])) d.values.push_back(std::strtof(w.c_str(), nullptr));
    }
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
            while (i < s.size() && s[i] != '\n') ++i;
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
        if (c == '{' && !sawAssign) {
            // function or structure body
            int depth = 0;
            for (; i < s.size(); ++i) {
                if (s[i] == '{') ++depth;
                if (s[i] == '}' && --depth == 0) break;
            }
            ++i;
            statement = i;
            lastIdent.clear();
            sawAssign = sawParen = false;
            continue;
        }
        if (c == '{' && sawAssign) {
            int depth = 0;
            for (; i < s.size(); ++i) {
                if (s[i] == '{') ++depth;
                if (s[i] == '}' && --depth == 0) break;
            }
            ++i;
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

}  // namespace cgx
