#pragma once
// The render states of effect passes and the sampler states of sampler_state
// blocks: every fixed-function state with a direct GL counterpart, checked
// when the effect is created and applied when its pass is set.
#include <epoxy/gl.h>

#include <string>
#include <vector>

#include "platform/cg/CgEffectParser.h"

namespace cgx {

// One checked assignment.
struct StateSetting {
    int state = -1;  // which state
    int index = 0;   // texture unit, light or clip plane
    std::vector<double> values;
    std::vector<double> saved;  // what a state without a GL initial value replaced
};

// False with "(line) : error: ..." in listing when the name, index or value
// of the assignment is not one the layer knows.
bool resolvePassState(const StateAssignment& assignment, StateSetting& out, std::string& listing);
bool resolveSamplerState(const StateAssignment& assignment, StateSetting& out, std::string& listing);

// Sets the state; reset sets it back to GL's initial value (or, for the
// scissor box and the largest point size, to what the pass replaced).
void applyPassState(StateSetting& setting, bool reset);
// Sets a sampler state on the texture bound to target on the active unit.
void applySamplerState(const StateSetting& setting, GLenum target);

// The numbers and truth values of a literal such as "float4(1, 0, 0, 1)",
// "{0.5, 2}" or "true" (constructors and braces dropped); false for anything else.
bool literalValues(const std::string& text, std::vector<double>& out);

// The names a pass accepts (lower case), aliases included.
std::vector<std::string> passStateNames();
std::vector<std::string> samplerStateNames();

}  // namespace cgx
