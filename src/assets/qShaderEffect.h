#pragma once
// A CgFX effect compiled from an archive file with its owner's options; draws
// with the first pass of its last technique.
#include <map>
#include <string>
#include <vector>

#include "assets/qShader.h"
#include "core/messages.h"
#include "core/qFileSystem.h"
#include "platform/cg/Cg.h"

class qShaderEffect {
public:
    qShaderEffect();

    void addOption(const char* format, ...) MORVANE_PRINTF(2, 3);
    // Compiles the effect file with the options; true when a technique was found.
    bool load(const std::string& file);
    void beginPass();
    void endPass();

    void setFloat1(const char* name, const float* value);
    void setFloat3(const char* name, const float* vec3);
    void setBool(const char* name, bool value);
    void setInt1(const char* name, int value);
    void setTexture(const char* name, GLuint texture);

    CGeffect effect = nullptr;
    CGtechnique technique = nullptr;
    CGpass pass = nullptr;
    std::vector<std::string> options;
    std::vector<CgTextureBinding> textureUniforms;
    std::map<CGparameter, const float*> floatUniforms;
    std::map<CGparameter, int> intUniforms;
    std::map<CGparameter, const float*> vec3Uniforms;
    qFileBuffer* source = nullptr;
};
