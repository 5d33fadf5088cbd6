#pragma once
// SPIR-V to GLSL 1.30 with SPIRV-Cross: the varyings mapped by semantic onto
// the fixed-function inputs and outputs, the glstate values filled from the
// fixed-function state, and the uniforms reflected with their defaults.
#include <string>
#include <vector>

#include "platform/cg/CgCompiler.h"
#include "platform/cg/CgRewrite.h"

namespace cgx {

// Fills result's GLSL, uniforms and attributes from the SPIR-V that the front
// end made of t's text (text: the preprocessed source, read for the uniforms'
// defaults); result.ok when it worked, else the reason in result.listing.
void spirvToGlsl(std::vector<unsigned> spirv, Stage stage, const std::string& entry, const std::string& text,
                 const Translation& t, CompiledStage& result);

}  // namespace cgx
