/*
 * Two shaders share the size setting through registerSettings, and each samples its own target.
 * Every stage checks ready, so a disabled blur, a size of 0 or a missing program skips begin, end
 * and draw together.
 */
#include "effects/qPostBlur.h"

#include <epoxy/gl.h>

#include "core/globals.h"

qPostBlur::qPostBlur() : qPostProcess("blur") { target2.name = "postprocess2." + name; }

std::vector<qPostSetting> qPostBlur::settings() { return {{"size", &size}}; }

bool qPostBlur::parse(qXmlNode* node) {
    if (!node) return false;
    readSettings(node);
    return init("gaussianblur.cg");
}

bool qPostBlur::init(const std::string& cgFile) {
    shader.loadVertexProgram(cgFile, "vsMain");
    shader.loadFragmentProgram(cgFile, "psHorizontal");
    shader.setTexture("texture", target.texture.id);
    registerSettings(shader);
    shader.unbind();

    // target2 must exist before its texture id is handed to shader2.
    target2.createTarget();
    shader2.loadVertexProgram(cgFile, "vsMain");
    shader2.loadFragmentProgram(cgFile, "psVertical");
    shader2.setTexture("texture", target2.texture.id);
    registerSettings(shader2);
    shader2.unbind();
    return true;
}

bool qPostBlur::ready() const {
    return enabled && size > 0 && hasPrograms() && shader2.vertexProgram && shader2.fragmentProgram;
}

void qPostBlur::begin() {
    if (ready()) target.begin();
}

void qPostBlur::end() {
    if (!ready()) return;
    target.end();
    shader.bind();
    camera.begin2D();  // stays open until draw
    target2.begin();
    target.makeLevels(TextureReach{});
    drawCapture(target.texture.id);
    target2.end();
    shader.unbind();
}

void qPostBlur::draw() {
    if (!ready()) return;
    target2.makeLevels(TextureReach{});
    shader2.bind();
    drawCapture(target2.texture.id);
    // Closes the 2D view that end opened, so draw must follow end.
    camera.end2D();
    shader2.unbind();
}
