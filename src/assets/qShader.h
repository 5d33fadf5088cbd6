#pragma once
// A Cg vertex-and-fragment program pair from "data\shader\", with uniform
// values handed to the fragment program at every bind.
#include <map>
#include <string>
#include <vector>

#include "platform/cg/Cg.h"

// A GL texture and the Cg sampler it is bound to.
struct CgTextureBinding {
    GLuint texture = 0;
    CGparameter parameter = nullptr;
};

// Hands the registered uniform values to their Cg parameters.
void pushUniforms(const std::vector<CgTextureBinding>& textures, const std::map<CGparameter, const float*>& floats,
                  const std::map<CGparameter, int>& ints, const std::map<CGparameter, const float*>& vec3s);

class qShader {
public:
    qShader();

    void loadVertexProgram(std::string file, const std::string& entry);
    void loadFragmentProgram(std::string file, const std::string& entry);
    void bind();
    void unbind();

    // Register one uniform of the fragment program; float values are read
    // through their pointers at every bind.
    void setFloat1(const char* name, const float* value);
    void setFloat3(const char* name, const float* vec3);
    void setBool(const char* name, bool value);
    void setInt1(const char* name, int value);
    void setTexture(const char* name, GLuint texture);

    CGprogram vertexProgram = nullptr;
    CGprogram fragmentProgram = nullptr;
    std::vector<CgTextureBinding> textureUniforms;
    std::map<CGparameter, const float*> floatUniforms;
    std::map<CGparameter, int> intUniforms;
    std::map<CGparameter, const float*> vec3Uniforms;

private:
    CGprogram loadProgram(const std::string& file, const std::string& entry, bool vertex);
};

// The source text a program pair hands the compiler: the file cut after its
// last "}" (the whole file when it holds none).
std::string programSourceText(const unsigned char* data, size_t size);
