// CgFX effects: an effect compiled from the source, each pass of each
// technique set and reset, and its parameters looked up.
#include <string>

#include "FuzzSupport.h"
#include "platform/cg/Cg.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string source = fuzz::text(data, size);
    fuzz::CgFuzzContext cg;
    CGeffect fx = cgCreateEffect(cg.context, source.c_str(), nullptr);
    cgGetLastListing(cg.context);
    if (fx) {
        int passes = 0;
        for (CGtechnique t = cgGetFirstTechnique(fx); t; t = cgGetNextTechnique(t)) {
            cgGetTechniqueName(t);
            for (CGpass p = cgGetFirstPass(t); p && passes < 16; p = cgGetNextPass(p), ++passes) {
                cgGetPassName(p);
                cgSetPassState(p);
                cgResetPassState(p);
            }
        }
        for (const char* name : {"diffuse", "time", "texture", "mvp", "color"}) {
            CGparameter param = cgGetNamedEffectParameter(fx, name);
            cgSetParameter4f(param, 1, 2, 3, 4);
        }
    }
    cgGetError();
    return 0;
}
