#pragma once
#include "core/qXmlNode.h"

// Placeholder until its own unit is built.
class qFPS : public qXmlNode {
public:
    explicit qFPS(qXmlNode* parent) : qXmlNode("fps", parent) {}
    void tick() {}
    void aim() {}
};
