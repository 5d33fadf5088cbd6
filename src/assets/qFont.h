#pragma once
#include <string>

#include "core/qXmlNode.h"

// Placeholder until its own unit is built.
// Cannot load its glyph sheet yet: load fails.
class qFont : public qXmlNode {
public:
    qFont() : qXmlNode("font") {}
    bool load(const std::string&, float, float, float) { return false; }
};
