/*
 * Sets up and steps the show's particle clouds: one glow cloud fills itself, and the attractor
 * cloud is built from a preset table. initPreset picks emitter, force law and ageing, then lays
 * out the particles from srand(0). Each step moves every particle by its velocity, adds the pulls
 * of four fixed attractors under the chosen law and, when ageing, re-emits particles whose life
 * falls below 0. Because emit and the layout share the C generator, the order of random draws
 * decides every position.
 */
#include "effects/qParticlesNimbral.h"

#include <cstdlib>

#include "core/globals.h"
#include "core/qMath.h"

bool qParticlesNimbralStatic2::init() {
    fillGlowCloud(1000, 1, 100);
    return true;
}

namespace {

struct Preset {
    int emitter, forceLaw, respawn;
};
// Columns are emitter, force law and respawn; every preset uses force law 5.
constexpr Preset kPresets[8] = {{0, 5, 0}, {4, 5, 0}, {0, 2, 0}, {3, 5, 1},
                                {1, 5, 1}, {2, 5, 1}, {4, 5, 1}, {6, 5, 1}};

// One draw per axis in axis order, randomUnit() times its factor; an axis
// whose factor is 0 takes `constant` without a draw.
Vec3 draw(float fx, float fy, float fz, const Vec3& constant = {0, 0, 0}) {
    // Example: draw(10, 10, 0, {0, 0, 10}) makes two draws, giving x and y in [-9.99, 10] and z
    // exactly 10.
    Vec3 v = constant;
    const float factors[3] = {fx, fy, fz};
    for (int k = 0; k < 3; ++k)
        if (factors[k] != 0) v[k] = randomUnit() * factors[k] + constant[k];
    return v;
}

}  // namespace

bool qParticlesNimbralStatic4::initPreset(unsigned preset) {
    if (preset < 8) {
        emitter = kPresets[preset].emitter;
        forceLaw = kPresets[preset].forceLaw;
        respawn = kPresets[preset].respawn;
    }
    active = emitter != -1 && forceLaw != -1 && respawn != -1;
    if (!active || preset >= 8) return false;

    attractors = {Vec3{-470, 0, 0}, Vec3{470, 0, 100}, Vec3{0, 300, 0}, Vec3{-250, -50, 200}};
    lifeRate = 0.02f;
    speed = 10;
    allocate(kCount);
    // For each particle, emit draws first, then life, then size; changing that order changes every
    // layout.
    std::srand(0);
    for (std::uint32_t i = 0; i < count; ++i) {
        Particle& p = particles[i];
        emit(p);
        // Life starts in [-0.999, 1]; a negative start is re-emitted on the first ageing step.
        p.life = randomUnit();
        // Sizes fall in [2, 5.996], the same on all three axes.
        const float s = 2.0f + 4.0f * static_cast<float>(std::rand() % 1000) / 1000.0f;
        p.size = {s, s, s};
    }
    loadSprite();
    return true;
}

void qParticlesNimbralStatic4::emit(Particle& p) const {
    // Position first, then velocity.
    switch (emitter) {
        case 0:
            p.position = {0, 0, 0};
            p.velocity = draw(10, 10, 0, {0, 0, 10});
            break;
        case 1:
            p.position = {0, 0, 0};
            p.velocity = draw(1, 1, 0, {0, 0, 10});
            break;
        case 2:
            p.position = {0, 0, 0};
            p.velocity = draw(1, 10, 0, {0, 0, 10});
            break;
        case 3:
            p.position = {0, 0, 0};
            p.velocity = draw(10, 10, 10);
            break;
        case 4:
            p.position = draw(10, 10, 10, {0, 0, -700});
            p.velocity = draw(1, 1, 1);
            break;
        case 5:
            p.position = draw(10, 10, 10);
            p.velocity = draw(10, 10, 10);
            break;
        case 6:
            p.position = draw(10, 10, 10);
            p.velocity = draw(10, 1, 10);
            break;
        default:
            break;
    }
}

