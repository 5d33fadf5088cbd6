#pragma once
// Part two: from a fixed camera, a spinning sky box and glow cloud seen
// through a 170-degree lens and the cube arms at the normal field of view,
// all torn by a glitch; over them six wobbling pictures, softened and
// rippled, the demo's "xochiquetzal", the filter picture and a white flash.
#include "assets/qBitmap.h"
#include "effects/qParticlesNimbral.h"
#include "show/qArms.h"
#include "show/qWobblingPictures.h"
#include "timeline/qPart.h"

class qPart2 : public qPart {
public:
    // The camera, the same every frame.
    static constexpr Vec3 kCameraPosition{0, 0, -15.979296f};
    static constexpr Vec3 kCameraTarget{-0.072257f, 0.013563f, -14.982001f};
    // The lens of the sky box and the cloud, degrees.
    static constexpr float kWideFovy = 170;

    qPart2();
    ~qPart2() override;
    bool init() override;
    float update(float localTime) override;

    qBitmap whiteQuad;
    // 01, 02, 03, 04, the demo's 05, 06.
    WobblingPictures pictures;
    qParameter2D* xochiquetzalPos = nullptr;
    qParameter* xochiquetzalAlpha = nullptr;
    qPostProcess* glitch = nullptr;
    qPostProcess* ripple = nullptr;
    qParticlesNimbralStatic2 particles;
    qArms arms;
    qParameter* whiteColor = nullptr;
};
