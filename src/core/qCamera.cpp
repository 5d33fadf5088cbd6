/*
 * Reads the camera's view settings from its attributes and turns the window width into a
 * letterboxed viewport. It sets the GL perspective and look-at view, or a pushed 2D view for
 * overlays. ortho2D and begin2D save attributes and both matrices, and end2D restores them, so
 * every call must be paired with end2D.
 */
#include "core/qCamera.h"

#include <epoxy/gl.h>
#include <GL/glu.h>

#include "core/globals.h"

qCamera::qCamera(qXmlNode* parent) : qXmlNode("camera", parent) {}

void qCamera::readParameters() {
    getDouble(attributes, "fovy", fovy);
    getDouble(attributes, "zNear", zNear);
    getDouble(attributes, "zFar", zFar);
    getVec3(attributes, "position", position, true);
    // The ratio is read into a copy that starts at the current values, so a missing attribute
    // keeps them.
    int ratio[2] = {pictureRatio[0], pictureRatio[1]};
    getInt2(attributes, "viewport", ratio);
    // A ratio that is not two positive numbers would divide by zero: keep the last good one.
    if (ratio[0] > 0 && ratio[1] > 0) {
        pictureRatio[0] = ratio[0];
        pictureRatio[1] = ratio[1];
    }
    getBool(attributes, "goldPruning", goldPruning);
}

void qCamera::resize(int width, int height) {
    if (height == 0) height = 1;
    viewport[0] = 0;
    viewport[2] = width;
    // Integer division: width 1280 at 16:9 gives 1280/16*9 = 720, and width 1000 at 4:3 gives
    // 250*3 = 750. viewport[1] then centres this box vertically, and goes negative when the box is
    // taller than the window.
    viewport[3] = (width / pictureRatio[0]) * pictureRatio[1];
    viewport[1] = (height - viewport[3]) / 2;
    // Aspect comes from the picture ratio, not from the window, so the perspective matches the
    // letterbox box.
    aspect = static_cast<double>(pictureRatio[0]) / static_cast<double>(pictureRatio[1]);
}

void qCamera::apply() {
    if (mainWindow.keys[VK_SPACE]) {
        // Clearing the key makes one press reset the position to the origin once, not on every
        // frame.
        mainWindow.keys[VK_SPACE] = 0;
        position[0] = position[1] = position[2] = 0;
    }
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(fovy, aspect, zNear, zFar);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(position[0], position[1], position[2], target[0], target[1], target[2], up[0], up[1], up[2]);
}

void qCamera::ortho2D(double left, double right, double bottom, double top) {
    // end2D's glPopAttrib restores what these groups hold, including the states disabled below and
    // the current colour.
    glPushAttrib(GL_TEXTURE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_LIGHTING_BIT | GL_CURRENT_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    gluOrtho2D(left, right, bottom, top);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

// Spans -aspect to aspect across and -1 to 1 up, so a unit has the same length on both axes.
void qCamera::begin2D() { ortho2D(-aspect, aspect, -1, 1); }

void qCamera::end2D() {
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glPopAttrib();
}

void qCamera::drawThirdsGrid() {
    if (!goldPruning) return;
    begin2D();
    glDisable(GL_TEXTURE_2D);
    glColor3ub(255, 255, 0);
    const float w = static_cast<float>(aspect);
    // a - w = -w/3 and w - a = w/3, so the two vertical lines split the 2w-wide view into thirds;
    // the horizontal lines at plus and minus 1/3 do the same for the height of 2.
    const float a = static_cast<float>(aspect * 0.6666667);
    const float third = 0.3333333f;
    glBegin(GL_LINES);
    glVertex2f(a - w, 1);
    glVertex2f(a - w, -1);
    glVertex2f(w - a, 1);
    glVertex2f(w - a, -1);
    glVertex2f(-w, third);
    glVertex2f(w, third);
    glVertex2f(-w, -third);
    glVertex2f(w, -third);
    glEnd();
    end2D();
}
