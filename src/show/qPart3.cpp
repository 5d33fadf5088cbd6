/*
 * Plays part three. Each frame, chooseEffect turns the postEffect curve into one screen effect,
 * and prepareEffect writes that effect's setting from wrum or fishEyeStrength. update then wraps
 * the sky box, cube tunnel, glow cloud and small arms figure in that effect's begin and end, and
 * draws the pictures on top. init builds the 900-cube tunnel and shapes wrum into flashes.
 */
#include "show/qPart3.h"

#include <epoxy/gl.h>

#include <cmath>

#include "assets/qScene.h"
#include "assets/qSkyBox.h"
#include "core/globals.h"
#include "effects/qPostEffects.h"
#include "show/qShowFrame.h"
#include "timeline/qParameter.h"

namespace {

// The six pictures: resource names and wobble phases (y, then x).
constexpr WobbleSpecs kPictures{{{"07", 3.1f, 4.5f}, {"08", 4.6f, 8.1f}, {"09", 0.9f, 0.3f},
                                 {"10", 1.2f, 1.0f}, {"11", 0.6f, 2.7f}, {"12", 9.9f, 6.2f}}};

// The tunnel: major and minor radius, rings, cubes a ring.
constexpr double kTunnelMajor = 10;
constexpr double kTunnelMinor = 5;
constexpr int kTunnelRings = 60;
constexpr int kTunnelTubes = 15;

void spin(float angle) {
    glRotatef(angle, 1, 0, 0);
    glRotatef(angle, 0, 1, 0);
    glRotatef(angle, 0, 0, 1);
}

}  // namespace

Part3Effect chooseEffect(float postEffect) {
    // Rounds toward zero: 0.9 and -0.5 give Pixel, 1.7 gives FishEye and 2.99 gives RadialBlur; 3,
    // -1 and NaN fail every test and give None.
    const float k = std::trunc(postEffect);
    if (k == 0) return Part3Effect::Pixel;
    if (k == 1) return Part3Effect::FishEye;
    if (k == 2) return Part3Effect::RadialBlur;
    return Part3Effect::None;
}

qPart3::qPart3() : qPart("part3") {}

qPart3::~qPart3() = default;

bool qPart3::init() {
    qPart::init();
    if (!lookUp(*this,
                "pixel", pixel,
                "fishEye", fishEye,
                "radialBlur", radialBlur,
                "ripple", ripple))
        return false;

    tunnel = std::make_unique<qCubeTorusTunnel>(kTunnelMajor, kTunnelMinor, kTunnelRings, kTunnelTubes);
    fillGlowCloud(particles, kGlowPart3);

    if (!lookUp(*this, "wrum", wrum)) return false;
    makeFlashKeys(*wrum, kWrumPeak, kWrumDelta, kWrumRest);

    if (!lookUp(*this,
                "postEffect", postEffect,
                "fishEyeStrength", fishEyeStrength))
        return false;
    if (!lookUpWobbleCurves(*this, pictures, kPictures)) return false;
    if (!lookUp(*this,
                "xochiquetzal_alpha", xochiquetzalAlpha,
                "xochiquetzal_pos", xochiquetzalPos,
                "yappan_alpha", yappanAlpha,
                "yappan_pos", yappanPos))
        return false;
    return lookUpWobblePictures(*this, pictures, kPictures);
}

qPostProcess* qPart3::prepareEffect(Part3Effect effect, float p) {
    switch (effect) {
    case Part3Effect::Pixel:
        pixel->size = wrum->evaluate(p);
        return pixel;
    case Part3Effect::FishEye:
        fishEye->strength = 2 * fishEyeStrength->evaluate(p);
        return fishEye;
    case Part3Effect::RadialBlur:
        // With wrum between its rest of 0.001 and its peak of 0.05, the strength runs from 0.02 to
        // 1.
        radialBlur->strength = 20 * wrum->evaluate(p);
        return radialBlur;
    case Part3Effect::None:
        break;
    }
    return nullptr;
}

float qPart3::update(float t) {
    const float p = progress;
    const float a = 100 * t;
    const float b = 80 * t;
    placeCameraAt(kCameraPosition, kCameraTarget, false);
    qPostProcess* effect = prepareEffect(chooseEffect(postEffect->evaluate(p)), p);
    // Begun before the sky box and all 3D drawing; the pictures come after end.
    if (effect) effect->begin();

    qPart::update(t);
    turnZUp();
    {
        FieldOfViewScope wide(kWideFovy);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        spin(a);
        if (demo.skybox1) demo.skybox1->update(t);
        glPopMatrix();
    }
    // The part one scene's lights, at time 0, light the tunnel.
    if (demo.part1Scene) demo.part1Scene->applyLights(0);
    startShading();
    {
        MaterialScope material(demo.cubeMaterial);
        glPushMatrix();
        glLoadIdentity();
        glRotatef(b, 0, 0, 1);
        // The tunnel's centre circles the view axis at radius 10, 10 units ahead, while the tunnel
        // turns about its own Y at b = 80 t degrees.
        glTranslatef(10, 0, -10);
        glRotatef(b, 0, 1, 0);
        // Passing time b makes the cubes' own spin b / 10 = 8 t degrees; the range 0 to 1 draws
        // all 900 cubes.
        tunnel->draw(b, 0, 1);
        glPopMatrix();
    }
    glPushMatrix();
    glLoadIdentity();
    spin(a);
    particles.render();
    glPopMatrix();

    glDisable(GL_LIGHTING);
    glPushMatrix();
    glLoadIdentity();
    glScalef(0.1f, 0.1f, 0.1f);
    // This comes after the 0.1 scale, so it puts the figure 1 unit ahead, and the swing below is a
    // tenth of its numbers.
    glTranslatef(0, 0, -10);
    glRotatef(a, 1, 1, 1);
    glTranslatef(2 * static_cast<float>(camera.aspect) * std::sin(t), 2 * std::cos(t), 5 * std::sin(t));
    arms.draw(t);
    glPopMatrix();
    if (effect) {
        effect->end();
        effect->draw();
    }

    drawWobblingPictures(pictures, *ripple, t, p);
    // yappan is drawn before xochiquetzal, so xochiquetzal lies on top.
    if (demo.yappan) drawPictureByCurves(*demo.yappan, *yappanPos, *yappanAlpha, p, t);
    if (demo.xochiquetzal) drawPictureByCurves(*demo.xochiquetzal, *xochiquetzalPos, *xochiquetzalAlpha, p, t);
    drawFilterPicture(t);
    return 0;
}
