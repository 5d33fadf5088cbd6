/*
 * Splits a crowded sprite draw over several offscreen cells so the tiled, multithreaded renderer
 * can spread the work, then adds the cells back onto the picture. SpriteLoad sums, per 64-pixel
 * tile, how much area the quads cover, and cellsWanted turns that into a cell count. draw checks
 * that the current framebuffer and state allow this, then reserves one texture wide enough for all
 * cells and copies the picture's depth into each cell. It then draws one range of sprites per cell
 * through the caller's callback and blends every cell additively onto the box.
 */
#include "effects/qSpriteCells.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "platform/window/GLLoader.h"
#include "platform/window/Win32.h"

namespace {

constexpr int kTile = 64;      // the renderer's tile side: cells start on tile borders
constexpr int kMaxTarget = 2048;

// Example: 65 becomes 128, and 64 stays 64.
int roundUpToTile(int n) { return (n + kTile - 1) / kTile * kTile; }

// The depth format a cell takes for the current framebuffer's depth bits
// (depth is copied in by a blit, which needs the same format), 0 for none.
GLenum cellDepthFormat(GLint depthBits) {
    switch (depthBits) {
        case 16: return GL_DEPTH_COMPONENT16;
        case 24: return GL_DEPTH_COMPONENT24;
        case 32: return GL_DEPTH_COMPONENT32;
        default: return 0;
    }
}

// The current framebuffer's colour and depth fit the cells: single-sampled,
// 8 bits a colour channel, a depth the cells can take when the depth test is
// on. `depthFormat` is the cells' depth format (24 bits when the picture's
// depth is of no other size they take).
bool framebufferFits(bool depthTest, GLenum& depthFormat) {
    GLint samples = 0, red = 0, green = 0, blue = 0, depthBits = 0;
    glGetIntegerv(GL_SAMPLE_BUFFERS, &samples);
    glGetIntegerv(GL_RED_BITS, &red);
    glGetIntegerv(GL_GREEN_BITS, &green);
    glGetIntegerv(GL_BLUE_BITS, &blue);
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    if (samples != 0 || red != 8 || green != 8 || blue != 8) return false;
    const GLenum fitting = cellDepthFormat(depthBits);
    // A depth size the cells cannot take still yields 24 bits, so the cells always get a depth
    // buffer.
    depthFormat = fitting ? fitting : GL_DEPTH_COMPONENT24;
    // With the depth test off, any depth size passes, since no depth is blitted then.
    return !depthTest || fitting != 0;
}

}  // namespace

// The grid starts at the tile border at or below the viewport's corner and covers it in whole
// tiles; for example, a viewport at x 100 with width 200 starts at 64 and needs (300 - 64 + 63) /
// 64 = 4 columns.
SpriteLoad::SpriteLoad(const GLint viewport[4])
    : x0(viewport[0] / kTile * kTile),
      y0(viewport[1] / kTile * kTile),
      columns(std::max(1, (viewport[0] + viewport[2] - x0 + kTile - 1) / kTile)),
      rows(std::max(1, (viewport[1] + viewport[3] - y0 + kTile - 1) / kTile)),
      tiles(static_cast<size_t>(columns) * static_cast<size_t>(rows), 0.0) {}

// Empty quads are ignored, so they count neither as quads nor toward box.
void SpriteLoad::add(const PixelBox& quad) {
    if (quad.empty()) return;
    ++quads;
    covered += quad.area();
    if (box.empty()) {
        box = quad;
    } else {
        box.x0 = std::min(box.x0, quad.x0), box.y0 = std::min(box.y0, quad.y0);
        box.x1 = std::max(box.x1, quad.x1), box.y1 = std::max(box.y1, quad.y1);
    }
    // Each tile gets the quad's overlap with it in inclusive pixel bounds; for example, with x0 at
    // 0, a quad over x 60..70 adds 4 columns to tile 0 and 7 to tile 1.
    const int tx0 = std::max(0, (quad.x0 - x0) / kTile), tx1 = std::min(columns - 1, (quad.x1 - x0) / kTile);
    const int ty0 = std::max(0, (quad.y0 - y0) / kTile), ty1 = std::min(rows - 1, (quad.y1 - y0) / kTile);
    for (int ty = ty0; ty <= ty1; ++ty)
        for (int tx = tx0; tx <= tx1; ++tx) {
            const int left = std::max(quad.x0, x0 + tx * kTile), right = std::min(quad.x1, x0 + tx * kTile + kTile - 1);
            const int bottom = std::max(quad.y0, y0 + ty * kTile), top = std::min(quad.y1, y0 + ty * kTile + kTile - 1);
            tiles[static_cast<size_t>(ty) * static_cast<size_t>(columns) + static_cast<size_t>(tx)] +=
                static_cast<double>(right - left + 1) * (top - bottom + 1);
        }
}

