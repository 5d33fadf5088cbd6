#pragma once
// A point body of the physics system and the rotations its domains use.
#include "core/qMath.h"

struct PhysBody {
    PhysBody(Vec3* position, Vec3* rotation, float mass);

    Vec3* position;  // the vector the body moves (not owned)
    // Degrees: x azimuth about world Z, y elevation about Y (positive tips
    // forward towards -Z), z roll about the forward axis (not owned).
    Vec3* rotation;
    Vec3 forward{0, 0, 0};  // the body's +X, rebuilt from the angles at every step call
    Vec3 up{0, 0, 0};       // the body's +Z
    Vec3 velocity{0, 0, 0};
    Vec3 angularVelocity{0, 0, 0};  // degrees per second about world X, Y, Z
    float mass;
};

// (a - b) x a in degrees: for unit axes the small turn from a to b.
Vec3 rotationDegrees(const Vec3& a, const Vec3& b);
// rotationDegrees(a, b) + rotationDegrees(c, d): the turn of a whole frame
// given its forward (a to b) and up (c to d) axes.
Vec3 frameRotationDegrees(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d);

// Right-handed turns about the world axes by degrees.
void turnX(Vec3& v, float degrees);
void turnY(Vec3& v, float degrees);
void turnZ(Vec3& v, float degrees);
