#pragma once
#include "core/qXmlNode.h"

// Placeholder until its own unit is built.
class qMusic : public qXmlNode {
public:
    explicit qMusic(qXmlNode* parent) : qXmlNode("music", parent) {}
};
