#pragma once
#include "assets/qTexture.h"
#include "core/qXmlNode.h"

// Placeholder until its own unit is built.
class qR2T : public qXmlNode {
public:
    qR2T() : qXmlNode("r2t") {}
    qTexture texture;
};
