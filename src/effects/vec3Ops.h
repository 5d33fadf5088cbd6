/*
 * Free functions that build a new Vec3 from per-component float arithmetic, or change one in place
 * through addTo and subtractFrom. Each one reads only components 0 to 2 by index.
 */
#pragma once
// Small single-precision operations on Vec3 for the particle and body code.
#include <cmath>

#include "core/qMath.h"

namespace vec3 {

inline Vec3 add(const Vec3& a, const Vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
inline Vec3 sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline Vec3 scale(const Vec3& a, float s) { return {a[0] * s, a[1] * s, a[2] * s}; }
// Dividing by zero gives infinities or NaN under IEEE float rules rather than an error; finite can
// test the result.
inline Vec3 divide(const Vec3& a, float s) { return {a[0] / s, a[1] / s, a[2] / s}; }
// Per axis.
inline Vec3 multiply(const Vec3& a, const Vec3& b) { return {a[0] * b[0], a[1] * b[1], a[2] * b[2]}; }
inline float dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
inline float length(const Vec3& a) { return std::sqrt(dot(a, a)); }
// True only when no component is infinite or NaN.
inline bool finite(const Vec3& a) { return std::isfinite(a[0]) && std::isfinite(a[1]) && std::isfinite(a[2]); }
inline void addTo(Vec3& a, const Vec3& b) {
    a[0] += b[0];
    a[1] += b[1];
    a[2] += b[2];
}
inline void subtractFrom(Vec3& a, const Vec3& b) {
    a[0] -= b[0];
    a[1] -= b[1];
    a[2] -= b[2];
}

}  // namespace vec3
