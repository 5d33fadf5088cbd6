#pragma once
#include "assets/qTexture.h"
#include "core/qXmlNode.h"

// Placeholder until its own unit is built.
class qBitmap : public qXmlNode {
public:
    qBitmap() : qXmlNode("font") {}
    qTexture image;
};
