#pragma once
// A picture overlay: one quad, textured or plain, drawn in the camera's 2D view.
#include <string>

#include "assets/qTexture.h"
#include "core/qXmlNode.h"

class qBitmap : public qXmlNode {
public:
    qBitmap();
    ~qBitmap() override = default;

    // Draws the picture once; the time is not used.
    float update(float time) override;
    bool loadImage(const std::string& file);
    // Drawn, the quad would leave every pixel as it is: it adds black, multiplies
    // by white without a picture, or blends a fully transparent colour.
    bool changesNothing() const;
    void setFlagged() { flagged = true; }

    float pivotOffset[2] = {0, 0};
    bool flagged = false;
    // 0 off, 1 multiply, 2 additive, 3 alpha, 4 inverse alpha, other: blending on, function unchanged.
    int blendMode = 0;
    float textureOffset[2] = {1, 1};
    float halfSize[2] = {1, 1};
    float color[4] = {1, 1, 1, 1};
    qTexture texture;
    float position[2] = {0, 0};
    float pivot[2] = {0, 0};
    float scale[2] = {1, 1};
    float angle = 0;
};
