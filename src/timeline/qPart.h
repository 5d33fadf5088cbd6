#pragma once
#include <string>

#include "core/qXmlNode.h"

// Placeholder until its own unit is built.
class qPart : public qXmlNode {
public:
    explicit qPart(const std::string& partName) : qXmlNode("part", partName) {}
    float start = 0;
    float end = 0;
};
