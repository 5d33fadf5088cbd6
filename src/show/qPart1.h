#pragma once
// Part one: a camera on curves flies through a still glow cloud around the
// slowly turning, glowing "henger" object while 1000 copies of the demo's cube,
// scattered and turned at random, gather into a 10 x 10 x 10 grid.
#include <vector>

#include <epoxy/gl.h>

#include "assets/qBitmap.h"
#include "core/qMath.h"
#include "effects/qParticlesNimbral.h"
#include "timeline/qPart.h"

class qGeomObject;
class qLightObject;

class qPart1 : public qPart {
public:
    static constexpr int kGridSide = 10;
    static constexpr int kCubes = kGridSide * kGridSide * kGridSide;

    qPart1();
    ~qPart1() override;

    bool init() override;
    float update(float localTime) override;

    // Lays out the cubes' start and grid tables from srand(0).
    void layCubes();
    // Moves every cube to where it is at g = t / gathering time: for g in
    // [0, 1] an ease from start to grid with the turn falling to none; below
    // 0 placed as at |g| and turned beyond the start rotation; above 1 or not
    // a number the cubes stay as they are.
    void gather(float g);
    // The gathering at local time t: g = t / gathering time. A window of
    // 2 s gives no time to gather (the cubes keep where they are), a shorter
    // one a negative time.
    void gatherAt(float t);

    qBitmap blackQuad;
    qBitmap whiteQuad;
    qScene* henger = nullptr;
    qGeomObject* hengerObject = nullptr;
    GLuint hengerTexture = 0;
    float gatheringTime = 0;
    qLightObject* hengerLight = nullptr;
    qParameter* blackColor = nullptr;
    qParameter* whiteColor = nullptr;
    qParameter* selfillumStrength = nullptr;
    qParameter3D* cameraPos = nullptr;
    qParameter3D* cameraDir = nullptr;
    std::vector<Vec3> startPositions;
    std::vector<Vec3> startRotations;
    std::vector<Vec3> gridPositions;
    std::vector<Vec3> positions;
    std::vector<Vec3> rotations;
    qParticlesNimbralStatic1 particles;

private:
    void drawCubes(float t);
};
