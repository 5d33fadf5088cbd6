#pragma once
#include "core/qXmlNode.h"

// Placeholder until its own unit is built.
class qShaderManager : public qXmlNode {
public:
    explicit qShaderManager(qXmlNode* parent) : qXmlNode("shader", parent) {}
    bool createContext() { return true; }
};
