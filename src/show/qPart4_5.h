#pragma once
// Part four-and-a-half: along a camera path, the demo's second sky box, a
// wide still glow cloud and an attractor cloud coloured white, pink, red,
// orange and white by particle life; then white and black quads and the
// filter picture.
#include <array>

#include "assets/qBitmap.h"
#include "effects/qParticlesNimbral.h"
#include "timeline/qPart.h"

class qParameter;
struct qParameter3D;

// One key of the attractor cloud's colour ramp: position by particle life, RGB.
struct qRampKey {
    float position;
    float color[3];
};
extern const std::array<qRampKey, 5> kPart4_5Ramp;

// Empties the palette's keys (its wrap flag stays) and gives it the ramp.
void setPart4_5Ramp(qPalette& palette);

class qPart4_5 : public qPart {
public:
    qPart4_5();
    ~qPart4_5() override;

    bool init() override;
    float update(float localTime) override;

    qParticlesNimbralStatic4 attractorCloud;
    qParticlesNimbralStatic3 glowCloud;
    qBitmap whiteQuad;
    qBitmap blackQuad;
    qParameter3D* cameraPos = nullptr;
    qParameter3D* cameraDir = nullptr;
    qParameter* whiteColor = nullptr;
    qParameter* blackColor = nullptr;
};
