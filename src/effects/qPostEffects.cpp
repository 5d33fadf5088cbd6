#include "effects/qPostEffects.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/globals.h"

qPostDrain::qPostDrain() : qPostSinglePass("drain", "drain.cg") {}
std::vector<qPostSetting> qPostDrain::settings() { return {{"strength", &strength}}; }

qPostFishEye::qPostFishEye() : qPostSinglePass("fishEye", "fishEye.cg") {}
std::vector<qPostSetting> qPostFishEye::settings() { return {{"strength", &strength}}; }

qPostGlitch::qPostGlitch() : qPostSinglePass("glitch", "glitch.cg") {}
std::vector<qPostSetting> qPostGlitch::settings() {
    return {{"fill", &fill},         {"pmul", &pmul},
            {"offset", &offset},     {"amp", &amp},
            {"freq", &freq},         {"sin_offset", &sin_offset},
            {"vert_offset", &vert_offset}, {"coloring", &coloring}};
}

qPostPixel::qPostPixel() : qPostSinglePass("pixel", "pixel.cg") {}
std::vector<qPostSetting> qPostPixel::settings() { return {{"size", &size}}; }

qPostRadialBlur::qPostRadialBlur() : qPostLayeredBlur("radialBlur", "radialblur.cg") {}
std::vector<qPostSetting> qPostRadialBlur::settings() {
    return {{"strength", &strength}, {"shape", &shape}, {"res", &res}};
}

void qPostRadialBlur::layerCorners(float c, float st[4][2]) const {
    const float d = c / 3;
    const float corners[4][2] = {{1 - d, 1 - d}, {d, 1 - d}, {d, d}, {1 - d, d}};
    for (int i = 0; i < 4; ++i) {
        st[i][0] = corners[i][0];
        st[i][1] = corners[i][1];
    }
}

TextureReach qPostRadialBlur::textureReach() const {
    // The copy i of 10 samples at 0.5 + d (1 - k reach), k = i / 9, with
    // reach = a + b |d| over |d| <= 0.7072: the mapping's stretch along and
    // across d is 1 - k (a + 2 b |d|) and 1 - k (a + b |d|), largest in size
    // at k = 0 or 1 and |d| = 0 or its most.
    if (!std::isfinite(strength) || !std::isfinite(shape)) return TextureReach::unknown();
    const float c = std::min(std::max(1 - shape, 0.0f), 1.0f);
    const float a = strength * 0.2f * (1 - c);
    const float b = strength * 0.4f * c;
    const float far = 0.7072f;
    const float candidates[] = {1, 1 - a, 1 - a - b * far, 1 - a - 2 * b * far};
    float most = 0;
    for (float v : candidates) most = std::max(most, std::fabs(v));
    // A little over, for the rounding of the derivatives.
    return {most * 1.001f, 0};
}

namespace {
// The 2D view's aspect as the effects' vertex programs take it.
float viewAspect() { return std::max(static_cast<float>(camera.aspect), 0.01f); }
}  // namespace

TextureReach qPostDrain::textureReach() const {
    // d = (uv - 0.5) (a, 1), r = |d|, rim = |(a, 1)| / 2, c = max(1 - r / rim, 0),
    // q = c^2; the point goes to g R(t) d with g = 1 + 4 s q and the angle
    // t = 8 s q / (r + 0.04), then back by (a, 1). Along d the mapping
    // stretches by g + r g', across it by g, and r t' shears it, so it stretches by
    // at most |g| + |r g'| + |g| |r t'|, with |r g'| <= 2 |s| and
    // |r t'| <= 8 |s| (2 / rim + 1 / (4 x 0.04)); the aspect adds a factor max(a, 1 / a).
    if (!std::isfinite(strength)) return TextureReach::unknown();
    const float a = viewAspect();
    const float rim = 0.5f * std::sqrt(a * a + 1);
    const float s = std::fabs(strength);
    const float g = 1 + 4 * s;
    const float shear = 8 * s * (2 / rim + 1 / (4 * 0.04f));
    const float most = (g + 2 * s + g * shear) * std::max(a, 1 / a);
    return {most * 1.001f, 0};
}

TextureReach qPostGlitch::textureReach() const {
    if (!std::isfinite(amp) || !std::isfinite(coloring) || !std::isfinite(vert_offset) ||
        vert_offset != std::floor(vert_offset))
        return TextureReach::unknown();
    // Within a band the picture only moves; from band to band the slide and
    // the red and blue copies' split change by at most twice their size.
    return {1, 2 * std::fabs(amp) * (0.15f + 0.25f * std::fabs(coloring)) * 1.001f};
}

TextureReach qPostPixel::textureReach() const {
    // Every pixel samples its cell's middle: no farther from its own place
    // than a cell (size, size a), so neighbours differ by their own step plus
    // at most two cells.
    if (!std::isfinite(size)) return TextureReach::unknown();
    const float cell = std::max(size, 0.0001f) * std::max(1.0f, viewAspect());
    return {1, 2 * cell * 1.001f};
}

