#pragma once
// Part three: from a fixed camera, a spinning sky box, a spinning tunnel of
// 900 cubes on a torus, a glow cloud and a small cube-arms figure, all seen
// through the screen effect that "postEffect" chooses each frame (pixel,
// fish-eye, radial blur or none), pulsing with "wrum"; over them six
// wobbling pictures, softened and rippled, the demo's "yappan" and
// "xochiquetzal" and the filter picture.
#include <memory>

#include "effects/qParticlesNimbral.h"
#include "show/qArms.h"
#include "show/qCubes.h"
#include "show/qWobblingPictures.h"
#include "timeline/qPart.h"

class qPostFishEye;
class qPostPixel;
class qPostRadialBlur;

// The effect of a frame: the integer part of "postEffect" (toward zero).
enum class Part3Effect { Pixel, FishEye, RadialBlur, None };
Part3Effect chooseEffect(float postEffect);

class qPart3 : public qPart {
public:
    static constexpr Vec3 kCameraPosition{8.808312f, 0.842542f, -24.16211f};
    static constexpr Vec3 kCameraTarget{8.694547f, 0.99440396f, -23.180277f};
    static constexpr float kWideFovy = 170;
    // "wrum" rests at kWrumRest and rises to kWrumPeak within kWrumDelta of
    // progress around each of its keys.
    static constexpr float kWrumPeak = 0.05f;
    static constexpr float kWrumDelta = 0.005f;
    static constexpr float kWrumRest = 0.001f;

    qPart3();
    ~qPart3() override;
    bool init() override;
    float update(float localTime) override;

    // Writes the chosen effect's setting from the curves at the progress;
    // null for no effect.
    qPostProcess* prepareEffect(Part3Effect effect, float progress);

    qPostPixel* pixel = nullptr;
    qPostFishEye* fishEye = nullptr;
    qPostRadialBlur* radialBlur = nullptr;
    qArms arms;
    std::unique_ptr<qCubeTorusTunnel> tunnel;
    qParticlesNimbralStatic3 particles;
    qParameter* postEffect = nullptr;
    qParameter* fishEyeStrength = nullptr;
    qParameter* wrum = nullptr;
    // 07 .. 12.
    WobblingPictures pictures;
    qParameter2D* xochiquetzalPos = nullptr;
    qParameter2D* yappanPos = nullptr;
    qParameter* xochiquetzalAlpha = nullptr;
    qParameter* yappanAlpha = nullptr;
    qPostProcess* ripple = nullptr;
};
