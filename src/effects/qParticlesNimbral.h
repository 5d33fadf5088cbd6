#pragma once
// The particle sets the show parts own: three still glow clouds and the
// attractor cloud.
#include <array>

#include "effects/qParticles.h"

// Glow cloud filled by its owner (fillGlowCloud).
class qParticlesNimbralStatic1 : public qParticlesTexture {};

// Glow cloud that fills itself: 1000 particles, seed 1, extent 100.
class qParticlesNimbralStatic2 : public qParticlesTexture {
public:
    bool init() override;
};

// Glow cloud filled by its owner (fillGlowCloud).
class qParticlesNimbralStatic3 : public qParticlesTexture {};

// 10000 particles emitted by one of seven rules and pulled towards four fixed
// attractors by one of six force laws, optionally ageing and re-emitted;
// stepped by the music clock's time step.
class qParticlesNimbralStatic4 : public qParticlesTexture {
public:
    static constexpr std::uint32_t kCount = 10000;

    // Presets 0 to 7 choose emitter, force law and ageing, then lay out the
    // cloud from srand(0) and load the sprite. False for any other preset,
    // which changes nothing.
    bool initPreset(unsigned preset);
    // One step of the music's time step; `time` is not used.
    void update(float time) override;
    // One step of `dt` seconds of music: move, pull, age and re-emit.
    void step(float dt);
    // New position and velocity by the emitter rule, drawn from the C generator.
    void emit(Particle& p) const;
    // Force of one attractor on a particle `d` away from it (distance `len`)
    // moving at `velocity`; zero where the law is not finite (on the attractor).
    Vec3 force(const Vec3& d, float len, const Vec3& velocity) const;

    std::array<Vec3, 4> attractors{};
    float lifeRate = 0;  // life lost per second of music
    float speed = 0;     // factor on the time step
    int emitter = -1;
    int forceLaw = -1;
    int respawn = -1;  // 1: particles age and are emitted again
    bool active = true;
};
