#pragma once
// Helpers for the show's GL tests: a context shared by a suite, the camera
// reset between cases, and a stand-in for the demo's cube that records where
// each draw puts it.
#include <gtest/gtest.h>
#include <epoxy/gl.h>

#include <cmath>
#include <string>
#include <vector>

#include "assets/qGeomObject.h"
#include "core/globals.h"
#include "support/TestSupport.h"

namespace showtest {

// The model-view matrix of every draw of the cube, and the colour it had.
class RecordingCube : public qGeomObject {
public:
    float update(float time) override {
        Matrix4 m;
        glGetFloatv(GL_MODELVIEW_MATRIX, m.data());
        // The object's own transform, when on, moves it further.
        if (transformEnabled) {
            glPushMatrix();
            glTranslatef(pos[0], pos[1], pos[2]);
            glRotatef(rot[0], 0, 0, 1);
            glRotatef(rot[1], 0, 1, 0);
            glRotatef(rot[2], 1, 0, 0);
            glScalef(scale[0], scale[1], scale[2]);
            glGetFloatv(GL_MODELVIEW_MATRIX, m.data());
            glPopMatrix();
        }
        matrices.push_back(m);
        Vec4 c;
        glGetFloatv(GL_CURRENT_COLOR, c.data());
        colors.push_back(c);
        return time;
    }
    Vec3 origin(size_t draw) const { return {matrices[draw][12], matrices[draw][13], matrices[draw][14]}; }
    // Length of the draw's x axis: its scale.
    float scaleOf(size_t draw) const {
        const Matrix4& m = matrices[draw];
        return std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
    }
    std::vector<Matrix4> matrices;
    std::vector<Vec4> colors;
};

// The camera's settings as the sample show has them.
inline void resetCamera() {
    camera.fovy = 60;
    camera.aspect = 4.0 / 3.0;
    camera.zNear = 0.1;
    camera.zFar = 4096;
    for (float* v : {camera.position, camera.target}) v[0] = v[1] = v[2] = 0;
    camera.up[0] = 0;
    camera.up[1] = 1;
    camera.up[2] = 0;
    freeCamera.active = false;
}

inline Matrix4 modelview() {
    Matrix4 m;
    glGetFloatv(GL_MODELVIEW_MATRIX, m.data());
    return m;
}

// m times the point (x, y, z, 1).
inline Vec3 transformPoint(const Matrix4& m, const Vec3& p) {
    return {m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12], m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13],
            m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14]};
}

inline void expectNear(const Vec3& got, const Vec3& want, float tolerance, const std::string& what) {
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], tolerance) << what << " axis " << k;
}

}  // namespace showtest
