#include "core/qProgress.h"

#include <epoxy/gl.h>

#include "core/globals.h"
#include "core/messages.h"
#include "platform/window/Win32.h"

qProgress::qProgress(qXmlNode* parent) : qXmlNode("progress", parent) { enable = false; }

void qProgress::readParameters() {
    // Read as signed numbers: a negative pause or a bar of no steps is held to the nearest sane value.
    int steps = static_cast<int>(max);
    getInt(attributes, "max", steps);
    max = steps < 1 ? 1u : static_cast<uint32_t>(steps);
    getBool(attributes, "debug", debug);
    int pause = static_cast<int>(sleep);
    getInt(attributes, "sleep", pause);
    sleep = pause < 0 ? 0u : static_cast<uint32_t>(pause);
}

bool qProgress::init() {
    if (!background.loadImage("data\\moon1.jpg")) return false;
    if (!overlay.loadImage("data\\filter1.jpg")) return false;
    background.halfSize[0] = static_cast<float>(camera.aspect);
    enable = true;
    overlay.blendMode = 1;
    overlay.halfSize[0] = static_cast<float>(camera.aspect);
    return true;
}

void qProgress::step(const char*, ...) {
    if (!enable) return;
    drawStep();
    SwapBuffers(mainWindow.hdc);
    if (sleep != 0) Sleep(sleep);
}

void qProgress::drawStep() {
    camera.begin2D();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    background.update(0);
    glColor3ub(16, 16, 16);
    glRectf(-0.85f, -0.9f, 0.85f, -0.85f);
    glColor3ub(255, 255, 255);
    ++count;
    const float right = static_cast<float>(count) / static_cast<float>(max) * 100 * 2 * 0.0085f - 0.85f;
    glRectf(-0.85f, -0.9f, right, -0.85f);
    camera.end2D();
    overlay.update(0);
}

void qProgress::finish() {
    if (debug) askOrQuit("%d", static_cast<int>(count));
}
