/*
 * Runs the loading screen. readParameters holds the step count and the pause to usable values, and
 * init loads the two pictures and switches the screen on. From then on, each step either draws and
 * swaps, or only counts when the display could not yet show another picture. Drawing reuses a
 * texture copy of the background under the overlay, rebuilt only when the viewport or a picture
 * attribute changes. Only the bar's strip is redrawn, with the pictures around the bar. finish
 * reports the count in debug mode.
 */
#include "core/qProgress.h"

#include <epoxy/gl.h>

#include <cmath>

#include "core/globals.h"
#include "core/messages.h"
#include "platform/window/Win32.h"

// enable starts false, so steps that come before init succeeds are ignored.
qProgress::qProgress(qXmlNode* parent) : qXmlNode("progress", parent) { enable = false; }

void qProgress::readParameters() {
    // Read as signed numbers: a negative pause or a bar of no steps is held to the nearest sane value.
    int steps = static_cast<int>(max);
    getInt(attributes, "max", steps);
    // A "max" of "0" or "-3" becomes 1, which also keeps the division in drawBar away from zero.
    max = steps < 1 ? 1u : static_cast<uint32_t>(steps);
    getBool(attributes, "debug", debug);
    int pause = static_cast<int>(sleep);
    getInt(attributes, "sleep", pause);
    // A negative pause such as "-5" becomes 0, and no Sleep is called.
    sleep = pause < 0 ? 0u : static_cast<uint32_t>(pause);
}

bool qProgress::init() {
    if (!background.loadImage("data\\moon1.jpg")) return false;
    if (!overlay.loadImage("data\\filter1.jpg")) return false;
    // Both pictures are stretched to the view's width, aspect camera units on each side.
    background.halfSize[0] = static_cast<float>(camera.aspect);
    enable = true;
    overlay.blendMode = qBitmap::blendMultiply;
    overlay.halfSize[0] = static_cast<float>(camera.aspect);
    return true;
}

void qProgress::step(const char*, ...) {
    if (!enable) return;
    // At 60 Hz the interval is 1/60 s, about 16.7 ms. With no device context, or a rate of 0 or
    // below, the interval is zero and every step is drawn.
    const int hz = mainWindow.hdc ? GetDeviceCaps(mainWindow.hdc, VREFRESH) : 0;
    const auto refresh = hz > 0 ? std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / hz))
                                : Clock::duration::zero();
    countStep(Clock::now(), refresh);
}

void qProgress::countStep(Clock::time_point now, Clock::duration refresh) {
    // The display would show no more of them: the next drawn step shows the count.
    if (lastDrawn && now - *lastDrawn < refresh) {
        ++count;
    } else {
        drawStep();
        SwapBuffers(mainWindow.hdc);
        // lastDrawn moves only on drawn steps, so a run of quick steps is measured from the last
        // picture actually shown.
        lastDrawn = now;
    }
    // The pause applies to every step, whether it was drawn or skipped.
    if (sleep != 0) Sleep(sleep);
}

void qProgress::drawStep() {
    ++count;
    std::array<int, 4> viewport{};
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    // Composes again when no texture exists yet, when the viewport has changed, or when any field
    // in pictureKey differs.
    if (composed.texture == 0 || composed.viewport != viewport || composed.pictures != pictureKey())
        compose(viewport);

    // These attribute groups bring the enable flags, the texture binding and environment, the
    // scissor and the current colour back after the step.
    glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT | GL_SCISSOR_BIT | GL_CURRENT_BIT);
    camera.begin2D();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, composed.texture);
    // GL_REPLACE draws the copy in its own colours, so the current colour does not tint it.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    const float aspect = static_cast<float>(camera.aspect);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(-aspect, -1);
    glTexCoord2f(1, 0);
    glVertex2f(aspect, -1);
    glTexCoord2f(1, 1);
    glVertex2f(aspect, 1);
    glTexCoord2f(0, 1);
    glVertex2f(-aspect, 1);
    glEnd();
    glDisable(GL_TEXTURE_2D);
    camera.end2D();

    // The bar's rows (y -0.9 to -0.85 of the view), a pixel more on each
    // side, drawn the whole way: background, track and bar, overlay.
    const double rowsPerUnit = viewport[3] / 2.0;
    // floor on the bottom and ceil on the top round outward, so no partly covered row of the bar
    // is left out. The -1 and +1 then add the extra row on each side.
    const GLint bottom = viewport[1] + static_cast<GLint>(std::floor((1 - 0.9) * rowsPerUnit)) - 1;
    const GLint top = viewport[1] + static_cast<GLint>(std::ceil((1 - 0.85) * rowsPerUnit)) + 1;
    glEnable(GL_SCISSOR_TEST);
    // Limits the redraw of the background, the bar and the overlay to the strip; the rest of the
    // view keeps the copied texture.
    glScissor(viewport[0], bottom, viewport[2], top - bottom);
    background.update(0);
    drawBar();
    overlay.update(0);
    glPopAttrib();
}

void qProgress::drawBar() {
    camera.begin2D();
    glColor3ub(16, 16, 16);
    glRectf(-0.85f, -0.9f, 0.85f, -0.85f);
    glColor3ub(255, 255, 255);
    // The bar reaches -0.85 + 1.7 × count / max. For example, 50 of 100 steps puts the right edge
    // at about 0, the middle of the view.
    const float right = static_cast<float>(count) / static_cast<float>(max) * 100 * 2 * 0.0085f - 0.85f;
    glRectf(-0.85f, -0.9f, right, -0.85f);
    camera.end2D();
}

std::vector<float> qProgress::pictureKey() const {
    std::vector<float> key;
    for (const qBitmap* b : {&background, &overlay}) {
        // Each picture adds 17 floats: texture id, blend mode, angle, two each for offset, half
        // size, position, pivot and scale, and four for colour. The key is 34 floats in all.
        key.insert(key.end(), {static_cast<float>(b->texture.id), static_cast<float>(b->blendMode), b->angle});
        for (const float* v : {b->textureOffset, b->halfSize, b->position, b->pivot, b->scale}) key.insert(key.end(), v, v + 2);
        key.insert(key.end(), b->color, b->color + 4);
    }
    return key;
}

void qProgress::compose(const std::array<int, 4>& viewport) {
    camera.begin2D();
    // Clears first, so the copy holds only the two pictures and not what the previous frame drew.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    camera.end2D();
    background.update(0);
    overlay.update(0);
    glPushAttrib(GL_TEXTURE_BIT);
    // The texture name is generated once and reused on later compositions.
    if (composed.texture == 0) glGenTextures(1, &composed.texture);
    glBindTexture(GL_TEXTURE_2D, composed.texture);
    // Nearest filtering with clamped edges, so the copy, drawn at the size it was copied, maps
    // texel to pixel.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Copies the viewport's rectangle of the framebuffer into level 0 as RGB8, so the texture has
    // the viewport's size.
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, viewport[0], viewport[1], viewport[2], viewport[3], 0);
    glPopAttrib();
    composed.viewport = viewport;
    composed.pictures = pictureKey();
}

void qProgress::finish() {
    // Without debug, finish shows nothing.
    if (debug) askOrQuit("%d", static_cast<int>(count));
}
