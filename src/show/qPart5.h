#pragma once
// Part five: a copy of the first object of its scene "scene" wrung every
// frame (each vertex's own angles chase a wandering target, the slower the
// farther the vertex lies from the origin), with a glow cloud, two sky boxes,
// all through the drain effect; one of four text scenes slides in through
// the blur and is added on; then the white flash and the filter picture.
#include <array>
#include <string>
#include <vector>

#include "assets/qBitmap.h"
#include "assets/qMesh.h"
#include "core/qMath.h"
#include "effects/qParticlesNimbral.h"
#include "timeline/qPart.h"

class qMaterial;
class qParameter;
class qPostDrain;
class qScene;

// Turns of v by `angle` radians, in single precision.
Vec3 rotateX(const Vec3& v, float angle);
Vec3 rotateY(const Vec3& v, float angle);
Vec3 rotateZ(const Vec3& v, float angle);

// The twist radius of a vertex: the square root of its distance from the origin.
float twistRadius(const Vec3& position);
// Share of the remaining angle a vertex closes in one step of `step` (the
// music's time step x 0.005): 1000 x step / radius, kept within [-1, 1] so
// that a long frame or a vertex at the origin cannot overshoot the target,
// and 0 for a step that is 0 or not a number.
float twistFraction(float step, float radius);
// Where the angles go at `time` seconds: 13 x (sin 0.1 t, sin 0.2 t, sin 0.12 t).
Vec3 twistTarget(float time);

// The text scene "indexText" picks: its value truncated toward zero, 0 to 3;
// -1 (no text) below 0 (after truncation), above 3 or not a number.
int textSceneIndex(float indexText);

class qPart5 : public qPart {
public:
    static constexpr int kTextScenes = 4;

    qPart5();
    ~qPart5() override;

    bool init() override;
    float update(float localTime) override;

    // The twisted copy of `source`, each vertex with its radius and angles 0.
    void prepareTwist(const qMeshTNV& source);
    // One step of the twist: every vertex's angles chase `target` by `step`,
    // its position is the source's turned by them; then normals and tangents.
    void twist(const Vec3& target, float step);

    qParticlesNimbralStatic3 glowCloud;
    qBitmap whiteQuad;
    qMeshTNV twisted;
    const qMeshTNV* sourceMesh = nullptr;
    qMaterial* objectMaterial = nullptr;
    std::vector<float> twistRadii;
    std::vector<Vec3> twistState;
    qScene* scene = nullptr;
    qPostDrain* drain = nullptr;
    std::array<qScene*, kTextScenes> textScenes{};
    qParameter* indexText = nullptr;
    qParameter* whiteColor = nullptr;
    qParameter* drainStrength = nullptr;
    qParameter* leftToRight = nullptr;
    qParameter* rota = nullptr;

private:
    void drawText(int index, float time);
};

// The names of the text scenes, by index.
extern const std::array<const char*, qPart5::kTextScenes> kTextSceneNames;
