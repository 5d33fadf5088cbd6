#pragma once
// Scalar, vector and matrix routines over plain float arrays.
#include <array>
#include <cmath>
#include <string>

class TiXmlNode;

using Vec2 = std::array<float, 2>;
using Vec3 = std::array<float, 3>;  // also an RGB colour
using Vec4 = std::array<float, 4>;

// 4x4 matrix in OpenGL's column-major order: element (row r, column c) is
// m[4c + r]; the translation is m[12], m[13], m[14].
using Matrix4 = std::array<float, 16>;

// Six planes (a, b, c, d), normal of unit length, inner side where
// a*x + b*y + c*z + d > 0; that value is the distance from the plane.
struct Frustum {
    enum Plane { Right, Left, Bottom, Top, Far, Near };
    std::array<Vec4, 6> planes{};
};

// Single-precision arithmetic on Vec3.
namespace vec3 {

inline Vec3 add(const Vec3& a, const Vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
inline Vec3 sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline Vec3 scale(const Vec3& a, float s) { return {a[0] * s, a[1] * s, a[2] * s}; }
inline Vec3 divide(const Vec3& a, float s) { return {a[0] / s, a[1] / s, a[2] / s}; }
// Per axis.
inline Vec3 multiply(const Vec3& a, const Vec3& b) { return {a[0] * b[0], a[1] * b[1], a[2] * b[2]}; }
inline float dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
inline float length(const Vec3& a) { return std::sqrt(dot(a, a)); }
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

constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;

// x - floor(x), in [0, 1).
float frac(float x);
// b * frac(a / b): in [0, b) for b > 0, in (b, 0] for b < 0.
float wrap(float a, float b);

void toSpherical(float x, float y, float z, float& radius, float& azimuth, float& elevation);
Vec3 fromSpherical(float radius, float azimuth, float elevation);

Matrix4& setIdentity(Matrix4& m);
void copyMatrix(Matrix4& destination, const Matrix4& source);
// a * b, the product OpenGL forms when it multiplies the current matrix a by b.
Matrix4 multiplyMatrix(const Matrix4& a, const Matrix4& b);
void setTranslation(Matrix4& m, float x, float y, float z);
void setScale(Matrix4& m, float x, float y, float z);
// The rotation glRotatef makes: angle in degrees about a unit axis.
void setRotation(Matrix4& m, float angle, float x, float y, float z);
// In place, Gauss-Jordan with full pivoting; false (m partly changed) when
// the product of the pivots falls below 1e-8 in magnitude.
bool invertMatrix(Matrix4& m);
// v = upper-left 3x3 of m times v.
void rotateVector(const Matrix4& m, Vec3& v);

// Planes from the current GL projection and modelview matrices.
void extractFrustum(Frustum& f);
// Planes from the given matrices (clip = projection * modelview).
void extractFrustum(Frustum& f, const Matrix4& projection, const Matrix4& modelview);
// False when the sphere lies wholly outside one plane (touching counts as outside).
bool sphereInFrustum(const Frustum& f, float x, float y, float z, float radius);

// Whitespace-separated numbers; on too few the target is left as it was.
void parseMatrix(Matrix4& m, const std::string& text);
void parseVec3(Vec3& v, const std::string& text);
void parseVec2(Vec2& v, const std::string& text);
// "%f %f %f %f\n..." one column per line.
std::string matrixToString(const Matrix4& m);
std::string vec3ToString(const Vec3& v);
std::string vec2ToString(const Vec2& v);

// <tag value="x,y,z"/>, the first attribute named "value": true only when all
// three numbers were read (the ones read are stored either way).
bool readValueVec3Strict(Vec3& out, TiXmlNode* parent, const std::string& tag);
// Columns from <row0> to <row2>, translation from <row3>; stops at the first
// row that cannot be read, keeping the rows stored before it.
bool readMatrixRows(Matrix4& m, TiXmlNode* parent);
