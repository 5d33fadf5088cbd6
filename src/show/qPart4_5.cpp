/*
 * Prepares and draws part four-and-a-half. init must succeed before update runs, because update
 * dereferences the looked-up curves without checks. init fills an attractor cloud from preset 4
 * and gives it the five-key ramp, fills a glow cloud, finds the camera curves and sets up two
 * full-picture quads. Each frame, update places the camera, draws both clouds and then the closing
 * overlays.
 */
#include "show/qPart4_5.h"

#include "assets/qSkyBox.h"
#include "core/globals.h"
#include "show/qShowFrame.h"
#include "timeline/qParameter.h"

const std::array<qRampKey, 5> kPart4_5Ramp = {{
    {0.0f, {1, 1, 1}},
    {0.2f, {0.75f, 0.5f, 0.5f}},
    {0.3f, {1, 0, 0}},
    {0.6f, {1, 0.5f, 0}},
    {0.8f, {1, 1, 1}},
}};

void setPart4_5Ramp(qPalette& palette) {
    // Clearing first means keys from an earlier preset or call don't end up mixed into the ramp.
    palette.keys.clear();
    for (const qRampKey& key : kPart4_5Ramp) palette.addColor(key.position, key.color);
}

qPart4_5::qPart4_5() : qPart("part4_5") {}

qPart4_5::~qPart4_5() = default;

bool qPart4_5::init() {
    qPart::init();
    // A preset that fails ends init before any curve is looked up.
    if (!attractorCloud.initPreset(4)) return false;
    fillGlowCloud(glowCloud, kGlowPart4_5);
    // Over the sky box, which writes no depth, and each other: clouds write none.
    glowCloud.overClearedDepth = attractorCloud.overClearedDepth = true;
    setPart4_5Ramp(attractorCloud.palette);
    if (!lookUp(*this,
                "cameraPos", cameraPos,
                "cameraDir", cameraDir))
        return false;
    setUpWhiteQuad(whiteQuad);
    setUpBlackQuad(blackQuad);
    if (!lookUp(*this, "whiteColor", whiteColor)) return false;
    // Every key of "whiteColor" becomes 0.5, with keys of 0 added 0.005 before and after each one,
    // so the added white only flashes around the keys the curve had.
    makeFlashKeys(*whiteColor, 0.5f, 0.005f, 0);
    return lookUp(*this, "blackColor", blackColor);
}

float qPart4_5::update(float localTime) {
    const float t = localTime;
    const float p = progress;
    // This is skipped while the free-fly camera is active, and its result is ignored.
    placeCameraByCurves(*cameraPos, *cameraDir, p);
    qPart::update(t);
    turnZUp();
    if (demo.skybox2) demo.skybox2->update(t);
    glowCloud.render();
    attractorCloud.update(t);
    attractorCloud.render();
    // The white quad is added before the black one multiplies, so a black value of 0 also darkens
    // the flash.
    drawQuad(whiteQuad, whiteColor->evaluate(p), t);
    drawQuad(blackQuad, blackColor->evaluate(p), t);
    drawFilterPicture(t);
    return 0;
}