int SpriteLoad::cellsWanted(int threads) const {
    // Fewer than kMinSprites quads, an empty box or a single thread keep the crowd in one pass.
    if (quads < qSpriteCells::kMinSprites || box.empty() || threads < 2) return 0;
    double heaviest = 0;
    for (double t : tiles) heaviest = std::max(heaviest, t);
    // The heaviest tile's share of the work against a thread's.
    const double cells = std::ceil(heaviest * threads / covered);
    // Each cell is cleared and added back over the whole box: worth it while
    // that stays below a quarter of the pixels the quads cover.
    const double affordable = std::floor(covered / (4 * box.area()));
    const int n = static_cast<int>(std::min({cells, affordable, static_cast<double>(qSpriteCells::kCells)}));
    // The smallest of the three limits wins, and a single cell is reported as 0.
    return n >= 2 ? n : 0;
}

int rendererThreads() {
    // A positive value in LP_NUM_THREADS overrides the hardware count; zero, negative and
    // unparsable values fall through.
    if (const char* set = std::getenv("LP_NUM_THREADS")) {
        const int n = std::atoi(set);
        if (n > 0) return n;
    }
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

qSpriteCells::~qSpriteCells() {
    // GL objects are deleted only while a context is current; without one, the names are left as
    // they are.
    if (wglGetCurrentContext()) release();
}

void qSpriteCells::release() {
    if (framebuffer) glDeleteFramebuffersEXT(1, &framebuffer);
    if (colour) glDeleteTextures(1, &colour);
    if (depth) glDeleteRenderbuffersEXT(1, &depth);
    framebuffer = colour = depth = 0;
    targetWidth = targetHeight = 0;
    targetDepth = 0;
}

bool qSpriteCells::reserve(int width, int height, GLenum depthFormat) {
    // The target only grows: a request that fits and has the same depth format reuses it, and
    // anything else rebuilds it at the larger of the old and new sizes.
    if (framebuffer && width <= targetWidth && height <= targetHeight && depthFormat == targetDepth) return true;
    width = std::max(width, targetWidth);
    height = std::max(height, targetHeight);
    release();
    // The bindings are saved so that building the target leaves the caller's texture, renderbuffer
    // and framebuffer bound as before.
    GLint texture = 0, renderbuffer = 0, bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    glGetIntegerv(GL_RENDERBUFFER_BINDING_EXT, &renderbuffer);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);

    glGenTextures(1, &colour);
    glBindTexture(GL_TEXTURE_2D, colour);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenRenderbuffersEXT(1, &depth);
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, depth);
    glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, depthFormat, width, height);
    glGenFramebuffersEXT(1, &framebuffer);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, colour, 0);
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, depth);
    const bool complete = glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) == GL_FRAMEBUFFER_COMPLETE_EXT;

    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, static_cast<GLuint>(bound));
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, static_cast<GLuint>(renderbuffer));
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
    // An incomplete set is deleted at once, and release zeroes the sizes, so the next call builds
    // afresh.
    if (!complete) {
        release();
        return false;
    }
    targetWidth = width;
    targetHeight = height;
    targetDepth = depthFormat;
    return true;
}

