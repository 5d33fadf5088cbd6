#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include "core/qMath.h"
#include "support/TestSupport.h"

TEST(FrustumGL, ReadsTheCurrentMatrices) {
    testsupport::GLContext gl;
    ASSERT_TRUE(gl.ok());
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-1, 1, -0.75, 0.75, 1, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0, 0, -10);
    glRotatef(30, 0, 1, 0);

    Frustum f;
    extractFrustum(f);

    Matrix4 p{}, m{};
    glGetFloatv(GL_PROJECTION_MATRIX, p.data());
    glGetFloatv(GL_MODELVIEW_MATRIX, m.data());
    Frustum g;
    extractFrustum(g, p, m);
    for (int i = 0; i < 6; ++i)
        for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(f.planes[i][k], g.planes[i][k]);

    // The origin of the object frame sits 10 units in front of the eye.
    EXPECT_TRUE(sphereInFrustum(f, 0, 0, 0, 0.5f));
    // Far behind the eye, and far beyond the far plane.
    Matrix4 toObject = m;
    ASSERT_TRUE(invertMatrix(toObject));
    Vec3 behind{0, 0, 20};  // eye space, behind the camera
    rotateVector(toObject, behind);
    EXPECT_FALSE(sphereInFrustum(f, behind[0] + toObject[12], behind[1] + toObject[13], behind[2] + toObject[14], 1));
    EXPECT_FALSE(sphereInFrustum(f, 0, 0, -500, 1));
}
