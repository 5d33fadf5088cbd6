// Cg programs: a vertex or fragment program compiled from the source, with
// the entry name the sample's shaders use, then loaded into GL.
#include <string>

#include "FuzzSupport.h"
#include "platform/cg/Cg.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Bytes in(data, size);
    const uint8_t choice = in.byte();
    const bool vertex = choice & 1;
    const char* entries[] = {"main", "vsMain", "psMain", "vs", "ps"};
    const char* entry = entries[(choice >> 1) % 5];
    std::string source = fuzz::text(in.rest(), in.restSize());
    fuzz::CgFuzzContext cg;
    CGprogram p = cgCreateProgram(cg.context, CG_SOURCE, source.c_str(),
                                  vertex ? CG_PROFILE_ARBVP1 : CG_PROFILE_ARBFP1, entry, nullptr);
    cgGetLastListing(cg.context);
    if (p) {
        cgGLLoadProgram(p);
        cgGetProgramString(p, CG_COMPILED_PROGRAM);
    }
    cgGetError();
    return 0;
}
