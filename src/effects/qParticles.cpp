#include "effects/qParticles.h"

#include <epoxy/gl.h>

#include <cstdlib>

#include "effects/vec3Ops.h"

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
    static const GLint texCoords[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT | GL_LIGHTING_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0);
    glDisable(GL_LIGHTING);
    glDepthMask(GL_FALSE);
    glColor4f(1, 1, 1, 1);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture.id);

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

    glPopAttrib();
    glPopMatrix();
}
