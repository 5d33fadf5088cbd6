/*
 * Builds and runs a square render target. createTarget chooses between a framebuffer object,
 * optionally multisampled with a separate resolve framebuffer, and copying the back buffer into a
 * texture; useFramebuffer records the choice. begin redirects drawing and pushes the colour,
 * viewport and pixel-mode state that end pops, and end resolves or copies the capture into texture
 * and resets levelsMade. makeLevels then builds only the mipmap levels a coming draw reads, which
 * highestLevelRead works out from a TextureReach and the viewport. A refused framebuffer set also
 * clears openGL.fbo, so every target created later uses the back buffer.
 */
#include "effects/qR2T.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/globals.h"
#include "core/messages.h"
#include "platform/window/GLLoader.h"

qR2T::qR2T() : qXmlNode("r2t") {}

qR2T::~qR2T() = default;

namespace {

// The sample count a target may ask for: 0 without the extensions that
// multisampled targets need.
int usableSamples(int asked) {
    // Zero or a negative count asks for single-sampling; a positive count passes unchanged, and
    // allocateRenderbuffer checks what the driver really grants.
    if (asked <= 0) return 0;
    if (!glLoaderHasExtension("GL_EXT_framebuffer_multisample") || !glLoaderHasExtension("GL_EXT_framebuffer_blit"))
        return 0;
    return asked;
}

// Allocates the bound renderbuffer and reads the granted counts back: fewer
// than asked fails, more replaces the recorded count.
bool allocateRenderbuffer(FramebufferFormat& format, GLenum internalFormat, int width, int height, bool raise) {
    bool ok = true;
    // Coverage above the colour samples takes the coverage path; for example, 8 coverage with 4
    // colour samples takes it, while 4 with 4 uses the plain multisample call below.
    if (format.coverageSamples > format.samples) {
        if (!glLoaderHasExtension("GL_NV_framebuffer_multisample_coverage")) return false;
        glRenderbufferStorageMultisampleCoverageNV(GL_RENDERBUFFER_EXT, format.coverageSamples, format.samples,
                                                   internalFormat, width, height);
        GLint coverage = 0;
        GLint colour = 0;
        glGetRenderbufferParameterivEXT(GL_RENDERBUFFER_EXT, GL_RENDERBUFFER_COVERAGE_SAMPLES_NV, &coverage);
        glGetRenderbufferParameterivEXT(GL_RENDERBUFFER_EXT, GL_RENDERBUFFER_COLOR_SAMPLES_NV, &colour);
        // Both counts are checked: one too low fails even if the other was raised, and a higher
        // grant is kept in format.
        if (coverage < format.coverageSamples) ok = false;
        else if (coverage > format.coverageSamples) format.coverageSamples = coverage;
        if (colour < format.samples) ok = false;
        else if (colour > format.samples) format.samples = colour;
        return ok;
    }
    glRenderbufferStorageMultisampleEXT(GL_RENDERBUFFER_EXT, format.samples, internalFormat, width, height);
    GLint granted = 0;
    glGetRenderbufferParameterivEXT(GL_RENDERBUFFER_EXT, GL_RENDERBUFFER_SAMPLES_EXT, &granted);
    if (granted < format.samples) return false;
    // Only the colour allocation raises the count, so the depth buffer is then asked for the
    // colour's granted count, and a larger depth grant is not recorded.
    if (raise && granted > format.samples) format.samples = granted;
    return true;
}

}  // namespace

const char* framebufferStatusText(GLenum status) {
    switch (status) {
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT_EXT: return "Framebuffer incomplete, missing attachment";
    case GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS_EXT:
        return "Framebuffer incomplete, attached images must have same dimensions";
    case GL_FRAMEBUFFER_INCOMPLETE_FORMATS_EXT: return "Framebuffer incomplete, attached images must have same format";
    case GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER_EXT: return "Framebuffer incomplete, missing draw buffer";
    case GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER_EXT: return "Framebuffer incomplete, missing read buffer";
    case GL_FRAMEBUFFER_UNSUPPORTED_EXT: return "Unsupported framebuffer format";
    // An unknown status yields the empty text, which checkFramebufferStatus never turns into a
    // fatal error.
    default: return "";
    }
}

