/*
 * Wraps a Cg effect file. Options formatted with addOption become the compiler arguments; load
 * reads the file, creates the effect and picks the first pass of its last technique. beginPass and
 * endPass push the registered uniforms and set or reset that pass's state. The uniform setters
 * mirror qShader but look up effect parameters and do nothing until load has created the effect,
 * so they must follow load.
 */
#include "assets/qShaderEffect.h"

#include <cstdarg>
#include <cstdio>

#include "core/globals.h"

qShaderEffect::qShaderEffect() = default;

void qShaderEffect::addOption(const char* format, ...) {
    if (!format) return;
    // Each option is formatted into a 64 KiB buffer; vsnprintf truncates longer text.
    std::vector<char> text(65536);
    va_list args;
    va_start(args, format);
    std::vsnprintf(text.data(), text.size(), format, args);
    va_end(args);
    options.emplace_back(text.data());
}

bool qShaderEffect::load(const std::string& file) {
    if (!shaderManager.enable) return false;
    progressScreen.step(("load effect " + file).c_str());
    source = fileSystem.readFile(file);
    std::string text(reinterpret_cast<const char*>(source->data), source->size);

    std::vector<const char*> args;
    for (const std::string& o : options) args.push_back(o.c_str());
    // The null entry ends the argument array that cgCreateEffect reads.
    args.push_back(nullptr);

    // States are registered so the effect's GL state assignments are recognised, and Cg manages
    // texture parameters itself.
    cgGLRegisterStates(shaderManager.context);
    cgGLSetManageTextureParameters(shaderManager.context, CG_TRUE);
    effect = cgCreateEffect(shaderManager.context, text.c_str(), args.data());
    if (!effect) reportCgError(file.c_str(), "creating effect");

    technique = cgGetFirstTechnique(effect);
    if (!technique) return false;
    // Walks to the last technique; with three techniques the third is used.
    for (CGtechnique next = cgGetNextTechnique(technique); next; next = cgGetNextTechnique(next)) technique = next;
    pass = cgGetFirstPass(technique);
    return true;
}

void qShaderEffect::beginPass() {
    // Without a pass, nothing is pushed or set.
    if (!pass) return;
    pushUniforms(textureUniforms, floatUniforms, intUniforms, vec3Uniforms);
    // Uniforms are sent before the pass state is applied.
    cgSetPassState(pass);
}

void qShaderEffect::endPass() {
    if (!pass) return;
    for (const CgTextureBinding& t : textureUniforms) cgGLDisableTextureParameter(t.parameter);
    for (const auto& entry : floatUniforms) cgDisconnectParameter(entry.first);
    for (const auto& entry : intUniforms) cgDisconnectParameter(entry.first);
    for (const auto& entry : vec3Uniforms) cgDisconnectParameter(entry.first);
    // The pass state is reset after the parameters are disconnected.
    cgResetPassState(pass);
}

void qShaderEffect::setFloat1(const char* name, const float* value) {
    if (!effect) return;
    progressScreen.step((std::string("cg set float1 ") + name).c_str());
    if (!value) fatalError("UniformParameter1f: %s isn't valid (NULL)", name);
    // emplace keeps the first pointer registered under a name.
    floatUniforms.emplace(cgGetNamedEffectParameter(effect, name), value);
}

void qShaderEffect::setFloat3(const char* name, const float* vec3) {
    if (!effect) return;
    progressScreen.step((std::string("cg set float3 ") + name).c_str());
    if (!vec3) fatalError("UniformParameter3f: %s isn't valid (NULL)", name);
    vec3Uniforms.emplace(cgGetNamedEffectParameter(effect, name), vec3);
}

void qShaderEffect::setBool(const char* name, bool value) {
    if (!effect) return;
    progressScreen.step((std::string("cg set int1 ") + name).c_str());
    intUniforms.emplace(cgGetNamedEffectParameter(effect, name), value ? 1 : 0);
}

void qShaderEffect::setInt1(const char* name, int value) {
    if (!effect) return;
    progressScreen.step((std::string("cg set int1 ") + name).c_str());
    intUniforms.emplace(cgGetNamedEffectParameter(effect, name), value);
}

void qShaderEffect::setTexture(const char* name, GLuint texture) {
    if (!effect || texture == 0) return;
    progressScreen.step((std::string("cg set texture ") + name).c_str());
    // A texture of 0 was rejected above, and repeated names add further bindings.
    textureUniforms.push_back({texture, cgGetNamedEffectParameter(effect, name)});
}
