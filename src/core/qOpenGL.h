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
    // Frames drawn the plain way, with none of the shortcuts that leave the
    // picture as it is (full mipmap chains, every quad and sprite drawn, no
    // early flushes), for comparing frames: MORVANE_PLAIN_FRAMES=1.
    bool plainFrames = false;
    // Only the shortcuts that leave every pixel as it is: crowded sprite
    // clouds are drawn in place, not in cells (MORVANE_PLAIN_FRAMES=exact).
    bool exactFrames = false;
};

// The vendor code a GL_VENDOR text names (substring tests, in code order);
// `current` when the text is null or names none.
int detectVendor(const char* glVendor, int current);
// The code of a configured vendor name (whole, case-sensitive); `detected` for any other text.
int overrideVendor(const std::string& vendorName, int detected);

// Debugging aid: on a pending GL error asks whether to go on, then fails an assertion.
void checkGLError(const char* text, const char* file, int line);
