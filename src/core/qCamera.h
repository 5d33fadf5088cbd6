#pragma once
#include "core/qXmlNode.h"

// Placeholder until its own unit is built.
class qCamera : public qXmlNode {
public:
    explicit qCamera(qXmlNode* parent) : qXmlNode("camera", parent) {}
    void resize(int, int) {}
    void apply() {}
    void begin2D() {}
    void end2D() {}
    void drawThirdsGrid() {}
    int viewport[4] = {0, 0, 640, 480};
    double fovy = 60, aspect = 4.0 / 3.0, zNear = 0.1, zFar = 4096;
    float position[3] = {0, 0, 0}, target[3] = {0, 0, 0}, up[3] = {0, 1, 0};
    int pictureRatio[2] = {4, 3};
    bool goldPruning = true;
};