bool checkFramebufferStatus(bool quiet) {
    const GLenum status = glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
    if (status == GL_FRAMEBUFFER_COMPLETE_EXT) return true;
    const char* text = framebufferStatusText(status);
    // Quiet callers just get false; createFramebuffer always passes quiet, so a failure ends in a
    // fallback rather than in fatalError.
    if (!quiet && *text) fatalError("%s\n", text);
    return false;
}

bool createFramebuffer(FramebufferFormat& format, FramebufferHandles& handles, int width, int height) {
    bool ok = true;
    // format.samples is read before any allocation, so a raised grant cannot switch between the
    // two layouts.
    const bool multisampled = format.samples > 0;

    glGenFramebuffersEXT(1, &handles.framebuffer);
    glGenTextures(1, &handles.colourTexture);
    glBindTexture(GL_TEXTURE_2D, handles.colourTexture);
    // The colour texture is the capture in both layouts: it is attached directly to the
    // single-sampled framebuffer, or it is the blit target of the resolve framebuffer.
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format.colourFormat), width, height, 0, GL_RGBA, GL_FLOAT,
                 nullptr);
    // Complete with level 0 alone; a draw that reads more makes those levels of its capture.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    // In the multisampled layout, the drawing framebuffer gets colour and depth renderbuffers, and
    // a second framebuffer holds the texture for end's blit; there is no depth texture.
    if (multisampled) {
        glGenRenderbuffersEXT(1, &handles.depthRenderbuffer);
        glGenRenderbuffersEXT(1, &handles.colourRenderbuffer);
        glGenFramebuffersEXT(1, &handles.resolveFramebuffer);
        handles.depthTexture = 0;

        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, handles.resolveFramebuffer);
        glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, handles.colourTexture,
                                  0);
        if (!checkFramebufferStatus(true)) ok = false;

        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, handles.framebuffer);
        glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, handles.colourRenderbuffer);
        if (!allocateRenderbuffer(format, format.colourFormat, width, height, true)) ok = false;
        glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT,
                                     handles.colourRenderbuffer);
        if (!checkFramebufferStatus(true)) ok = false;

        glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, handles.depthRenderbuffer);
        if (!allocateRenderbuffer(format, format.depthFormat, width, height, false)) ok = false;
        glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                     handles.depthRenderbuffer);
        if (!checkFramebufferStatus(true)) ok = false;
        glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
    } else {
        // In the single-sampled layout, colour and depth textures share one framebuffer, and the
        // unused handles are zeroed; GL ignores zero names, so deleteFramebuffer skips them.
        glGenTextures(1, &handles.depthTexture);
        handles.resolveFramebuffer = 0;
        handles.colourRenderbuffer = 0;
        handles.depthRenderbuffer = 0;

        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, handles.framebuffer);
        glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, handles.colourTexture,
                                  0);
        glBindTexture(GL_TEXTURE_2D, handles.depthTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format.depthFormat), width, height, 0, GL_DEPTH_COMPONENT,
                     GL_FLOAT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Depth reads as luminance, so sampling the depth texture gives the same value in each
        // colour channel.
        glTexParameteri(GL_TEXTURE_2D, GL_DEPTH_TEXTURE_MODE, GL_LUMINANCE);
        glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_TEXTURE_2D, handles.depthTexture, 0);
        if (!checkFramebufferStatus(true)) ok = false;
    }
    glBindTexture(GL_TEXTURE_2D, 0);

    // Even a complete framebuffer fails when it reports other red or depth bits than format asks
    // for; for example, 24 depth bits asked and 16 reported fails.
    GLint bits = 0;
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, handles.framebuffer);
    glGetIntegerv(GL_RED_BITS, &bits);
    if (bits != format.colourBits) ok = false;
    glGetIntegerv(GL_DEPTH_BITS, &bits);
    if (bits != format.depthBits) ok = false;
    if (multisampled) {
        // The resolve framebuffer has no depth attachment, so only its colour bits are compared.
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, handles.resolveFramebuffer);
        glGetIntegerv(GL_RED_BITS, &bits);
        if (bits != format.colourBits) ok = false;
    }
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    return ok;
}

