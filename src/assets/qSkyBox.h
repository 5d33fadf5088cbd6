#pragma once
#include <string>

#include "core/qXmlNode.h"

// Placeholder until its own unit is built.
// Cannot load its faces yet: init fails.
class qSkyBox : public qXmlNode {
public:
    qSkyBox() : qXmlNode("skybox") {}
    bool init() override { return false; }
    std::string upFile, leftFile, forwardFile, rightFile, backFile, downFile;
    float size = 1000.0f;
};
