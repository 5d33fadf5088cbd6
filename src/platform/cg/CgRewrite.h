#pragma once
// Cg source rewritten for glslang's HLSL front end: Cg words become their HLSL
// kin, names GLSL or HLSL reserve are renamed (glslIdentifier), glstate reads
// become uniforms that the GLSL stage fills from the fixed-function state, and
// the indices of glstate.light[...] are bounded over the ranges of the loops
// around them.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/cg/CgCompiler.h"
#include "platform/cg/CgLibrary.h"

namespace cgx {

// The names of the uniforms that stand for glstate values start with this.
const char* const kStatePrefix = "cgx_gs_";

// One glstate value the program reads: the HLSL declaration and how the
// GLSL stage fills it from the fixed-function state.
struct StateValue {
    bool matrix = false;
    bool array = false;     // indexed by light number
    std::string glslInit;   // expression; "%i" stands for the light index
};

// The value a glstate key stands for ("matrix_mvp", "light_diffuse", ...);
// false for a key without one.
bool stateValueFor(const std::string& key, StateValue& out);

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

// One text's rewrite: its result, what it reads, and where it is (the
// author's line, the loops around it) as it goes.
struct Translation {
    std::string hlsl;
    std::set<std::string> stateKeys;
    std::set<std::string> library;       // the Cg names of the library (CgLibrary.h) the text uses
    Arities arities;                     // how many arguments its calls of them pass
    Signatures userFunctions;            // the program's own functions
    std::map<std::string, int> units;    // samplers bound to texture units
    std::string errors;                  // "(line) : error: ..." lines
    int line = 1;
    std::vector<Loop> loops;
};

// Rewrites preprocessed text into t.hlsl for the entry and profile
// (CgInterface.h); the
// glstate values and library functions it reads are noted in t, reaches past
// the GL's lights and what the profile cannot express in t.errors.
void translate(const std::string& text, const std::string& entry, Stage stage, const std::string& profile,
               Translation& t, bool copyGlobals = false);

// Whether a semantic binds GL state as ARB programs name it ("state.",
// in capitals or not).
bool isStateBinding(const std::string& semantic);

// The glstate value an ARB state binding names ("state.matrix.mvp.inverse"
// is "glstate.matrix.inverse.mvp"), or empty when it names none the GLSL
// stage fills.
std::string glstateOfBinding(const std::string& semantic);

// What the rewritten text needs before it: the library's declarations it
// uses and the uniforms of the glstate values it reads.
std::string prelude(const Translation& t, Stage stage);

// The Cg name of a GLSL identifier (glslIdentifier undone, and the prefix of
// the globals that stand for the entry's uniform parameters dropped).
std::string cgName(const std::string& glslName);

}  // namespace cgx