void deleteFramebuffer(FramebufferHandles& handles) {
    glDeleteFramebuffersEXT(1, &handles.framebuffer);
    glDeleteFramebuffersEXT(1, &handles.resolveFramebuffer);
    glDeleteRenderbuffersEXT(1, &handles.colourRenderbuffer);
    glDeleteRenderbuffersEXT(1, &handles.depthRenderbuffer);
    glDeleteTextures(1, &handles.colourTexture);
    glDeleteTextures(1, &handles.depthTexture);
    // Resetting every handle to zero lets createTarget delete a half-built set, and a repeated
    // delete then has only zero names to pass.
    handles = FramebufferHandles();
}

bool qR2T::createTarget() {
    progressScreen.step("init r2t");
    // The side is the configured texture size with a floor of 1; the target is always square.
    const int side = std::max(1, mainWindow.texture);
    width = height = static_cast<unsigned>(side);
    useFramebuffer = openGL.fbo && glLoaderHasExtension("GL_EXT_framebuffer_object");
    texture.name = name + ".r2t";

    if (useFramebuffer) {
        colourInfo = {"RGBA8", GL_RGBA8, 8};
        depthInfo = {"D24", GL_DEPTH_COMPONENT24, 24};
        const int samples = usableSamples(mainWindow.multisample);
        // The same count goes in as colour and coverage samples, so coverageSamples never exceeds
        // samples and the coverage path is not taken from here.
        format = {"", colourInfo.internalFormat, GL_DEPTH_COMPONENT24, colourInfo.bits, 24, samples, samples};
        if (createFramebuffer(format, handles, side, side)) {
            texture.id = handles.colourTexture;
        } else {
            // The driver refused the set: drop it and capture from the back
            // buffer, for this target and every later one.
            deleteFramebuffer(handles);
            // Errors left by the failed calls are drained, so later GL checks do not pick them up.
            while (glGetError() != GL_NO_ERROR) {
            }
            std::fprintf(stderr,
                         "render targets: the driver refused a %d x %d framebuffer with %d samples; "
                         "capturing from the back buffer\n",
                         side, side, format.samples);
            openGL.fbo = false;
            useFramebuffer = false;
            colourInfo = FormatInfo();
            depthInfo = FormatInfo();
        }
    }
    if (!useFramebuffer) {
        // The copied corner must lie inside the window.
        const int fit = std::max(1, std::min({side, mainWindow.width, mainWindow.height}));
        width = height = static_cast<unsigned>(fit);
        texture.createEmpty(width, height);
        glBindTexture(GL_TEXTURE_2D, 0);
        return true;
    }
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    return true;
}

void qR2T::begin() {
    // Both paths push the same groups, so end can pop them alike; the viewport is set to the
    // target's size.
    const GLbitfield groups = GL_COLOR_BUFFER_BIT | GL_VIEWPORT_BIT | GL_PIXEL_MODE_BIT;
    const GLsizei w = static_cast<GLsizei>(width);
    const GLsizei h = static_cast<GLsizei>(height);
    if (useFramebuffer) {
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, handles.framebuffer);
        glPushAttrib(groups);
        glViewport(0, 0, w, h);
        // Only the framebuffer path clears on begin; in back-buffer mode the drawing goes over
        // whatever the back buffer holds, and end clears it afterwards.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else {
        glPushAttrib(groups);
        glDrawBuffer(GL_BACK);
        glReadBuffer(GL_BACK);
        glViewport(0, 0, w, h);
    }
}

