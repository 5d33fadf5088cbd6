/*
 * Draws the cube-arms figure with fixed-function matrix calls. draw shrinks the caller's frame,
 * updates the shared cube at time t, then runs six arms from turns that build on one another.
 * drawArm stacks one arm's cubes so that each cube inherits every earlier cube's move, turn and
 * shrink.
 */
#include "show/qArms.h"

#include <epoxy/gl.h>

#include <cmath>

#include "assets/qGeomObject.h"
#include "core/globals.h"

namespace {
void drawCube() {
    if (demo.cubeObject) demo.cubeObject->update(0);
}
}  // namespace

void qArms::drawArm(int first, float angleY, float angleX) {
    for (int k = first; k < kCubesPerArm; ++k) {
        glTranslatef(kStep, 0, 0);
        glRotatef(angleY, 0, 1, 0);
        glRotatef(angleX, 1, 0, 0);
        drawCube();
        // The scale comes after the cube, so the next step shrinks too: 2.25, then 2.025, then
        // 1.8225.
        glScalef(kShrink, kShrink, kShrink);
    }
}

void qArms::draw(float t) {
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    if (demo.cubeObject) demo.cubeObject->update(t);
    glScalef(kShrink, kShrink, kShrink);
    const float s = static_cast<float>(kBend * std::sin(static_cast<double>(t)));
    const float c = static_cast<float>(kBend * std::cos(static_cast<double>(t)));
    struct Arm {
        float turn;
        float axis[3];
        float angleY;
        float angleX;
    };
    const Arm arms[6] = {
        {0, {0, 0, 0}, s, s},   {90, {0, 1, 0}, c, -s}, {90, {0, 1, 0}, s, c},
        {90, {0, 1, 0}, s, -s}, {90, {0, 0, 1}, s, c},  {180, {0, 0, 1}, -s, -c},
    };
    for (const Arm& arm : arms) {
        // This turn is outside the push, so the turns add up: arms two to four sit at 90, 180 and
        // 270 degrees about Y.
        if (arm.turn != 0) glRotatef(arm.turn, arm.axis[0], arm.axis[1], arm.axis[2]);
        glPushMatrix();
        drawArm(0, arm.angleY, arm.angleX);
        glPopMatrix();
    }
    glPopMatrix();
}
