/*
 * Prepares and draws part six. layPath fixes a straight camera path and its duration from the
 * part's window. Each frame, update maps local time to a path parameter, places the camera there
 * and draws the sky box and cloud. It then routes the scene through the ripple and, when present,
 * the blur.
 */
#include "show/qPart6.h"

#include "assets/qScene.h"
#include "assets/qSkyBox.h"
#include "core/globals.h"
#include "effects/qPostBlur.h"
#include "show/qShowFrame.h"

qPart6::qPart6() : qPart("part6") {}

qPart6::~qPart6() = default;

bool qPart6::init() {
    qPart::init();
    if (!lookUp(*this,
                "scene", scene,
                "ripple", ripple))
        return false;
    layPath();
    fillGlowCloud(particles, kGlowPart6);
    // Drawn over the sky box, which writes no depth, before the scene.
    particles.overClearedDepth = true;
    return true;
}

void qPart6::layPath() {
    // The duration is the part's window, so c goes from 0 to 1 across it.
    travelTime = end - start;
    startPosition = {0, 10, -320.24524f};
    endPosition = {193.73267f, -80.95858f, -257.53198f};
    startDirection = {0, 0, 1};
    endDirection = {-0.428076f, 0.388277f, 0.816083f};
}

float qPart6::pathParameter(float localTime) const {
    // A window of no length holds one instant: the path's end.
    if (!(travelTime > 0)) return 1;
    // Example: local 5 of a 10-second window gives 0.5. c is not clamped, so times past the window
    // extend the path.
    return localTime / travelTime;
}

namespace {
Vec3 along(const Vec3& from, const Vec3& to, float c) {
    // Example: c = 0.5 gives the midpoint. The directions are blended the same way and are not
    // normalised.
    return {from[0] + (to[0] - from[0]) * c, from[1] + (to[1] - from[1]) * c, from[2] + (to[2] - from[2]) * c};
}
}  // namespace

Vec3 qPart6::pathPosition(float c) const { return along(startPosition, endPosition, c); }

Vec3 qPart6::pathDirection(float c) const { return along(startDirection, endDirection, c); }

void qPart6::placeCameraOnPath(float c) {
    direction = pathDirection(c);
    placeCamera(pathPosition(c), direction);
}

float qPart6::update(float localTime) {
    const float t = localTime;
    qPart::update(t);
    placeCameraOnPath(pathParameter(t));
    turnZUp();
    if (demo.skybox1) demo.skybox1->update(t);
    particles.render();

    startShading();
    ripple->begin();
    glMatrixMode(GL_MODELVIEW);
    // The scene starts 300 units down and rises 100 per second, reaching 0 at t = 3.
    glTranslatef(0, 100 * t - 300, 0);
    scene->update(t);
    ripple->end();
    if (demo.blur) demo.blur->begin();
    // With a blur, the ripple's image is captured by it and reaches the frame only when added.
    // Without one, the ripple draws straight into the frame.
    ripple->draw();
    if (demo.blur) {
        demo.blur->end();
        drawAdded(*demo.blur);
    }
    drawFilterPicture(t);
    return 0;
}
