/*
 * Works on column-major float arrays so that matrices pass straight to and from OpenGL. It holds
 * angle helpers, the spherical conversions, which are inverses of each other with elevation
 * measured downward from the x-y plane, matrix building and in-place inversion, and the clip-space
 * frustum test. Text and XML parsing fill their targets only from complete data, apart from
 * readValueVec3Strict, which keeps partial reads.
 */
#include "core/qMath.h"

#include <epoxy/gl.h>
#include <tinyxml.h>

#include <cmath>
#include <utility>

#include "core/qXmlNode.h"
#include "core/textUtil.h"

float frac(float x) {
    double d = static_cast<double>(x);
    // Done in double; for x = -1e-9, 1 - 1e-9 rounds to 1.0f, which the next line clamps.
    float r = static_cast<float>(d - std::floor(d));
    // A tiny negative x rounds up to 1 in float; keep the result below 1.
    if (r >= 1.0f) r = std::nextafter(1.0f, 0.0f);
    return r;
}

// wrap(370, 360) gives 10 and wrap(-10, 360) gives 350.
float wrap(float a, float b) { return b * frac(a / b); }

void toSpherical(float x, float y, float z, float& radius, float& azimuth, float& elevation) {
    double r = std::sqrt(double(x) * x + double(y) * y + double(z) * z);
    radius = static_cast<float>(r);
    if (r == 0.0) {
        azimuth = 0;
        elevation = 0;
        return;
    }
    // Every point on the z axis gets an azimuth of 90.
    if (x == 0.0f)
        azimuth = y >= 0.0f ? 90.0f : -90.0f;
    else
        azimuth = static_cast<float>(std::atan2(double(y), double(x)) * kRadToDeg);
    double s = double(z) / r;
    // Clamped because rounding can push z/r just past 1, where asin gives NaN.
    if (s > 1.0) s = 1.0;
    if (s < -1.0) s = -1.0;
    // Positive z gives negative elevation: (0, 0, 2) gives radius 2, azimuth 90 and elevation -90,
    // and fromSpherical(2, 90, -90) returns (0, 0, 2) up to rounding.
    elevation = static_cast<float>(-std::asin(s) * kRadToDeg);
}

Vec3 fromSpherical(float radius, float azimuth, float elevation) {
    double a = azimuth * kDegToRad;
    double e = elevation * kDegToRad;
    double r = radius;
    return {static_cast<float>(r * std::cos(e) * std::cos(a)), static_cast<float>(r * std::cos(e) * std::sin(a)),
            static_cast<float>(-r * std::sin(e))};
}

Matrix4& setIdentity(Matrix4& m) {
    m.fill(0.0f);
    m[0] = m[5] = m[10] = m[15] = 1.0f;
    return m;
}

void copyMatrix(Matrix4& destination, const Matrix4& source) { destination = source; }

Matrix4 multiplyMatrix(const Matrix4& a, const Matrix4& b) {
    Matrix4 r{};
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float s = 0;
            // Element (row, k) of a times element (k, c) of b, each indexed as 4*column + row.
            for (int k = 0; k < 4; ++k) s += a[4 * k + row] * b[4 * c + k];
            r[4 * c + row] = s;
        }
    return r;
}

void setTranslation(Matrix4& m, float x, float y, float z) {
    m[12] = x;
    m[13] = y;
    m[14] = z;
}

// Writes only the diagonal, so it replaces any rotation already there rather than composing with
// it.
void setScale(Matrix4& m, float x, float y, float z) {
    m[0] = x;
    m[5] = y;
    m[10] = z;
}

