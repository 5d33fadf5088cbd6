/*
 * Rotation helpers for physics bodies. The turn functions rotate one coordinate pair of a vector
 * in place, and the rotation functions express cross products of axis vectors in degrees.
 */
#include "effects/qPhysBody.h"

#include <cmath>

#include "core/qMath.h"

namespace {

// Degrees per radian.
constexpr float kDegrees = 57.29578f;

// (a, b) := (a cos - b sin, b cos + a sin).
void turnPair(float& a, float& b, float degrees) {
    const double angle = degrees * kDegToRad;
    const double c = std::cos(angle), s = std::sin(angle);
    const float na = static_cast<float>(a * c - b * s);
    const float nb = static_cast<float>(b * c + a * s);
    a = na;
    b = nb;
}

}  // namespace

PhysBody::PhysBody(Vec3* position, Vec3* rotation, float mass) : position(position), rotation(rotation), mass(mass) {}

Vec3 rotationDegrees(const Vec3& a, const Vec3& b) { return vec3::scale(vec3::cross(vec3::sub(a, b), a), kDegrees); }

Vec3 frameRotationDegrees(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d) {
    const Vec3 sum = vec3::add(vec3::cross(vec3::sub(a, b), a), vec3::cross(vec3::sub(c, d), c));
    return vec3::scale(sum, kDegrees);
}

void turnX(Vec3& v, float degrees) { turnPair(v[1], v[2], degrees); }
// The pair is taken as (z, x) in that order, which keeps the turn about Y right-handed.
void turnY(Vec3& v, float degrees) { turnPair(v[2], v[0], degrees); }
void turnZ(Vec3& v, float degrees) { turnPair(v[0], v[1], degrees); }
