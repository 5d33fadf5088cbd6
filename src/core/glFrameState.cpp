/*
 * Snapshots the attribute and matrix stack depths and the matrix mode, then reports, in one
 * comma-separated string, the pending GL errors and every snapshot field that differs afterwards.
 * capture is called before the frame and glFrameChanges after it, with the same context current.
 */
#include "core/glFrameState.h"

#include <epoxy/gl.h>

namespace {

int integer(GLenum what) {
    // Starts at 0, so a query that writes nothing gives 0.
    GLint v = 0;
    glGetIntegerv(what, &v);
    return v;
}

const char* errorName(GLenum e) {
    switch (e) {
    case GL_INVALID_ENUM: return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE: return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION";
    case GL_STACK_OVERFLOW: return "GL_STACK_OVERFLOW";
    case GL_STACK_UNDERFLOW: return "GL_STACK_UNDERFLOW";
    case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY";
    case GL_INVALID_FRAMEBUFFER_OPERATION: return "GL_INVALID_FRAMEBUFFER_OPERATION";
    // Codes not listed here all show the same generic text.
    default: return "GL error";
    }
}

std::string modeName(int mode) {
    switch (mode) {
    case GL_MODELVIEW: return "GL_MODELVIEW";
    case GL_PROJECTION: return "GL_PROJECTION";
    case GL_TEXTURE: return "GL_TEXTURE";
    case GL_COLOR: return "GL_COLOR";
    // Modes without a name here print as their decimal value.
    default: return std::to_string(mode);
    }
}

// Adds an entry only when the value changed, for example "modelview stack 1 -> 2", with ", "
// between entries.
void compare(std::string& out, const char* what, int before, int after) {
    if (before == after) return;
    if (!out.empty()) out += ", ";
    out += std::string(what) + " " + std::to_string(before) + " -> " + std::to_string(after);
}

}  // namespace

GLFrameState GLFrameState::capture() {
    GLFrameState s;
    s.attribDepth = integer(GL_ATTRIB_STACK_DEPTH);
    s.clientAttribDepth = integer(GL_CLIENT_ATTRIB_STACK_DEPTH);
    s.modelviewDepth = integer(GL_MODELVIEW_STACK_DEPTH);
    s.projectionDepth = integer(GL_PROJECTION_STACK_DEPTH);
    s.textureDepth = integer(GL_TEXTURE_STACK_DEPTH);
    s.matrixMode = integer(GL_MATRIX_MODE);
    return s;
}

std::string glFrameChanges(const GLFrameState& before) {
    std::string out;
    // Every pending error is read: GL may keep one per kind.
    for (GLenum e = glGetError(), n = 0; e != GL_NO_ERROR && n < 8; e = glGetError(), ++n) {
        if (!out.empty()) out += ", ";
        out += errorName(e);
    }
    // Captured after the errors are drained, so any error raised by capture's own queries stays
    // pending rather than being reported here.
    const GLFrameState after = GLFrameState::capture();
    compare(out, "attribute stack", before.attribDepth, after.attribDepth);
    compare(out, "client attribute stack", before.clientAttribDepth, after.clientAttribDepth);
    compare(out, "modelview stack", before.modelviewDepth, after.modelviewDepth);
    compare(out, "projection stack", before.projectionDepth, after.projectionDepth);
    compare(out, "texture stack", before.textureDepth, after.textureDepth);
    if (before.matrixMode != after.matrixMode) {
        if (!out.empty()) out += ", ";
        // The matrix mode is reported by name, not number, for example "matrix mode GL_MODELVIEW
        // -> GL_PROJECTION".
        out += "matrix mode " + modeName(before.matrixMode) + " -> " + modeName(after.matrixMode);
    }
    return out;
}