void setRotation(Matrix4& m, float angle, float x, float y, float z) {
    double a = angle * kDegToRad;
    float s = static_cast<float>(std::sin(a));
    float c = static_cast<float>(std::cos(a));
    float t = 1.0f - c;
    // The axis is not normalised here; a non-unit axis scales as well as rotates.
    m[0] = x * x * t + c;
    m[1] = x * y * t + z * s;
    m[2] = x * z * t - y * s;
    m[4] = x * y * t - z * s;
    m[5] = y * y * t + c;
    m[6] = y * z * t + x * s;
    m[8] = x * z * t + y * s;
    m[9] = y * z * t - x * s;
    m[10] = z * z * t + c;
    m[3] = m[7] = m[11] = m[12] = m[13] = m[14] = 0.0f;
    m[15] = 1.0f;
}

bool invertMatrix(Matrix4& m) {
    int pivotRow[4] = {0, 0, 0, 0};
    int pivotCol[4] = {0, 0, 0, 0};
    double product = 1.0;
    for (int k = 0; k < 4; ++k) {
        // Searches the unprocessed lower-right block for the entry of largest magnitude and moves
        // it to (k, k) by the swaps below.
        float pivot = m[5 * k];
        int pi = k, pj = k;
        for (int i = k; i < 4; ++i)
            for (int j = k; j < 4; ++j)
                if (std::fabs(m[4 * i + j]) > std::fabs(pivot)) {
                    pivot = m[4 * i + j];
                    pi = i;
                    pj = j;
                }
        pivotRow[k] = pi;
        pivotCol[k] = pj;
        product *= pivot;
        // Scaling the identity by 0.001 gives products of 1e-3, 1e-6 and then 1e-9, so it returns
        // false at k = 2 with the first two pivots already applied.
        if (std::fabs(product) < 1e-8) return false;
        if (pi != k)
            for (int t = 0; t < 4; ++t) {
                float v = m[4 * k + t];
                m[4 * k + t] = m[4 * pi + t];
                m[4 * pi + t] = -v;
            }
        if (pj != k)
            for (int t = 0; t < 4; ++t) {
                float v = m[4 * t + k];
                m[4 * t + k] = m[4 * t + pj];
                m[4 * t + pj] = -v;
            }
        for (int t = 0; t < 4; ++t)
            if (t != k) m[4 * t + k] /= -pivot;
        for (int r = 0; r < 4; ++r) {
            if (r == k) continue;
            for (int c = 0; c < 4; ++c)
                if (c != k) m[4 * r + c] += m[4 * k + c] * m[4 * r + k];
        }
        for (int c = 0; c < 4; ++c)
            if (c != k) m[4 * k + c] /= pivot;
        m[5 * k] = 1.0f / pivot;
    }
    // Swaps are undone in reverse order; k = 3 is skipped because its block is a single element
    // and never swaps.
    for (int k = 2; k >= 0; --k) {
        int j = pivotCol[k];
        if (j != k)
            for (int t = 0; t < 4; ++t) {
                float v = m[4 * j + t];
                m[4 * j + t] = m[4 * k + t];
                m[4 * k + t] = -v;
            }
        int i = pivotRow[k];
        if (i != k)
            for (int t = 0; t < 4; ++t) {
                float v = m[4 * t + i];
                m[4 * t + i] = m[4 * t + k];
                m[4 * t + k] = -v;
            }
    }
    return true;
}

// Reads only the upper-left 3x3 block, so translation is ignored and this suits directions, not
// points.
void rotateVector(const Matrix4& m, Vec3& v) {
    float x = v[0], y = v[1], z = v[2];
    v[0] = m[0] * x + m[4] * y + m[8] * z;
    v[1] = m[1] * x + m[5] * y + m[9] * z;
    v[2] = m[2] * x + m[6] * y + m[10] * z;
}

void extractFrustum(Frustum& f) {
    Matrix4 projection{}, modelview{};
    // Reads the matrices of the current GL context.
    glGetFloatv(GL_PROJECTION_MATRIX, projection.data());
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview.data());
    extractFrustum(f, projection, modelview);
}

