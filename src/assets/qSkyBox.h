#pragma once
// A textured cube of six face images drawn around the camera's eye, in the
// Z-up frame of the scenes, behind everything drawn after it.
#include <string>

#include "assets/qDisplayList.h"
#include "assets/qScene.h"
#include "assets/qTexture.h"

class qSkyBox : public qScene {
public:
    qSkyBox();
    ~qSkyBox() override = default;

    // Reads "enable" from the attributes and, when set, loads the box.
    void readParameters() override;
    // Loads the six faces (up, left, forward, right, back, down) and records the
    // cube; false as soon as a face yields no texture.
    bool init() override;
    // Draws the cube centred on the camera's eye; the time is not used.
    float update(float time) override;

    std::string upFile, leftFile, forwardFile, rightFile, backFile, downFile;
    qDisplayList list;
    qTexture upTexture, leftTexture, forwardTexture, rightTexture, backTexture, downTexture;
    float size = 1000.0f;
};
