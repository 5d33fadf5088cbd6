#pragma once
#include <string>

#include "core/qXmlNode.h"

// Placeholder until its own unit is built.
class qScene : public qXmlNode {
public:
    qScene() : qXmlNode("scene") {}
    // Cannot read scene files yet.
    bool init() override { return false; }
    std::string fileName;
    // The scene loading context (see qSceneContext.h).
    static std::string path;
    static qScene* current;
};