TextureReach qPostFishEye::textureReach() const {
    // 0.5 + d s(d), s = 1 - k (1 - r2), k = 0.4 strength, r2 = |(a dx, dy)|^2 / c
    // with c = (a^2 + 1) / 4, so 0 <= r2 <= 1 and |d|^2 <= 1/2: the mapping
    // stretches by at most max |s| + |d| |grad s| <= max(1, |1 - k|) + |k| max(a^2, 1) / c.
    if (!std::isfinite(strength)) return TextureReach::unknown();
    const float a = viewAspect();
    const float k = 0.4f * strength;
    const float c = 0.25f * (a * a + 1);
    const float most = std::max(1.0f, std::fabs(1 - k)) + std::fabs(k) * std::max(a * a, 1.0f) / c;
    return {most * 1.001f, 0};
}

TextureReach qPostRipple::textureReach() const {
    // uv + away / (a, 1) x slope x amp x 0.012, |slope| <= 1: the move is at
    // most amp x 0.012 x max(1, 1 / a) anywhere, so neighbours differ by the
    // screen quad's step plus twice that.
    if (!std::isfinite(amp)) return TextureReach::unknown();
    const float most = std::fabs(amp) * 0.012f * std::max(1.0f, 1 / viewAspect());
    return {1, 2 * most * 1.001f};
}

qPostRipple::qPostRipple() : qPostSinglePass("ripple", "ripple.cg") {}
std::vector<qPostSetting> qPostRipple::settings() {
    return {{"amp", &amp}, {"freq", &freq}, {"phase", &phase}, {"shadow", &shadow}};
}

qPostMotionBlur::qPostMotionBlur() : qPostLayeredBlur("motionBlur", "motionblur.cg") {}
std::vector<qPostSetting> qPostMotionBlur::settings() { return {{"angle", &angle}, {"len", &len}, {"res", &res}}; }

void qPostMotionBlur::layerCorners(float c, float st[4][2]) const {
    const double turn = 6.283185307179586 * static_cast<double>(angle);
    const float dx = static_cast<float>(std::cos(turn) * static_cast<double>(c) / 3);
    const float dy = static_cast<float>(std::sin(turn) * static_cast<double>(c) / 3);
    const float corners[4][2] = {{1 + dx, 1 + dy}, {dx, 1 + dy}, {dx, dy}, {1 + dx, dy}};
    for (int i = 0; i < 4; ++i) {
        st[i][0] = corners[i][0];
        st[i][1] = corners[i][1];
    }
}

std::vector<float> fallbackLayerOffsets(float length, float res) {
    std::vector<float> offsets;
    if (!(length > 0)) return offsets;
    float step = 0.01f / res;
    if (!(step > 0)) return offsets;
    if (length / step > static_cast<float>(kMaxFallbackLayers)) step = length / kMaxFallbackLayers;
    for (float c = 0; c < length && offsets.size() < static_cast<size_t>(kMaxFallbackLayers);) {
        offsets.push_back(c);
        const float next = c + step;
        if (!(next > c)) break;
        c = next;
    }
    return offsets;
}

float fallbackWeightSum(const std::vector<float>& offsets, float length) {
    float sum = 0;
    for (float c : offsets) {
        const float w = 1 - c / length;
        sum += w * w;
    }
    return sum;
}

void qPostLayeredBlur::beginFallback() {
    if (enabled) target.begin();
}

void qPostLayeredBlur::endFallback() {
    if (enabled) target.end();
}

TextureReach qPostLayeredBlur::fallbackReach() const {
    float most = 1;
    for (float c : fallbackLayerOffsets(layerLength(), layerRes())) {
        float st[4][2];
        layerCorners(c, st);
        most = std::max({most, std::fabs(st[0][0] - st[1][0]), std::fabs(st[1][1] - st[2][1])});
    }
    return {most * 1.001f, 0};
}

void qPostLayeredBlur::drawFallback() {
    if (!enabled) return;
    target.makeLevels(fallbackReach());
    const float a = static_cast<float>(camera.aspect);
    const float corners[4][2] = {{a, 1}, {-a, 1}, {-a, -1}, {a, -1}};
    camera.begin2D();
    drawCapture(target.texture.id);  // the unmoved picture, blended as the caller set
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const float length = layerLength();
    const std::vector<float> offsets = fallbackLayerOffsets(length, layerRes());
    const float sum = fallbackWeightSum(offsets, length);
    for (float c : offsets) {
        const float w = 1 - c / length;
        glColor4f(1, 1, 1, 2 * w * w / sum);
        float st[4][2];
        layerCorners(c, st);
        glBegin(GL_QUADS);
        for (int i = 0; i < 4; ++i) {
            glTexCoord2f(st[i][0], st[i][1]);
            glVertex2f(corners[i][0], corners[i][1]);
        }
        glEnd();
    }
    glDisable(GL_BLEND);
    camera.end2D();
}
