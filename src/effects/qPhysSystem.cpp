/*
 * Keeps named point bodies and named domains and advances them with a fixed time step. Step turns
 * each body's angles into forward and up axes, then runs passes in which every enabled domain
 * changes velocities before positions and axes move, then turns the axes back into angles. Bodies
 * sit on the caller's vectors or on ones in ownedVectors, and domains are owned by ownedDomains
 * and found by name.
 */
#include "effects/qPhysSystem.h"

#include <cmath>

#include "core/qMath.h"

void qPhysSystem::addBody(const std::string& name, Vec3* position, Vec3* rotation, float mass) {
    storeBody(name, std::make_unique<PhysBody>(position, rotation, mass));
}

void qPhysSystem::addBody(const std::string& name, float x, float y, float z, float mass) {
    Vec3* position = newVector({x, y, z});
    Vec3* rotation = newVector({0, 0, 0});
    addBody(name, position, rotation, mass);
}

void qPhysSystem::addBody(const std::string& name, Vec3* position, float mass) {
    addBody(name, position, newVector({0, 0, 0}), mass);
}

Vec3* qPhysSystem::newVector(const Vec3& value) {
    // Each vector has its own heap block, so the pointer handed out stays valid when the list
    // grows later.
    ownedVectors.push_back(std::make_unique<Vec3>(value));
    return ownedVectors.back().get();
}

void qPhysSystem::storeBody(const std::string& name, std::unique_ptr<PhysBody> body) {
    // emplace leaves an existing entry alone, so a body under a taken name is destroyed here,
    // while the vectors newVector made for it stay owned.
    if (body) bodies.emplace(name, std::move(body));
}

Vec3 qPhysSystem::getPosition(const std::string& name) const {
    auto it = bodies.find(name);
    return it == bodies.end() ? Vec3{0, 0, 0} : *it->second->position;
}

void qPhysSystem::addDomain(const std::string& name, int type, float a, float b, float c) {
    switch (type) {
        case Velocity: storeDomain(name, std::make_unique<qVelocityDomain>(Vec3{a, b, c})); break;
        case Force: storeDomain(name, std::make_unique<qForceDomain>(Vec3{a, b, c})); break;
        case FreeSpring: storeDomain(name, std::make_unique<qFreeSpringDomain>(a, b)); break;
        default: break;
    }
}

qPhysDomain* qPhysSystem::storeDomain(const std::string& name, std::unique_ptr<qPhysDomain> domain) {
    if (!domain) return nullptr;
    domain->timeStep = timeStep;
    qPhysDomain* stored = domain.get();
    ownedDomains.push_back(std::move(domain));
    domains[name] = stored;
    return stored;
}

qPhysDomain* qPhysSystem::findDomain(const std::string& name) const {
    auto it = domains.find(name);
    return it == domains.end() ? nullptr : it->second;
}

void qPhysSystem::enableDomain(const std::string& name) {
    if (qPhysDomain* d = findDomain(name)) d->enabled = true;
}

void qPhysSystem::disableDomain(const std::string& name) {
    if (qPhysDomain* d = findDomain(name)) d->enabled = false;
}

void qPhysSystem::attach(const std::string& domain, const std::string& body, float, float) {
    qPhysDomain* d = findDomain(domain);
    auto it = bodies.find(body);
    // Unknown names attach nothing, and the same body attached twice is listed twice.
    if (d && it != bodies.end()) d->bodies.push_back(it->second.get());
}

void qPhysSystem::setTimeStep(float step) {
    timeStep = step;
    for (auto& entry : domains) entry.second->timeStep = step;
}

void qPhysSystem::pass() {
    // All domains act before any body moves, so each one sees the positions from the end of the
    // previous pass.
    for (auto& entry : domains)
        if (entry.second->enabled) entry.second->apply();
    for (auto& entry : bodies) {
        PhysBody& b = *entry.second;
        Vec3& p = *b.position;
        for (int k = 0; k < 3; ++k) p[k] = p[k] + timeStep * b.velocity[k];
        for (Vec3* axis : {&b.forward, &b.up}) {
            turnX(*axis, timeStep * b.angularVelocity[0]);
            turnY(*axis, timeStep * b.angularVelocity[1]);
            turnZ(*axis, timeStep * b.angularVelocity[2]);
        }
    }
}

void qPhysSystem::step(float t) {
    // Passes stop once the clock reaches or passes t. From time 0 with step 0.01, t = 0.025 runs
    // three passes and leaves time at 0.03, and a later call with 0.025 sets the clock back
    // without undoing the motion.
    if (time > t) setTime(t);
    for (auto& entry : bodies) {
        PhysBody& b = *entry.second;
        const Vec3& angles = *b.rotation;
        // Axes are rebuilt from the angles on every call, so angles the caller wrote since the
        // last step take effect.
        b.forward = fromSpherical(1, angles[0], angles[1]);
        b.up = {0, 0, 1};
        turnX(b.up, angles[2]);
        turnY(b.up, angles[1]);
        turnZ(b.up, angles[0]);
    }
    // A step of zero or less runs no passes, but the angles are still rebuilt and written back.
    if (timeStep > 0) {
        while (t > time) {
            const float next = time + timeStep;
            if (next == time) break;  // the step is below the clock's precision
            time = next;
            pass();
        }
    }
    for (auto& entry : bodies) {
        PhysBody& b = *entry.second;
        float radius, az, el;
        toSpherical(b.forward[0], b.forward[1], b.forward[2], radius, az, el);
        // The roll from the heights of the side and up axes, which are
        // sin(roll) cos(el) and cos(roll) cos(el).
        const Vec3 side = vec3::cross(b.up, b.forward);
        const float roll = static_cast<float>(std::atan2(double(side[2]), double(b.up[2])) * kRadToDeg);
        *b.rotation = {az, el, roll};
    }
}
