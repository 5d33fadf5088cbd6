#pragma once
// The parts of an effect file that the HLSL front end does not read:
// techniques and passes with their state assignments, sampler_state blocks,
// texture declarations, annotations and the default values of parameters.
#include <string>
#include <vector>

#include "platform/cg/CgCompiler.h"

namespace cgx {

struct StateAssignment {
    std::string name;
    int index = -1;
    std::string value;
    int line = 0;
};

struct ProgramAssignment {
    bool present = false;
    std::string profile;
    std::string entry;
    std::vector<std::string> args;  // the texts between the entry's parentheses
    int line = 0;
};

struct PassDesc {
    std::string name;
    std::vector<StateAssignment> states;  // render states, in file order
    ProgramAssignment vertex;
    ProgramAssignment fragment;
};

struct TechniqueDesc {
    std::string name;
    std::vector<PassDesc> passes;
};

struct SamplerDesc {
    std::string name;
    std::string texture;  // from "Texture = <name>"
    std::vector<StateAssignment> states;
};

struct DefaultValue {
    std::string name;
    std::vector<float> values;
};

struct EffectDesc {
    std::string source;  // the file with the parsed parts blanked, lines kept
    std::vector<TechniqueDesc> techniques;
    std::vector<SamplerDesc> samplers;
    std::vector<std::string> textures;
    std::vector<DefaultValue> defaults;
};

// False with "(line) : error: ..." lines in listing when the effect syntax is broken.
bool parseEffect(const std::string& text, EffectDesc& out, std::string& listing);

// The uniform parameters of the first definition of entry in text, in order,
// with the values of their initialisers (none when values is empty).
std::vector<DefaultValue> entryUniformParameters(const std::string& text, const std::string& entry);

}  // namespace cgx
