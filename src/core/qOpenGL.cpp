/*
 * Reads the OpenGL settings from the node's attributes and the MORVANE_PLAIN_FRAMES switch, then
 * builds the window's rendering context: pixel format, context, function loading, the loading
 * screen's swap interval, vendor detection and the camera's first projection. readParameters has
 * to run before createContext, which uses depthBits and vendor_name. The vendor is first detected
 * from the driver's GL_VENDOR text and can then be overridden by the configured name.
 */
#include "core/qOpenGL.h"

#include <epoxy/gl.h>
// epoxy before GLU
#include <GL/glu.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/globals.h"
#include "core/messages.h"
#include "platform/window/GLLoader.h"

qOpenGL::qOpenGL(qXmlNode* parent) : qXmlNode("opengl", parent) {}

qOpenGL::~qOpenGL() = default;

void qOpenGL::readParameters() {
    getInt(attributes, "depthBits", depthBits);
    getBool(attributes, "vsync", vsync);
    getBool(attributes, "vbo", vbo);
    getBool(attributes, "calcTangent", calcTangent);
    getString(attributes, "vendor_name", vendor_name);
    getBool(attributes, "fbo", fbo);
    getBool(attributes, "postprocess", postprocess);
    // The switch takes two values: "1" sets plainFrames and "exact" sets exactFrames. Any other
    // text, or none, leaves both false, and the two are never set together.
    const char* plain = std::getenv("MORVANE_PLAIN_FRAMES");
    plainFrames = plain && std::strcmp(plain, "1") == 0;
    exactFrames = plain && std::strcmp(plain, "exact") == 0;
}

void qOpenGL::createContext(HDC dc, unsigned char colorBits) {
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof(PIXELFORMATDESCRIPTOR);
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = colorBits;
    // Only the low byte fits the descriptor's field: 24 stays 24, while 256 would become 0.
    pfd.cDepthBits = static_cast<BYTE>(depthBits & 0xFF);
    // The results of ChoosePixelFormat and SetPixelFormat are not checked.
    int format = ChoosePixelFormat(dc, &pfd);
    SetPixelFormat(dc, format, &pfd);

    HGLRC context = wglCreateContext(dc);
    wglMakeCurrent(dc, context);

    // Runs once the context is current and before the first extension call below.
    glLoaderInit();
    // The loading screen's swaps do not wait for the display's refresh, which
    // would cost a refresh period a step; the show's frames keep it (applyVsync).
    wglSwapIntervalEXT(0);

    // GL_VENDOR is only asked for with a current context; without one, vendor keeps its previous
    // value until the override.
    if (wglGetCurrentContext()) {
        const GLubyte* text = glGetString(GL_VENDOR);
        vendor = detectVendor(reinterpret_cast<const char*>(text), vendor);
    }
    vendor = overrideVendor(vendor_name, vendor);
    // On Intel the window's texture size becomes 256, whatever was configured.
    if (vendor == GPU_INTEL) mainWindow.texture = 256;

    // Sets the projection for the window's size now, before any WM_SIZE arrives.
    camera.resize(mainWindow.width, mainWindow.height);
    camera.apply();
}

void qOpenGL::applyVsync() { wglSwapIntervalEXT(vsync ? 1 : 0); }

// The tests run in code order, so a text that contains both "NVIDIA" and "Intel" gives GPU_NVIDIA.
// For example, "ATI Technologies Inc." gives GPU_ATI.
int detectVendor(const char* glVendor, int current) {
    if (!glVendor) return current;
    if (std::strstr(glVendor, "NVIDIA")) return GPU_NVIDIA;
    if (std::strstr(glVendor, "ATI")) return GPU_ATI;
    if (std::strstr(glVendor, "Intel")) return GPU_INTEL;
    return current;
}

int overrideVendor(const std::string& vendorName, int detected) {
    if (vendorName == "NVIDIA") return GPU_NVIDIA;
    if (vendorName == "ATI") return GPU_ATI;
    if (vendorName == "Intel") return GPU_INTEL;
    return detected;
}

void checkGLError(const char*, const char* file, int line) {
    GLenum error = glGetError();
    if (error == GL_NO_ERROR) return;
    // Keeps only what follows the last slash or backslash: "src\core\qOpenGL.cpp" becomes
    // "qOpenGL.cpp", and a null file gives "".
    const char* name = file ? file : "";
    for (const char* p = name; *p; ++p)
        if (*p == '\\' || *p == '/') name = p + 1;
    const GLubyte* errorText = gluErrorString(error);
    askOrQuit("%s\n%s:%d", errorText ? reinterpret_cast<const char*>(errorText) : "", name, line);
    // A failed assertion, whatever the build's NDEBUG.
    std::fprintf(stderr, "%s:%d: %s: Assertion `error == GL_NO_ERROR' failed.\n", __FILE__, __LINE__, __func__);
    // Flushed so that the message reaches stderr before abort ends the process.
    std::fflush(stderr);
    std::abort();
}
