#pragma once
#include "core/qXmlNode.h"

// Placeholder until its own unit is built.
class qCamera : public qXmlNode {
public:
    explicit qCamera(qXmlNode* parent) : qXmlNode("camera", parent) {}
};
