#pragma once
// The top-level declarations of preprocessed Cg text that the rewrite works
// on: structures with their members and functions with their parameters,
// each with where it stands in the text. Bodies are skipped, not parsed.
#include <cstddef>
#include <string>
#include <vector>

namespace cgx {

struct Token {
    enum Kind { Identifier, Number, String, Punctuation, Directive };
    Kind kind = Punctuation;
    size_t begin = 0, end = 0;  // [begin, end) in the text
};

// The tokens of text; comments and spaces are left out, a directive is one
// token up to the end of its line.
std::vector<Token> tokenize(const std::string& text);

// One structure member or function parameter.
struct Declarator {
    std::vector<std::string> qualifiers;  // in, out, inout, uniform, const, static, ...
    std::vector<size_t> qualifierAt;      // where each stands
    std::string type;                     // the type as written, spaces made single
    std::string name;
    std::string array;          // "[4]" as written, or empty
    std::string semantic;       // as written, or empty
    size_t begin = 0, end = 0;  // the whole declarator, its default value included
    size_t nameBegin = 0;
    size_t afterName = 0;     // after the name and its array size: where a semantic goes
    size_t statementEnd = 0;  // variables: after the ';' that ends their declaration
};

struct StructDecl {
    std::string name;
    std::vector<Declarator> members;  // data members; member functions are left out
    size_t end = 0;                   // after its closing brace
};

struct FunctionDecl {
    std::string name;
    std::string returnType;
    std::string semantic;  // of the result
    std::vector<Declarator> params;
    size_t begin = 0;            // the first token of the declaration
    size_t open = 0;             // the '(' of the parameter list
    size_t close = 0;            // its ')'
    size_t bodyOpen = 0;         // the body's '{'; 0 for a prototype
    size_t bodyClose = 0;        // its '}'
    std::vector<size_t> commas;  // between the parameters
};

struct Declarations {
    std::vector<StructDecl> structs;
    std::vector<FunctionDecl> functions;  // in text order, prototypes included
    std::vector<Declarator> globals;      // variables declared at the top level
    const StructDecl* findStruct(const std::string& name) const;
};

// The structures, functions and variables of text's top level (and
// structures declared in other structures). Text that is not a declaration is passed over.
Declarations scanDeclarations(const std::string& text, const std::vector<Token>& tokens);

}  // namespace cgx