namespace {

// The pull of one attractor `d` away (distance `len`) on a particle moving at
// `v`; zero where the law is not finite (on the attractor itself).
template <int Law>
Vec3 lawForce(const Vec3& d, float len, const Vec3& v) {
    Vec3 f;
    if constexpr (Law == 0) {
        f = vec3::scale(d, len / 10000.0f);  // grows with the square of the distance
    } else if constexpr (Law == 1) {
        f = vec3::scale(d, 0.01f);  // spring
    } else if constexpr (Law == 2) {
        f = vec3::scale(d, 1.0f / len);  // unit pull
    } else if constexpr (Law == 3) {
        f = vec3::scale(d, 100.0f / (len * len));  // 100 / distance
    } else if constexpr (Law == 4) {
        f = vec3::scale(d, 30000.0f / (len * len * len));  // 30000 / distance^2
    } else if constexpr (Law == 5) {
        const Vec3 w = vec3::scale(d, 100.0f / (len * len));  // law 3 and a swirl
        // The swirl, 0.1 times w cross v, is at right angles to both the pull and the motion.
        f = vec3::add(w, vec3::scale(vec3::cross(w, v), 0.1f));
    } else {
        f = d;
    }
    return vec3::finite(f) ? f : Vec3{0, 0, 0};
}

template <int Law>
void stepWith(qParticlesNimbralStatic4& cloud, float dt) {
    // The pull and ageing factors are worked out once per step and shared by all particles.
    const float pull = cloud.speed * dt;
    const float ageing = dt * cloud.lifeRate;
    const bool ages = cloud.respawn == 1;
    for (std::uint32_t i = 0; i < cloud.count; ++i) {
        Particle& p = cloud.particles[i];
        const Vec3 v = p.velocity;
        // Moves by the velocity from before this step; the forces below are then taken at the new
        // position.
        p.position = vec3::add(p.position, vec3::scale(vec3::scale(v, dt), cloud.speed));
        Vec3 f[4];
        for (int k = 0; k < 4; ++k) {
            const Vec3 d = vec3::sub(cloud.attractors[k], p.position);
            f[k] = lawForce<Law>(d, vec3::length(d), v);
        }
        // Summed in a fixed order, f0 + f1, then f2, then f3, so float rounding is the same on
        // every run.
        const Vec3 sum = vec3::add(f[3], vec3::add(f[2], vec3::add(f[0], f[1])));
        p.velocity = vec3::add(v, vec3::scale(sum, pull));
        if (ages) {
            p.life -= ageing;
            // Example: lifeRate 0.02 and dt 0.5 take 0.01 per step, so a life of 0.005 drops to
            // -0.005, becomes 0.995, and the particle is emitted afresh.
            if (p.life < 0) {
                p.life += 1;
                cloud.emit(p);
            }
        }
    }
}

}  // namespace

// Applies the same law as step, for one attractor.
Vec3 qParticlesNimbralStatic4::force(const Vec3& d, float len, const Vec3& velocity) const {
    switch (forceLaw) {
        case 0: return lawForce<0>(d, len, velocity);
        case 1: return lawForce<1>(d, len, velocity);
        case 2: return lawForce<2>(d, len, velocity);
        case 3: return lawForce<3>(d, len, velocity);
        case 4: return lawForce<4>(d, len, velocity);
        case 5: return lawForce<5>(d, len, velocity);
        default: return lawForce<-1>(d, len, velocity);
    }
}

// The step length comes from the music clock, not from the argument.
void qParticlesNimbralStatic4::update(float) { step(music.deltaTime()); }

void qParticlesNimbralStatic4::step(float dt) {
    // Paused music: nothing moves and nothing ages.
    if (!active || !particles || dt == 0) return;
    // The law is chosen once per step here rather than once per particle.
    switch (forceLaw) {
        case 0: stepWith<0>(*this, dt); break;
        case 1: stepWith<1>(*this, dt); break;
        case 2: stepWith<2>(*this, dt); break;
        case 3: stepWith<3>(*this, dt); break;
        case 4: stepWith<4>(*this, dt); break;
        case 5: stepWith<5>(*this, dt); break;
        default: stepWith<-1>(*this, dt); break;
    }
}
