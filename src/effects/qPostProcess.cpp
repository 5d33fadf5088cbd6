/*
 * Runs a full-screen effect in three calls: begin and end capture the drawing between them into
 * the render target, and draw puts that capture back over the 2D view through the Cg program pair.
 * Each of the three first checks enabled, which is taken from openGL.postprocess when the effect
 * is built. When either program is missing, each hands over to the matching fallback, which does
 * nothing here. init loads the programs, points the "texture" sampler at the capture and lets
 * bindParameters register the settings. The list that settings returns drives setting,
 * readSettings and registerSettings, so a subclass only has to list its values.
 */
#include "effects/qPostProcess.h"

#include <epoxy/gl.h>

#include "assets/qMesh.h"
#include "core/globals.h"

void renderScreenQuad() {
    if (demo.screenQuad) demo.screenQuad->render();
}

void drawCapture(GLuint texture) {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    glColor3ub(255, 255, 255);
    renderScreenQuad();
}

qPostProcess::qPostProcess(const std::string& effectName) : name(effectName) {
    enabled = openGL.postprocess;
    target.name = "postprocess." + name;
    target.createTarget();
}

qPostProcess::~qPostProcess() = default;

void qPostProcess::bindParameters() {}

bool qPostProcess::init(const std::string& cgFile) {
    shader.loadVertexProgram(cgFile, "vsMain");
    shader.loadFragmentProgram(cgFile, "psMain");
    shader.setTexture("texture", target.texture.id);
    bindParameters();
    shader.unbind();
    return true;
}

std::vector<qPostSetting> qPostProcess::settings() { return {}; }

// A linear search over a freshly built settings() list: the first entry whose name matches wins,
// and an effect that keeps the default empty list always gets null.
float* qPostProcess::setting(const std::string& settingName) {
    for (const qPostSetting& s : settings())
        if (settingName == s.name) return s.value;
    return nullptr;
}

bool qPostProcess::hasPrograms() const { return shader.vertexProgram && shader.fragmentProgram; }

TextureReach qPostProcess::textureReach() const { return TextureReach::unknown(); }

void qPostProcess::readSettings(qXmlNode* node) {
    for (const qPostSetting& s : settings()) node->getFloat(node->parameters, s.name, *s.value, true);
}

void qPostProcess::registerSettings(qShader& program) {
    for (const qPostSetting& s : settings()) program.setFloat1(s.name, s.value);
}

void qPostProcess::begin() {
    if (!enabled) return;
    if (hasPrograms())
        target.begin();
    else
        beginFallback();
}

void qPostProcess::end() {
    if (!enabled) return;
    if (hasPrograms())
        target.end();
    else
        endFallback();
}

void qPostProcess::draw() {
    if (!enabled) return;
    if (!hasPrograms()) {
        drawFallback();
        return;
    }
    // Mipmap levels are made before the shader binds, sized from textureReach against the current
    // viewport; the default reach is unknown, so the whole chain is made.
    target.makeLevels(textureReach());
    shader.bind();
    camera.begin2D();
    drawCapture(target.texture.id);
    camera.end2D();
    shader.unbind();
}

void qPostProcess::beginFallback() {}
void qPostProcess::endFallback() {}
void qPostProcess::drawFallback() {}

qPostSinglePass::qPostSinglePass(const std::string& effectName, const std::string& file)
    : qPostProcess(effectName), cgFile(file) {}

bool qPostSinglePass::parse(qXmlNode* node) {
    if (!node) return false;
    readSettings(node);
    return init(cgFile);
}

void qPostSinglePass::bindParameters() { registerSettings(shader); }
