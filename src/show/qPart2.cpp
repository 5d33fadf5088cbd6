/*
 * Plays part two. init looks up the curves, effects and pictures, puts the demo's own bitmap in
 * the fifth picture slot and starts the glow cloud. update draws the 3D scene between the glitch's
 * begin and end, then lays the pictures, xochiquetzal, the filter picture and the white quad over
 * the glitched result.
 */
#include "show/qPart2.h"

#include <epoxy/gl.h>

#include <cmath>

#include "assets/qGeomObject.h"
#include "assets/qSkyBox.h"
#include "core/globals.h"
#include "effects/qPostProcess.h"
#include "show/qShowFrame.h"
#include "timeline/qParameter.h"

namespace {

// The six pictures: resource names and wobble phases (y, then x).
constexpr WobbleSpecs kPictures{{{"01", 1.1f, 1.5f}, {"02", 0.2f, 3.2f}, {"03", 4.3f, 0.3f},
                                 {"04", 8.9f, 2.1f}, {"05", 0.5f, 4.7f}, {"06", 0.7f, 3.5f}}};
// The demo's picture "05" stands in the fifth place.
constexpr int kDemoPicture = 4;

}  // namespace

qPart2::qPart2() : qPart("part2") {}

qPart2::~qPart2() = default;

bool qPart2::init() {
    qPart::init();
    if (!lookUp(*this,
                "glitch", glitch,
                "ripple", ripple,
                "whiteColor", whiteColor,
                "xochiquetzal_pos", xochiquetzalPos))
        return false;
    if (!lookUpWobbleCurves(*this, pictures, kPictures)) return false;
    if (!lookUp(*this, "xochiquetzal_alpha", xochiquetzalAlpha)) return false;
    if (!lookUpWobblePictures(*this, pictures, kPictures, kDemoPicture)) return false;
    pictures[kDemoPicture].picture = demo.bitmap05;

    makeSideKeys(*whiteColor, 0.005f, 0);
    setUpWhiteQuad(whiteQuad);
    // Drawn over the sky box, which writes no depth, before anything else.
    particles.overClearedDepth = true;
    return particles.init();
}

float qPart2::update(float t) {
    const float p = progress;
    if (demo.cubeObject) demo.cubeObject->transformEnabled = false;
    placeCameraAt(kCameraPosition, kCameraTarget, false);

    // Begun before qPart::update, so everything drawn until end goes through the glitch.
    glitch->begin();
    qPart::update(t);
    turnZUp();
    const float a = 100 * t;
    {
        FieldOfViewScope wide(kWideFovy);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        // With the identity loaded, the sky box and cloud only turn about the eye's origin.
        glLoadIdentity();
        glRotatef(a, 1, 0, 0);
        glRotatef(a, 0, 1, 0);
        glRotatef(a, 0, 0, 1);
        if (demo.skybox1) demo.skybox1->update(t);
        particles.render();
        glPopMatrix();
    }
    // The lens scope has closed, so the arms use the normal field of view.
    startShading();
    {
        MaterialScope material(demo.cubeMaterial);
        glPushMatrix();
        glRotatef(a, 1, 1, 1);
        // The side-to-side swing grows with the aspect: at 16:9 it reaches about 8.9 units.
        glTranslatef(static_cast<float>(camera.aspect) * std::sin(t) * 5, std::cos(t) * 5, std::sin(t) * 10);
        arms.draw(t);
        glPopMatrix();
    }
    glitch->end();
    glitch->draw();

    // Drawn after the glitch, so the pictures are not torn.
    drawWobblingPictures(pictures, *ripple, t, p);
    if (demo.xochiquetzal) drawPictureByCurves(*demo.xochiquetzal, *xochiquetzalPos, *xochiquetzalAlpha, p, t);
    drawFilterPicture(t);
    drawQuad(whiteQuad, whiteColor->evaluate(p), t);
    return 0;
}
