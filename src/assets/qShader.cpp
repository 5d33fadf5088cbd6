#include "assets/qShader.h"

#include "core/globals.h"
#include "core/messages.h"

std::string programSourceText(const unsigned char* data, size_t size) {
    // Null data gives an empty text.
    if (!data) return std::string();
    std::string text(reinterpret_cast<const char*>(data), size);
    // Anything after the last closing brace is dropped.
    size_t last = text.rfind('}');
    if (last != std::string::npos) text.resize(last + 1);
    return text;
}

qShader::qShader() = default;

CGprogram qShader::loadProgram(const std::string& file, const std::string& entry, bool vertex) {
    const std::string path = "data\\shader\\" + file;
    progressScreen.step(((vertex ? "load vertex program " : "load fragment program ") + entry).c_str());
    qFileBuffer* buffer = fileSystem.readFile(path);
    std::string text = programSourceText(buffer->data, buffer->size);
    CGprogram program = cgCreateProgram(shaderManager.context, CG_SOURCE, text.c_str(),
                                        vertex ? shaderManager.vertexProfile : shaderManager.fragmentProfile,
                                        entry.c_str(), nullptr);
    // The dump runs, when enabled, before program is checked, and is named after the path and
    // entry point.
    if (shaderManager.dumpArb) dumpCompiledProgram(program, path + "." + entry);
    if (program) {
        // Compiles only when Cg has not compiled it yet, then loads it into GL.
        if (!cgIsProgramCompiled(program)) cgCompileProgram(program);
        cgGLLoadProgram(program);
    }
    return program;
}


// Float and vec3 values are read through their pointers here, so changes made between binds are
// picked up. Textures are set and then enabled.
void pushUniforms(const std::vector<CgTextureBinding>& textures, const std::map<CGparameter, const float*>& floats,
                  const std::map<CGparameter, int>& ints, const std::map<CGparameter, const float*>& vec3s) {
    for (const CgTextureBinding& t : textures) {
        cgGLSetTextureParameter(t.parameter, t.texture);
        cgGLEnableTextureParameter(t.parameter);
    }
    for (const auto& [handle, value] : floats) cgSetParameter1f(handle, *value);
    for (const auto& [handle, value] : ints) cgSetParameter1i(handle, value);
    for (const auto& [handle, v] : vec3s) cgSetParameter3f(handle, v[0], v[1], v[2]);
}

void qShader::loadVertexProgram(std::string file, const std::string& entry) {
    // With shaders disabled, the program keeps its earlier value, null by default.
    if (!shaderManager.enable) return;
    vertexProgram = loadProgram(file, entry, true);
}

void qShader::loadFragmentProgram(std::string file, const std::string& entry) {
    if (!shaderManager.enable) return;
    fragmentProgram = loadProgram(file, entry, false);
}

void qShader::bind() {
    if (vertexProgram) {
        cgGLEnableProfile(shaderManager.vertexProfile);
        cgGLBindProgram(vertexProgram);
    }
    if (fragmentProgram) {
        cgGLEnableProfile(shaderManager.fragmentProfile);
        cgGLBindProgram(fragmentProgram);
    }
    // Uniforms are pushed only when both programs exist, matching the set calls.
    if (!vertexProgram || !fragmentProgram) return;
    pushUniforms(textureUniforms, floatUniforms, intUniforms, vec3Uniforms);
}

void qShader::unbind() {
    if (vertexProgram) {
        cgGLDisableProfile(shaderManager.vertexProfile);
        cgGLUnbindProgram(shaderManager.vertexProfile);
    }
    if (fragmentProgram) {
        cgGLDisableProfile(shaderManager.fragmentProfile);
        cgGLUnbindProgram(shaderManager.fragmentProfile);
    }
    if (!vertexProgram || !fragmentProgram) return;
    for (const CgTextureBinding& t : textureUniforms) cgGLDisableTextureParameter(t.parameter);
    for (const auto& entry : floatUniforms) cgDisconnectParameter(entry.first);
    for (const auto& entry : intUniforms) cgDisconnectParameter(entry.first);
    for (const auto& entry : vec3Uniforms) cgDisconnectParameter(entry.first);
}

void qShader::setFloat1(const char* name, const float* value) {
    if (!vertexProgram || !fragmentProgram) return;
    progressScreen.step((std::string("cg set float1 ") + name).c_str());
    if (!value) fatalError("UniformParameter1f: %s isn't valid (NULL)", name);
    // emplace keeps an existing key, so registering the same name twice keeps the first pointer.
    floatUniforms.emplace(cgGetNamedParameter(fragmentProgram, name), value);
}

void qShader::setFloat3(const char* name, const float* vec3) {
    if (!vertexProgram || !fragmentProgram) return;
    progressScreen.step((std::string("cg set float3 ") + name).c_str());
    if (!vec3) fatalError("UniformParameter3f: %s isn't valid (NULL)", name);
    vec3Uniforms.emplace(cgGetNamedParameter(fragmentProgram, name), vec3);
}

void qShader::setBool(const char* name, bool value) {
    if (!vertexProgram || !fragmentProgram) return;
    progressScreen.step((std::string("cg set int1 ") + name).c_str());
    // Stored as 1 or 0 in the same map as setInt1, under the same first-wins rule.
    intUniforms.emplace(cgGetNamedParameter(fragmentProgram, name), value ? 1 : 0);
}

void qShader::setInt1(const char* name, int value) {
    if (!vertexProgram || !fragmentProgram) return;
    progressScreen.step((std::string("cg set int1 ") + name).c_str());
    intUniforms.emplace(cgGetNamedParameter(fragmentProgram, name), value);
}

void qShader::setTexture(const char* name, GLuint texture) {
    if (!vertexProgram || !fragmentProgram || texture == 0) return;
    progressScreen.step((std::string("cg set texture ") + name).c_str());
    // Textures go into a list, so unlike the maps a repeated name adds another binding.
    textureUniforms.push_back({texture, cgGetNamedParameter(fragmentProgram, name)});
}
