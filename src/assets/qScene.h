#pragma once
#include <string>

#include "core/qXmlNode.h"

// Placeholder until its own unit is built.
class qScene : public qXmlNode {
public:
    qScene() : qXmlNode("scene") {}
    // Directory of the scene file being loaded.
    static std::string path;
};
