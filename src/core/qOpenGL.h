#pragma once
// The show's OpenGL settings and the rendering context of its window.
#include <string>

#include "core/qXmlNode.h"
#include "platform/window/Win32.h"

// Graphics vendor codes.
enum GpuVendor { GPU_OTHER = 0, GPU_NVIDIA = 1, GPU_ATI = 2, GPU_INTEL = 3 };

class qOpenGL : public qXmlNode {
public:
    explicit qOpenGL(qXmlNode* parent);
    ~qOpenGL() override;

    void readParameters() override;
    // Makes the context; its swaps do not wait for the display (loading).
    void createContext(HDC dc, unsigned char colorBits);
    // The swap interval of `vsync`, for the show's frames.
    void applyVsync();

    int depthBits = 24;
    bool vsync = false;
    int vendor = 0;
    bool vbo = false;
    bool calcTangent = false;
    bool fbo = false;
    bool postprocess = true;
    std::string vendor_name;
};

// The vendor code a GL_VENDOR text names (substring tests, in code order);
// `current` when the text is null or names none.
int detectVendor(const char* glVendor, int current);
// The code of a configured vendor name (whole, case-sensitive); `detected` for any other text.
int overrideVendor(const std::string& vendorName, int detected);

// Debugging aid: on a pending GL error asks whether to go on, then fails an assertion.
void checkGLError(const char* text, const char* file, int line);
