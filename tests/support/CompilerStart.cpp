// Linked into every test and benchmark program, as the program's main does
// first: the shader compiler's processes fork now, while this process is
// small, so that every compile's worker forks from a small process however
// large the test grows (a GL context, the sample show).
#include "platform/cg/CgCompiler.h"

namespace {

struct CompilerStart {
    CompilerStart() { cgx::startCompiler(); }
};

const CompilerStart start;

}  // namespace
