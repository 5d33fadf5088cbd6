#pragma once
// glslang's HLSL front end: its preprocessor, and its compile of the rewritten
// text to SPIR-V, each run as a job of a compiler process (CgIsolation.h),
// with glslang's messages made into listing lines that name the author's lines.
#include <string>
#include <vector>

#include "platform/cg/CgCompiler.h"

namespace cgx {

// The -D and -U options as #define and #undef lines, in their order; other
// options are ignored. False with the reason in listing for an option whose
// name is not a macro's.
bool preamble(const std::vector<std::string>& options, std::string& p, std::string& listing);

// glslang's preprocessor on source after the lines of defines (preamble), in
// a worker of the compiler process. False with the reason in listing.
bool preprocessUncached(const std::string& source, const std::string& defines, std::string& out,
                        std::string& listing);

// SPIR-V of the rewritten text hlsl after the prelude pre, for the entry
// (glslEntry: its name in hlsl), compiled in a worker of the compiler
// process. False with the reason in listing.
bool frontEnd(const std::string& pre, const std::string& hlsl, const std::string& glslEntry, const std::string& entry,
              Stage stage, std::vector<unsigned>& spirv, std::string& listing);

// What a compiler process does before its first job (startCompilerProcesses).
void initialiseGlslang();

}  // namespace cgx
