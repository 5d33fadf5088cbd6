#pragma once
// A picture overlay: one quad, textured or plain, drawn in the camera's 2D view.
#include <string>

#include "assets/qTexture.h"
#include "core/qXmlNode.h"

class qBitmap : public qXmlNode {
public:
    // Values of blendMode. The numbers are fixed, since stored content may
    // carry them; any other value turns blending on, function unchanged.
    enum BlendMode : int {
        blendOff = 0,
        blendMultiply = 1,      // GL_DST_COLOR, GL_ZERO
        blendAdditive = 2,      // GL_ONE, GL_ONE
        blendAlpha = 3,         // GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA
        blendInverseAlpha = 4,  // GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA
    };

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
    // A BlendMode or another number (blending on, function unchanged).
    int blendMode = blendOff;
    float textureOffset[2] = {1, 1};
    float halfSize[2] = {1, 1};
    float color[4] = {1, 1, 1, 1};
    qTexture texture;
    float position[2] = {0, 0};
    float pivot[2] = {0, 0};
    float scale[2] = {1, 1};
    float angle = 0;
};