void qR2T::end() {
    if (!useFramebuffer) {
        // The copy runs before the pop, while the read buffer is still GL_BACK; the clear after
        // the pop removes the captured drawing from the back buffer.
        texture.copyFromScreen(width, height);
        glPopAttrib();
        glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    const GLint w = static_cast<GLint>(width);
    const GLint h = static_cast<GLint>(height);
    glPopAttrib();
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    // Only multisampled sets have a resolve framebuffer; the blit resolves the samples of the w x
    // h region into the colour texture at the same place.
    if (handles.resolveFramebuffer != 0) {
        glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, handles.framebuffer);
        glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, handles.resolveFramebuffer);
        glBlitFramebufferEXT(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    }
    // Levels of earlier captures are out of reach until a draw makes them anew.
    glBindTexture(GL_TEXTURE_2D, handles.colourTexture);
    // MAX_LEVEL goes back to 0 so that the texture stays complete with level 0 of the new capture
    // alone and no stale level is sampled.
    if (levelsMade > 0) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    levelsMade = 0;
    // With openGL.plainFrames, every capture gets its full chain at once.
    if (openGL.plainFrames) makeLevels(TextureReach::unknown());
    glBindTexture(GL_TEXTURE_2D, 0);
}

TextureReach TextureReach::unknown() { return {std::numeric_limits<float>::infinity(), 0}; }

int highestLevelRead(const TextureReach& reach, int textureWidth, int textureHeight, int viewportWidth,
                     int viewportHeight) {
    // A non-finite stretch or jump, or an empty viewport, leaves the reach unbounded.
    if (!(std::fabs(reach.stretch) < std::numeric_limits<float>::infinity()) ||
        !(std::fabs(reach.jump) < std::numeric_limits<float>::infinity()) || viewportWidth <= 0 ||
        viewportHeight <= 0)
        return kAllLevels;
    // Texels from one pixel to the next: the stretched step of the screen
    // quad, plus the leap, which may point any way.
    const double step = std::max(static_cast<double>(textureWidth) / viewportWidth,
                                 static_cast<double>(textureHeight) / viewportHeight);
    // Example: a 1024 texture on a 512 viewport has step 2; stretch 1 and jump 0 give shrink 2,
    // log2 gives 1, so levels up to 2 are read. On a 2048 viewport, shrink is 0.5, and only level
    // 0 is read.
    const double shrink = step * std::fabs(static_cast<double>(reach.stretch)) +
                          std::max(textureWidth, textureHeight) * std::fabs(static_cast<double>(reach.jump));
    if (shrink <= 1) return 0;
    // Trilinear filtering at level of detail l reads levels floor(l) and floor(l) + 1.
    return static_cast<int>(std::floor(std::log2(shrink))) + 1;
}

void qR2T::makeLevels(const TextureReach& reach) {
    if (!useFramebuffer) return;
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const int wanted = openGL.plainFrames ? kAllLevels
                                          : highestLevelRead(reach, static_cast<int>(width),
                                                             static_cast<int>(height), viewport[2], viewport[3]);
    // levelsMade only grows until end resets it, so drawing a capture again with a smaller reach
    // rebuilds nothing.
    if (wanted <= levelsMade) return;
    GLint bound = 0;
    // The caller's 2D texture binding is saved and put back around the generation.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, handles.colourTexture);
    // MAX_LEVEL caps both generation and sampling at wanted; kAllLevels exceeds any real chain, so
    // generation stops at the 1x1 level.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, wanted);
    glGenerateMipmapEXT(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    levelsMade = wanted;
}

void qR2T::drawFullScreen() {
    // These draws do not know their reach, so they make the whole chain.
    makeLevels(TextureReach::unknown());
    texture.drawFullScreen();
}

void qR2T::drawDebugTile(int n, int column, int row) {
    makeLevels(TextureReach::unknown());
    texture.drawDebugTile(n, column, row);
}
