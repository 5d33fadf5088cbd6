#pragma once
// The show's camera: letterbox box, perspective view and the 2D screen view.
#include "core/qXmlNode.h"

class qCamera : public qXmlNode {
public:
    explicit qCamera(qXmlNode* parent);
    ~qCamera() override = default;

    void readParameters() override;

    // Letterbox box of the picture ratio at the window's full width.
    void resize(int width, int height);
    // Perspective projection and look-at view; model-view is current afterwards.
    void apply();
    // Screen-space view; every call must be matched by one end2D.
    void ortho2D(double left, double right, double bottom, double top);
    void begin2D();
    // Pops what ortho2D pushed; the projection matrix is current afterwards.
    void end2D();
    void drawThirdsGrid();

    int viewport[4] = {0, 0, 640, 480};
    double fovy = 60;
    double aspect = 4.0 / 3.0;
    double zNear = 0.1;
    double zFar = 4096;
    float position[3] = {0, 0, 0};
    float target[3] = {0, 0, 0};
    float up[3] = {0, 1, 0};
    int pictureRatio[2] = {4, 3};
    bool goldPruning = true;
};
