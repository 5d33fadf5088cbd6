#pragma once
// Part six: the camera travels a straight path, turning as it goes, through a
// still cloud of 10000 glow particles before the first sky box, while the
// part's scene slides along its Y axis and reaches the screen only through a
// ripple and the demo's blur, added onto the sky and the cloud.
#include "core/qMath.h"
#include "effects/qParticlesNimbral.h"
#include "timeline/qPart.h"

class qPart6 : public qPart {
public:
    qPart6();
    ~qPart6() override;

    bool init() override;
    float update(float localTime) override;

    // The travel time from the window, the path's ends and their directions.
    void layPath();
    // Where the path is at c (0 at the start, 1 at the end) and the view
    // direction there (not normalised).
    Vec3 pathPosition(float c) const;
    Vec3 pathDirection(float c) const;
    // Places the camera at c and keeps the view direction in `direction`.
    void placeCameraOnPath(float c);
    // The path's parameter at the local time; 1 for a window of no length.
    float pathParameter(float localTime) const;

    qParticlesNimbralStatic1 particles;
    qScene* scene = nullptr;
    qPostProcess* ripple = nullptr;
    Vec3 startPosition{0, 0, 0};
    Vec3 endPosition{0, 0, 0};
    Vec3 direction{0, 0, 0};
    Vec3 startDirection{0, 0, 0};
    Vec3 endDirection{0, 0, 0};
    float travelTime = 0;
};
