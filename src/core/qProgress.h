#pragma once
#include "core/qXmlNode.h"

// Placeholder until its own unit is built.
class qProgress : public qXmlNode {
public:
    explicit qProgress(qXmlNode* parent) : qXmlNode("progress", parent) {}
    void step(const char*) {}
    void finish() {}
};
