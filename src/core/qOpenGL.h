#pragma once
#include <string>

#include "core/qXmlNode.h"
#include "platform/window/Win32.h"

// Placeholder until its own unit is built.
class qOpenGL : public qXmlNode {
public:
    explicit qOpenGL(qXmlNode* parent) : qXmlNode("opengl", parent) {}
    void createContext(HDC, unsigned char) {}
    int depthBits = 24;
    bool vsync = false;
    int vendor = 0;
    bool vbo = false, calcTangent = false, fbo = false, postprocess = true;
    std::string vendor_name;
};