void extractFrustum(Frustum& f, const Matrix4& projection, const Matrix4& modelview) {
    Matrix4 c = multiplyMatrix(projection, modelview);
    // Because of column-major storage, row r of the clip matrix is elements r, 4+r, 8+r and 12+r.
    auto row = [&c](int r) { return Vec4{c[r], c[4 + r], c[8 + r], c[12 + r]}; };
    Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    auto combine = [](const Vec4& a, const Vec4& b, float sign) {
        return Vec4{a[0] + sign * b[0], a[1] + sign * b[1], a[2] + sign * b[2], a[3] + sign * b[3]};
    };
    // Each plane is the fourth row plus or minus one of the first three.
    f.planes[Frustum::Right] = combine(r3, r0, -1);
    f.planes[Frustum::Left] = combine(r3, r0, 1);
    f.planes[Frustum::Bottom] = combine(r3, r1, 1);
    f.planes[Frustum::Top] = combine(r3, r1, -1);
    f.planes[Frustum::Far] = combine(r3, r2, -1);
    f.planes[Frustum::Near] = combine(r3, r2, 1);
    // Dividing all four terms by the normal's length makes the plane value a true distance.
    for (Vec4& p : f.planes) {
        float length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        // A degenerate plane (no normal) is left as it is rather than turned into NaN.
        if (length == 0.0f) continue;
        for (float& v : p) v /= length;
    }
}

bool sphereInFrustum(const Frustum& f, float x, float y, float z, float radius) {
    for (const Vec4& p : f.planes)
        if (p[0] * x + p[1] * y + p[2] * z + p[3] <= -radius) return false;
    return true;
}

namespace {
template <size_t N>
void parseFloats(std::array<float, N>& out, const std::string& text) {
    std::array<float, N> values{};
    // Parsed into a scratch array first, so fewer than N numbers leave the target as it was.
    if (scanFloats(text.c_str(), values.data(), static_cast<int>(N), ' ') == static_cast<int>(N)) out = values;
}
}  // namespace

void parseMatrix(Matrix4& m, const std::string& text) { parseFloats(m, text); }
void parseVec3(Vec3& v, const std::string& text) { parseFloats(v, text); }
void parseVec2(Vec2& v, const std::string& text) { parseFloats(v, text); }

std::string matrixToString(const Matrix4& m) {
    auto d = [&m](int i) { return static_cast<double>(m[i]); };
    return formatText("%f %f %f %f\n%f %f %f %f\n%f %f %f %f\n%f %f %f %f", d(0), d(1), d(2), d(3), d(4), d(5),
                      d(6), d(7), d(8), d(9), d(10), d(11), d(12), d(13), d(14), d(15));
}

std::string vec3ToString(const Vec3& v) {
    return formatText("%f %f %f", static_cast<double>(v[0]), static_cast<double>(v[1]), static_cast<double>(v[2]));
}

std::string vec2ToString(const Vec2& v) {
    return formatText("%f %f", static_cast<double>(v[0]), static_cast<double>(v[1]));
}

bool readValueVec3Strict(Vec3& out, TiXmlNode* parent, const std::string& tag) {
    const char* v = valueAttribute(parent, tag);
    if (!v) return false;
    float values[3];
    // Comma separated, unlike the space-separated parse functions.
    int n = scanFloats(v, values, 3, ',');
    // Only the values read are copied, so the uninitialised tail of values is never used.
    for (int i = 0; i < n; ++i) out[i] = values[i];
    return n == 3;
}

bool readMatrixRows(Matrix4& m, TiXmlNode* parent) {
    if (!parent) return false;
    static const char* const rows[4] = {"row0", "row1", "row2", "row3"};
    for (int k = 0; k < 4; ++k) {
        Vec3 v{0, 0, 0};
        if (!readValueVec3Strict(v, parent, rows[k])) return false;
        m[4 * k] = v[0];
        m[4 * k + 1] = v[1];
        m[4 * k + 2] = v[2];
        // Each row fills one column, and the fourth elements make the bottom row 0, 0, 0, 1.
        m[4 * k + 3] = k < 3 ? 0.0f : 1.0f;
    }
    return true;
}
