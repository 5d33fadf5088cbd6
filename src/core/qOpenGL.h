#pragma once
#include "core/qXmlNode.h"

// Placeholder until its own unit is built.
class qOpenGL : public qXmlNode {
public:
    explicit qOpenGL(qXmlNode* parent) : qXmlNode("opengl", parent) {}
};
