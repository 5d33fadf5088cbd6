#include "effects/qPostEffects.h"

#include <epoxy/gl.h>

#include <cmath>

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

void qPostLayeredBlur::drawFallback() {
    if (!enabled) return;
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
