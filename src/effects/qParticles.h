#pragma once
// Clouds of points drawn as camera-facing textured quads with additive blending.
#include <cstdint>
#include <memory>
#include <vector>

#include "assets/qPalette.h"
#include "assets/qTexture.h"
#include "core/qMath.h"
#include "effects/qSpriteCells.h"

struct Particle {
    float life = 1;  // place on the colour ramp and alpha of the quad
    Vec3 position{0, 0, 0};
    Vec3 velocity{0, 0, 0};
    Vec3 size{1, 1, 1};  // per-axis factor of the corner offsets
};

// (1000 - rand() mod 2000) / 1000 from the C library generator: [-0.999, 1]
// in steps of 0.001. Every random layout draws through it.
float randomUnit();

// The sprite every cloud of the show uses.
extern const char* const kGlowSprite;

class qParticles {
public:
    qParticles() = default;
    qParticles(const qParticles&) = delete;
    qParticles& operator=(const qParticles&) = delete;
    virtual ~qParticles() = default;

    virtual bool init() { return true; }
    virtual void update(float time) {}
    virtual void render() {}

    // Replaces the array with `n` new records.
    void allocate(std::uint32_t n);
    void release();

    std::unique_ptr<Particle[]> particles;
    std::uint32_t count = 0;
};

class qParticlesTexture : public qParticles {
public:
    qParticlesTexture();

    // One quad per particle, in index order, in the space of the current
    // model-view matrix; the current colour is left at the last particle's.
    void render() override;

    // Static glow cloud: `n` particles, srand(seed), each coordinate
    // randomUnit() * extent drawn x, y, z per particle; every particle gets
    // `size` on all axes; then the sprite is loaded.
    void fillGlowCloud(std::uint32_t n, unsigned seed, float extent, float size = 1.0f);
    // The glow sprite, without compression, with mipmaps, clamped to the edge.
    // A sprite that does not load leaves texture 0 (untextured quads).
    void loadSprite();

    qTexture texture;
    qPalette palette;  // wrapped ramp by life; black at 0, white at 1
    // Its part draws the cloud while the depth buffer holds only its clear
    // value (nothing drawn since the clear wrote depth): when the depth test
    // then passes every quad, the cloud draws without it, the same picture.
    bool overClearedDepth = false;

private:
    void renderQuadByQuad(const Vec3 corners[4]);
    // The quads worked out once into `vertices`, then drawn from there; a
    // cloud heaped on a few of the renderer's tiles goes through the cells.
    void renderBatched(const Vec3 corners[4]);
    // The cells that the quads of `vertices` call for (qSpriteCells), and the
    // window box they touch; 0 when they draw best as they are.
    int cellsWanted(const float mvp[16], PixelBox& box) const;
    // Every quad of `vertices` passes the depth test against a buffer that
    // holds only its clear value.
    bool passesClearedDepth(const float mvp[16]) const;

    std::vector<float> vertices;
    qSpriteCells cells;
};
