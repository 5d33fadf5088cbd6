#pragma once
// The GL state that a frame must leave as it found it: no pending error, the
// attribute, client attribute and matrix stacks at the same depths, and the
// same matrix mode. Used by the tests and, with MORVANE_GL_CHECK=1, by the
// main loop after every frame.
#include <string>

struct GLFrameState {
    int attribDepth = 0;
    int clientAttribDepth = 0;
    int modelviewDepth = 0;
    int projectionDepth = 0;
    int textureDepth = 0;  // of the active texture unit
    int matrixMode = 0;

    // Reads the state of the current context (which must exist).
    static GLFrameState capture();
};

// What a frame changed since `before`, and the GL error it left pending
// (which this reads, and so clears); "" when the frame left everything as
// it was.
std::string glFrameChanges(const GLFrameState& before);