bool qSpriteCells::draw(const PixelBox& crowd, std::uint32_t count, int cellCount,
                        const std::function<void(std::uint32_t from, std::uint32_t to)>& drawRange) {
    // Every false return below comes before anything is drawn into the picture.
    cellCount = std::min(cellCount, kCells);
    if (crowd.empty() || count == 0 || cellCount < 1) return false;
    if (!glLoaderHasExtension("GL_EXT_framebuffer_object") || !glLoaderHasExtension("GL_EXT_framebuffer_blit"))
        return false;
    const bool depthTest = glIsEnabled(GL_DEPTH_TEST);
    GLenum depthFormat = 0;
    // The cells have no stencil buffer, so a stencil test declines; multisampled or non-8-bit
    // colour, or an unmatched depth under a depth test, also declines.
    if (glIsEnabled(GL_STENCIL_TEST) || !framebufferFits(depthTest, depthFormat)) return false;

    PixelBox box = crowd;
    if (glIsEnabled(GL_SCISSOR_TEST)) {
        GLint s[4];
        glGetIntegerv(GL_SCISSOR_BOX, s);
        box.x0 = std::max(box.x0, s[0]);
        box.y0 = std::max(box.y0, s[1]);
        box.x1 = std::min(box.x1, s[0] + s[2] - 1);
        box.y1 = std::min(box.y1, s[1] + s[3] - 1);
        // A crowd wholly outside the scissor returns true, since none of it could show.
        if (box.empty()) return true;  // nothing of it can be drawn
    }
    const int cellWidth = roundUpToTile(box.width());
    const int cellHeight = roundUpToTile(box.height());
    // Cells sit side by side within 2048 pixels; for example, a 300 x 200 box gives 320 x 256
    // cells, 6 to a row, so 8 cells take 2 rows.
    const int columns = std::max(1, std::min(cellCount, kMaxTarget / cellWidth));
    cellCount = std::min(cellCount, columns * std::max(1, kMaxTarget / cellHeight));
    const int rows = (cellCount + columns - 1) / columns;
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &previous);
    if (!reserve(columns * cellWidth, rows * cellHeight, depthFormat)) return false;
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    auto cellX = [&](int k) { return (k % columns) * cellWidth; };
    auto cellY = [&](int k) { return (k / columns) * cellHeight; };

    // The cells: cleared, with the picture's depth under the box.
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_ENABLE_BIT | GL_SCISSOR_BIT | GL_VIEWPORT_BIT);
    glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, framebuffer);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    if (depthTest) {
        glDepthMask(GL_TRUE);
        glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, static_cast<GLuint>(previous));
        // Each cell receives the picture's depth under the box, so sprites behind the picture's
        // geometry stay hidden in their cell.
        for (int k = 0; k < cellCount; ++k)
            glBlitFramebufferEXT(box.x0, box.y0, box.x1 + 1, box.y1 + 1, cellX(k), cellY(k), cellX(k) + box.width(),
                                 cellY(k) + box.height(), GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    }
    glPopAttrib();
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);

    // One share of the sprites in each cell, drawn as the caller set them up.
    glPushAttrib(GL_ENABLE_BIT | GL_SCISSOR_BIT | GL_VIEWPORT_BIT);
    glEnable(GL_SCISSOR_TEST);
    for (int k = 0; k < cellCount; ++k) {
        // Shifting the viewport by the cell's place minus the box corner moves the box's pixels
        // onto the cell without touching the caller's matrices, and the scissor keeps each share
        // inside its cell.
        glViewport(viewport[0] - box.x0 + cellX(k), viewport[1] - box.y0 + cellY(k), viewport[2], viewport[3]);
        glScissor(cellX(k), cellY(k), box.width(), box.height());
        // Shares split count evenly in 64-bit arithmetic; for example, 10 sprites in 3 cells draw
        // 0..3, 3..6 and 6..10.
        const auto share = [&](int n) {
            return static_cast<std::uint32_t>(static_cast<std::uint64_t>(count) * static_cast<std::uint64_t>(n) /
                                              cellCount);
        };
        drawRange(share(k), share(k + 1));
    }
    glPopAttrib();
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, static_cast<GLuint>(previous));

    // The cells added onto the picture, texel for pixel.
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT | GL_TEXTURE_BIT | GL_TRANSFORM_BIT | GL_VIEWPORT_BIT |
                 GL_CURRENT_BIT | GL_FOG_BIT);
    GLint units = 1;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    GLint active = GL_TEXTURE0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    // Texturing and texture generation are turned off on every unit, so that only unit 0 with the
    // cells' texture shapes the copy.
    for (int u = 0; u < units; ++u) {
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + u));
        glDisable(GL_TEXTURE_1D);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_TEXTURE_3D);
        glDisable(GL_TEXTURE_CUBE_MAP);
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
        glDisable(GL_TEXTURE_GEN_R);
        glDisable(GL_TEXTURE_GEN_Q);
    }
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, colour);
    // REPLACE with additive ONE, ONE blending adds each cell's colour and alpha unchanged; because
    // of the clear to zero, texels left untouched add nothing.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_FOG);
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    // The viewport is the box and every matrix is identity, so the quad from -1 to 1 maps each
    // cell's texels one to one onto the box's pixels.
    glViewport(box.x0, box.y0, box.width(), box.height());
    const GLenum modes[3] = {GL_TEXTURE, GL_PROJECTION, GL_MODELVIEW};
    for (GLenum mode : modes) {
        glMatrixMode(mode);
        glPushMatrix();
        glLoadIdentity();
    }
    const float w = static_cast<float>(targetWidth);
    const float h = static_cast<float>(targetHeight);
    glBegin(GL_QUADS);
    for (int k = 0; k < cellCount; ++k) {
        const float s0 = static_cast<float>(cellX(k)) / w, t0 = static_cast<float>(cellY(k)) / h;
        const float s1 = static_cast<float>(cellX(k) + box.width()) / w;
        const float t1 = static_cast<float>(cellY(k) + box.height()) / h;
        glTexCoord2f(s0, t0);
        glVertex2f(-1, -1);
        glTexCoord2f(s1, t0);
        glVertex2f(1, -1);
        glTexCoord2f(s1, t1);
        glVertex2f(1, 1);
        glTexCoord2f(s0, t1);
        glVertex2f(-1, 1);
    }
    glEnd();
    for (GLenum mode : modes) {
        glMatrixMode(mode);
        glPopMatrix();
    }
    glActiveTexture(static_cast<GLenum>(active));
    glPopAttrib();
    return true;
}
