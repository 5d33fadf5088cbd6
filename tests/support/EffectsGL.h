#pragma once
// The GL set-up of suites that draw through the post-processing effects: a
// context with the shader manager's Cg context made, and the window the render
// targets size themselves by.
//
//   static void SetUpTestSuite() { ready = testsupport::openEffectsContext(gl, kWidth, kHeight); }
//   void SetUp() override { testsupport::useEffectsWindow(GetParam(), kWidth, kHeight, 64); ... }
#include <epoxy/gl.h>

#include "core/globals.h"
#include "support/TestSupport.h"

namespace testsupport {

// A new width x height context in `gl`, with the shader manager on and its Cg
// context made; false when either failed.
inline bool openEffectsContext(GLContext*& gl, int width, int height) {
    gl = new GLContext(width, height);
    shaderManager.enable = true;
    return gl->ok() && shaderManager.createContext();
}

// Post-processing on, with framebuffer objects or from the back buffer; a
// window of width x height whose render targets are `texture` wide, without
// multisampling, and a viewport over it; lighting, blending and texturing
// off, a black clear colour.
inline void useEffectsWindow(bool fbo, int width, int height, int texture) {
    openGL.fbo = fbo;
    openGL.postprocess = true;
    mainWindow.width = width;
    mainWindow.height = height;
    mainWindow.texture = texture;
    mainWindow.multisample = 0;
    glViewport(0, 0, width, height);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glClearColor(0, 0, 0, 1);
}

}  // namespace testsupport
