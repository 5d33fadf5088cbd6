#pragma once
// The sample scenes' tests: a fixture over the sample archive with a GL
// context, the view they draw in (a cleared frame of the given size seen from
// `eye` with the show's lens, turned Z up as the parts turn their world unless
// `zUp` is off) and an object drawn inside its material.
#include <gtest/gtest.h>
#include <epoxy/gl.h>
#include <GL/glu.h>

#include <memory>
#include <string>

#include "assets/qGeomObject.h"
#include "assets/qMaterial.h"
#include "assets/qScene.h"
#include "core/globals.h"
#include "core/qMath.h"
#include "support/TestSupport.h"

namespace scenetest {

// The sample archive open, a 160 x 120 GL context and the shader node on.
class SampleArchiveScenes : public ::testing::Test {
protected:
    static constexpr int kWidth = 160;
    static constexpr int kHeight = 120;

    static void SetUpTestSuite() {
        testsupport::ScopedChdir cd(std::string(MORVANE_BINARY_DIR) + "/sample");
        fileSystem.open();
        gl = new testsupport::GLContext(kWidth, kHeight);
        shaderManager.enable = true;
        ready = gl->ok() && shaderManager.createContext();
    }
    static void TearDownTestSuite() {
        delete gl;
        gl = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(ready); }

    // The scene "data\scenes\<name>.xml" of the archive, loaded.
    std::unique_ptr<qScene> load(const std::string& name) {
        auto s = std::make_unique<qScene>();
        s->fileName = "data\\scenes\\" + name + ".xml";
        EXPECT_TRUE(s->init()) << name;
        return s;
    }

    static inline testsupport::GLContext* gl = nullptr;
    static inline bool ready = false;
};

inline void view(const Vec3& eye, const Vec3& target, int width, int height, bool zUp = true) {
    glViewport(0, 0, width, height);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(60, 4.0 / 3.0, 0.1, 4096);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(eye[0], eye[1], eye[2], target[0], target[1], target[2], 0, 1, 0);
    if (zUp) {
        glRotatef(-90, 1, 0, 0);
        glRotatef(180, 0, 0, 1);
    }
    glColor3f(1, 1, 1);
}

// The object inside its material as the parts draw it: the material taken
// off the object and begun around its draw (the object keeps it afterwards).
inline void drawInItsMaterial(qGeomObject& object) {
    qMaterial* material = object.material;
    object.material = nullptr;
    if (material) material->begin();
    object.update(0);
    if (material) material->end();
    object.material = material;
}

}  // namespace scenetest
