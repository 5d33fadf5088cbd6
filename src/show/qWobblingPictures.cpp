/*
 * Fills and draws a layer of six pictures that follow 2D position curves and wobble around them.
 * The lookUp helpers fill a WobblingPictures array from a part's resources, curves first and then
 * bitmaps, and have to run before drawWobblingPictures reads the array. Each frame, drawAll sets
 * every picture's colour from its alpha curve, then places and draws each one.
 * drawWobblingPictures routes that drawing through the demo's blur when there is one, held at
 * kPictureBlurSize by BlurSizeScope, then through the ripple, and adds the ripple onto the frame.
 */
#include "show/qWobblingPictures.h"

#include <cmath>
#include <string>

#include "assets/qBitmap.h"
#include "core/globals.h"
#include "effects/qPostBlur.h"
#include "show/qShowFrame.h"
#include "timeline/qParameter.h"
#include "timeline/qPart.h"

namespace {

void setColour(qBitmap& picture, float alpha) {
    for (float& c : picture.color) c = alpha;
}

void place(qBitmap& picture, const Vec2& at) {
    picture.position[0] = at[0];
    picture.position[1] = at[1];
}

// Two passes in array order: every picture with an alpha curve is coloured first, then each
// picture with a position curve is placed at its wobbled spot and drawn.
void drawAll(WobblingPictures& pictures, float t, float progress) {
    for (WobblingPicture& w : pictures)
        if (w.picture && w.alpha) setColour(*w.picture, w.alpha->evaluate(progress));
    for (WobblingPicture& w : pictures) {
        if (!w.picture || !w.position) continue;
        place(*w.picture, wobbled(evaluate2D(*w.position, progress), t, w.phaseY, w.phaseX));
        w.picture->update(t);
    }
}

}  // namespace

// Example: a curve at (1, 2), t = 0 and both phases 0 give (1 + 0.3 * 1, 2 + 0.3 * 0) = (1.3, 2).
Vec2 wobbled(const Vec2& at, float t, float phaseY, float phaseX) {
    return {at[0] + kWobble * std::cos(t + phaseX), at[1] + kWobble * std::sin(t + phaseY)};
}

void setUpWobblingPicture(qBitmap& picture) {
    picture.blendMode = qBitmap::blendAdditive;
    // The half width is set outright from the aspect, but the half height is scaled from the
    // bitmap's current value, so each further call shrinks the height again.
    picture.halfSize[0] = static_cast<float>(0.3 * camera.aspect);
    picture.halfSize[1] *= 0.3f;
}

// The pictures are indexed like the specs. The first failed lookup returns false at once and
// leaves the later entries untouched.
bool lookUpWobbleCurves(qPart& part, WobblingPictures& pictures, const WobbleSpecs& specs) {
    for (size_t i = 0; i < specs.size(); ++i)
        if (!lookUp(part, std::string(specs[i].name) + "_pos", pictures[i].position)) return false;
    for (size_t i = 0; i < specs.size(); ++i) {
        if (!lookUp(part, std::string(specs[i].name) + "_alpha", pictures[i].alpha)) return false;
        pictures[i].phaseY = specs[i].phaseY;
        pictures[i].phaseX = specs[i].phaseX;
    }
    return true;
}

bool lookUpWobblePictures(qPart& part, WobblingPictures& pictures, const WobbleSpecs& specs, int skip) {
    for (size_t i = 0; i < specs.size(); ++i) {
        // The skipped entry keeps its picture pointer as it was; while that pointer is null,
        // drawAll leaves the entry out.
        if (static_cast<int>(i) == skip) continue;
        if (!lookUp(part, specs[i].name, pictures[i].picture)) return false;
    }
    // Set-up runs only after every lookup has succeeded, so a failure resizes no picture.
    for (size_t i = 0; i < specs.size(); ++i)
        if (static_cast<int>(i) != skip) setUpWobblingPicture(*pictures[i].picture);
    return true;
}

void drawWobblingPictures(WobblingPictures& pictures, qPostProcess& ripple, float t, float progress) {
    {
        BlurSizeScope size(kPictureBlurSize);
        // With a blur, the pictures go into the blur's capture and the blurred result is drawn
        // inside the ripple. Without one, the pictures are drawn straight into the ripple.
        if (qPostBlur* blur = demo.blur) {
            blur->begin();
            drawAll(pictures, t, progress);
            blur->end();
            ripple.begin();
            blur->draw();
            ripple.end();
        } else {
            ripple.begin();
            drawAll(pictures, t, progress);
            ripple.end();
        }
    }
    drawAdded(ripple);
}

void drawPictureByCurves(qBitmap& picture, const qParameter2D& position, const qParameter& alpha, float progress,
                         float t) {
    setColour(picture, alpha.evaluate(progress));
    place(picture, evaluate2D(position, progress));
    picture.update(t);
}

// With no blur, saved stays 0 and the destructor does nothing.
BlurSizeScope::BlurSizeScope(float size) {
    if (!demo.blur) return;
    saved = demo.blur->size;
    demo.blur->size = size;
}

BlurSizeScope::~BlurSizeScope() {
    if (demo.blur) demo.blur->size = saved;
}
