#pragma once
#include <string>

#include "assets/qTexture.h"
#include "core/qXmlNode.h"

// Placeholder until its own unit is built.
class qBitmap : public qXmlNode {
public:
    qBitmap() : qXmlNode("font") {}
    bool loadImage(const std::string&) { return false; }
    float update(float) override { return 0; }
    int blend = 0;
    float width = 1, height = 1;
    float color[4] = {1, 1, 1, 1};
    float position[2] = {0, 0}, scale[2] = {1, 1};
    float angle = 0;
    qTexture image;
};
