#pragma once
#include "core/qXmlNode.h"

// Placeholder until its own unit is built.
class qDebug : public qXmlNode {
public:
    explicit qDebug(qXmlNode* parent) : qXmlNode("debug", parent) {}
    float update(float) override { return 0; }
    bool light = false;
};
