#include "effects/qParticles.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/globals.h"
#include "core/qMath.h"

const char* const kGlowSprite = "data\\glow.jpg";

float randomUnit() { return static_cast<float>(1000 - std::rand() % 2000) / 1000.0f; }

void qParticles::allocate(std::uint32_t n) {
    particles.reset(n ? new Particle[n] : nullptr);
    count = n;
}

void qParticles::release() {
    particles.reset();
    count = 0;
}

qParticlesTexture::qParticlesTexture() {
    palette.keys.clear();
    palette.wrap = true;
    const float black[3] = {0, 0, 0};
    const float white[3] = {1, 1, 1};
    palette.addColor(0, black);
    palette.addColor(1, white);
}

void qParticlesTexture::fillGlowCloud(std::uint32_t n, unsigned seed, float extent, float size) {
    allocate(n);
    std::srand(seed);
    for (std::uint32_t i = 0; i < count; ++i) {
        Particle& p = particles[i];
        for (float& axis : p.position) axis = randomUnit() * extent;
        p.size = {size, size, size};
    }
    loadSprite();
}

void qParticlesTexture::loadSprite() {
    texture.name = kGlowSprite;
    texture.load(false, true, true);
}

namespace {

// A row of the model-view matrix scaled to length 2 (zero for a zero row).
Vec3 screenAxis(float x, float y, float z) {
    const Vec3 a{x, y, z};
    const float len = vec3::length(a);
    return len > 0 ? vec3::scale(a, 2.0f / len) : Vec3{0, 0, 0};
}

}  // namespace

void qParticlesTexture::render() {
    glPushMatrix();
    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    const Vec3 right = screenAxis(m[0], m[4], m[8]);
    const Vec3 up = screenAxis(m[1], m[5], m[9]);
    // Corners in drawing order with their texture coordinates.
    const Vec3 corners[4] = {vec3::sub(vec3::scale(right, -1), up), vec3::sub(right, up), vec3::add(right, up),
                             vec3::sub(up, right)};

    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT | GL_LIGHTING_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glDisable(GL_LIGHTING);
    glDepthMask(GL_FALSE);
    glColor4f(1, 1, 1, 1);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture.id);
    if (openGL.plainFrames)
        renderQuadByQuad(corners);
    else
        renderBatched(corners);
    glPopAttrib();
    glPopMatrix();
}

void qParticlesTexture::renderQuadByQuad(const Vec3 corners[4]) {
    static const GLint texCoords[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0);
    glBegin(GL_QUADS);
    for (std::uint32_t i = 0; particles && i < count; ++i) {
        const Particle& p = particles[i];
        const PaletteColor c = palette.getColor(p.life);
        glColor4f(c[0], c[1], c[2], p.life);
        for (int k = 0; k < 4; ++k) {
            const Vec3 v = vec3::add(p.position, vec3::multiply(corners[k], p.size));
            glTexCoord2i(texCoords[k][0], texCoords[k][1]);
            glVertex3f(v[0], v[1], v[2]);
        }
    }
    glEnd();
}

namespace {

constexpr int kVertexFloats = 9;  // s, t, r, g, b, a, x, y, z

// Where a quad lands in window pixels, one pixel wider all round than its
// corners and cut to the viewport; false when a corner is not in front of the eye.
bool windowBox(const float mvp[16], const GLint viewport[4], const float* quad, PixelBox& b) {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (int k = 0; k < 4; ++k) {
        const float* v = quad + k * kVertexFloats + 6;
        const float cx = mvp[0] * v[0] + mvp[4] * v[1] + mvp[8] * v[2] + mvp[12];
        const float cy = mvp[1] * v[0] + mvp[5] * v[1] + mvp[9] * v[2] + mvp[13];
        const float cw = mvp[3] * v[0] + mvp[7] * v[1] + mvp[11] * v[2] + mvp[15];
        if (!(cw > 1e-6f)) return false;
        const float wx = static_cast<float>(viewport[0]) + (cx / cw + 1) * 0.5f * static_cast<float>(viewport[2]);
        const float wy = static_cast<float>(viewport[1]) + (cy / cw + 1) * 0.5f * static_cast<float>(viewport[3]);
        if (k == 0) {
            x0 = x1 = wx;
            y0 = y1 = wy;
        }
        x0 = std::min(x0, wx), x1 = std::max(x1, wx);
        y0 = std::min(y0, wy), y1 = std::max(y1, wy);
    }
    if (!(x1 - x0 < 1e6f && y1 - y0 < 1e6f)) return false;
    b.x0 = std::max(viewport[0], static_cast<int>(std::floor(x0)) - 1);
    b.y0 = std::max(viewport[1], static_cast<int>(std::floor(y0)) - 1);
    b.x1 = std::min(viewport[0] + viewport[2] - 1, static_cast<int>(std::ceil(x1)) + 1);
    b.y1 = std::min(viewport[1] + viewport[3] - 1, static_cast<int>(std::ceil(y1)) + 1);
    return true;
}

// Projection times model-view, column-major.
void modelViewProjection(float mvp[16]) {
    GLfloat modelview[16], projection[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += projection[k * 4 + r] * modelview[c * 4 + k];
            mvp[c * 4 + r] = sum;
        }
}

}  // namespace

