#pragma once
#include "core/qXmlNode.h"

// Placeholder until its own unit is built.
class qWindow : public qXmlNode {
public:
    explicit qWindow(qXmlNode* parent) : qXmlNode("window", parent) {}
};
