#pragma once
// A square render target: drawing between begin and end lands in its texture,
// through a framebuffer object or by copying the back buffer's lower left corner.
#include <epoxy/gl.h>

#include <string>

#include "assets/qTexture.h"
#include "core/qXmlNode.h"

// One colour or depth format of a framebuffer set.
struct FormatInfo {
    std::string name;
    GLenum internalFormat = 0;
    int bits = 0;  // red bits for colour, depth bits for depth
};

// What createFramebuffer is asked to build.
struct FramebufferFormat {
    std::string name;
    GLenum colourFormat = 0;
    GLenum depthFormat = 0;
    int colourBits = 0;
    int depthBits = 0;
    int samples = 0;  // 0: single-sample; raised to the count the driver grants
    int coverageSamples = 0;
};

// What createFramebuffer built.
struct FramebufferHandles {
    GLuint colourTexture = 0;
    GLuint depthTexture = 0;
    GLuint framebuffer = 0;
    GLuint resolveFramebuffer = 0;
    GLuint colourRenderbuffer = 0;
    GLuint depthRenderbuffer = 0;
};

// How far a draw of a texture over the screen quad moves its coordinates
// from one pixel to the next: at most `stretch` times the screen quad's
// step, plus `jump` (in texture coordinates) where they leap.
struct TextureReach {
    float stretch = 1;
    float jump = 0;
    static TextureReach unknown();
};

class qR2T : public qXmlNode {
public:
    qR2T();
    ~qR2T() override;

    // Sets the target up once, after its name is given; always true. A
    // framebuffer set that the driver refuses falls back to back-buffer mode.
    bool createTarget();
    // Redirects drawing into the target. Captures do not nest.
    void begin() override;
    // Finishes the capture into `texture`; in back-buffer mode it then clears
    // the colour of the whole back buffer.
    void end() override;
    void drawFullScreen();
    void drawDebugTile(int n, int column, int row);
    // Before a draw of the capture onto the current viewport: makes the
    // mipmap levels that draw can read (none when it magnifies), the whole
    // chain when its reach is not known. Framebuffer mode only; each
    // capture's levels are made at most once.
    void makeLevels(const TextureReach& reach);

    bool useFramebuffer = false;
    qTexture texture;
    unsigned width = 0;
    unsigned height = 0;
    FormatInfo colourInfo;
    FormatInfo depthInfo;
    FramebufferFormat format;
    FramebufferHandles handles;
    // Mipmap levels above 0 made of the current capture (kAllLevels: every one).
    int levelsMade = 0;
};

constexpr int kAllLevels = 1000;

// The highest mipmap level a draw of a `textureWidth` x `textureHeight`
// texture over a `viewportWidth` x `viewportHeight` viewport with that reach
// can read: 0 when the draw magnifies, kAllLevels when the reach is not finite.
int highestLevelRead(const TextureReach& reach, int textureWidth, int textureHeight, int viewportWidth,
                     int viewportHeight);

// Completeness of the bound framebuffer; when not quiet, a known failure is fatal.
bool checkFramebufferStatus(bool quiet);
// The text checkFramebufferStatus reports for a status; empty for complete and unknown ones.
const char* framebufferStatusText(GLenum status);
// Builds the framebuffer set of `format`; may raise format.samples. Binds
// framebuffer 0 before it returns.
bool createFramebuffer(FramebufferFormat& format, FramebufferHandles& handles, int width, int height);
// Deletes every GL object of the set and zeroes the handles.
void deleteFramebuffer(FramebufferHandles& handles);