bool qParticlesTexture::passesClearedDepth(const float mvp[16]) const {
    if (!glIsEnabled(GL_DEPTH_TEST)) return false;
    GLint test = GL_LESS;
    GLfloat cleared = 0, range[2] = {0, 1};
    glGetIntegerv(GL_DEPTH_FUNC, &test);
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &cleared);
    glGetFloatv(GL_DEPTH_RANGE, range);
    if (test == GL_ALWAYS) return true;
    if (test != GL_LESS && test != GL_LEQUAL) return false;
    // Window depths stay inside the depth range; a LEQUAL test against a
    // clear value at or beyond its far end passes them all.
    const float farthest = std::max(range[0], range[1]);
    if (test == GL_LEQUAL && cleared >= farthest) return true;
    // Otherwise every corner in front of the eye must lie nearer than the
    // clear value by a margin far wider than the depth buffer's steps and the
    // rounding of interpolated depths (corners behind the eye are clipped
    // away at the near plane, which is nearer still).
    const float limit = cleared - 1.0f / (1 << 20);
    for (std::uint32_t i = 0; i < count * 4; ++i) {
        const float* v = &vertices[static_cast<size_t>(i) * kVertexFloats + 6];
        const float cz = mvp[2] * v[0] + mvp[6] * v[1] + mvp[10] * v[2] + mvp[14];
        const float cw = mvp[3] * v[0] + mvp[7] * v[1] + mvp[11] * v[2] + mvp[15];
        if (!(cw > 0)) continue;
        const float depth = range[0] + (cz / cw + 1) * 0.5f * (range[1] - range[0]);
        if (!(depth < limit)) return false;
    }
    return true;
}

int qParticlesTexture::cellsWanted(const float mvp[16], PixelBox& box) const {
    if (count < qSpriteCells::kMinSprites) return 0;
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    SpriteLoad load(viewport);
    for (std::uint32_t i = 0; i < count; ++i) {
        PixelBox b;
        if (!windowBox(mvp, viewport, &vertices[static_cast<size_t>(i) * 4 * kVertexFloats], b)) return 0;
        load.add(b);
    }
    box = load.box;
    return load.cellsWanted(rendererThreads());
}

void qParticlesTexture::renderBatched(const Vec3 corners[4]) {
    if (!particles || count == 0) return;
    // Added with their alpha, fragments of alpha 0 change nothing: no alpha test.
    glDisable(GL_ALPHA_TEST);
    static const float texCoords[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    vertices.resize(static_cast<size_t>(count) * 4 * kVertexFloats);
    float* out = vertices.data();
    PaletteColor last{1, 1, 1};
    float lastAlpha = 1;
    for (std::uint32_t i = 0; i < count; ++i) {
        const Particle& p = particles[i];
        last = palette.getColor(p.life);
        lastAlpha = p.life;
        for (int k = 0; k < 4; ++k) {
            const Vec3 v = vec3::add(p.position, vec3::multiply(corners[k], p.size));
            const float vertex[kVertexFloats] = {texCoords[k][0], texCoords[k][1], last[0], last[1], last[2],
                                                 lastAlpha,       v[0],            v[1],    v[2]};
            out = std::copy(vertex, vertex + kVertexFloats, out);
        }
    }

    // Immediate mode: llvmpipe takes these quads faster than from client arrays.
    const float* const vertexData = vertices.data();
    const auto drawRange = [vertexData](std::uint32_t from, std::uint32_t to) {
        if (to <= from) return;
        glBegin(GL_QUADS);
        for (const float* v = vertexData + static_cast<size_t>(from) * 4 * kVertexFloats,
                          *end = vertexData + static_cast<size_t>(to) * 4 * kVertexFloats;
             v < end; v += kVertexFloats) {
            glTexCoord2fv(v);
            glColor4fv(v + 2);
            glVertex3fv(v + 6);
        }
        glEnd();
    };
    float mvp[16];
    modelViewProjection(mvp);
    // render() gives the test back.
    if (overClearedDepth && passesClearedDepth(mvp)) glDisable(GL_DEPTH_TEST);
    PixelBox box;
    const int n = openGL.exactFrames ? 0 : cellsWanted(mvp, box);
    if (n < 2 || !cells.draw(box, count, n, drawRange)) drawRange(0, count);
    // As drawn quad by quad, the current colour is the last particle's.
    glColor4f(last[0], last[1], last[2], lastAlpha);
}
