/*
 * Domains that change the velocities and angular velocities of the PhysBody objects they point to,
 * once per apply() call. Two-body domains act only on bodies[0] and bodies[1]. Several domains
 * capture a rest length, an anchor or a reference frame on their first apply and keep it, so the
 * bodies' state at that call fixes their rest pose. Each apply reads velocities that earlier
 * domains may have written, so the order of application changes the result.
 */
#include "effects/qPhysDomain.h"

#include <cmath>

#include "core/qMath.h"

using namespace vec3;

namespace {

constexpr double K = kRadToDeg;
constexpr double R = kDegToRad;

// v / m, or nothing for a body without mass.
Vec3 perMass(const Vec3& v, float m) { return m != 0 ? divide(v, m) : Vec3{0, 0, 0}; }

// Pins the body to the anchor: its velocity becomes e |e|^2, e towards the anchor.
void pin(PhysBody& b, const Vec3& anchor) {
    const Vec3 e = sub(anchor, *b.position);
    const float len = length(e);
    // The speed grows with the cube of the distance: at 2 units the speed towards the anchor is 8,
    // at 0.5 it is 0.125.
    b.velocity = scale(e, len * len);
}

// Rest length from the first application; true while the two bodies are apart.
bool rodSetUp(PhysBody& a, PhysBody& b, bool& firstApply, float& restLength) {
    if (firstApply) {
        restLength = length(sub(*b.position, *a.position));
        firstApply = false;
    }
    // Coincident bodies give no direction, so callers stop before dividing by the distance.
    return length(sub(*b.position, *a.position)) != 0;
}

// Pins the body where it stood at the first application, and keeps the frame
// it had then.
void holdFirstPlace(PhysBody& b, bool& firstApply, Vec3& anchor, Vec3& forward, Vec3& up) {
    if (firstApply) {
        anchor = *b.position;
        forward = b.forward;
        up = b.up;
        firstApply = false;
    }
    pin(b, anchor);
}

}  // namespace

void qRodDomain::apply() {
    if (bodies.size() < 2) return;
    PhysBody& a = *bodies[0];
    PhysBody& b = *bodies[1];
    if (!rodSetUp(a, b, firstApply, restLength)) return;
    const float m0 = a.mass, m1 = b.mass;
    const float M = m0 + m1;
    if (m0 == 0 || m1 == 0 || M == 0) return;
    const Vec3 V = divide(add(scale(a.velocity, m0), scale(b.velocity, m1)), M);
    const Vec3 d = sub(*b.position, *a.position);
    const float D = length(d);
    const Vec3 n = divide(d, D);
    // r0 and r1 are each body's distance from the centre of mass. Example: m0 1, m1 3 and D 4 give
    // r0 3 and r1 1.
    const float r0 = D * m1 / M;
    const float r1 = D - r0;
    const float k0 = static_cast<float>(m0 * K / r0);
    const float k1 = static_cast<float>(m1 * K / r1);
    const float s = (m0 * dot(n, a.angularVelocity) + m1 * dot(n, b.angularVelocity)) / M;
    Vec3 W = scale(cross(a.velocity, n), k0);
    W = add(W, divide(add(scale(a.angularVelocity, m0), scale(b.angularVelocity, m1)), M));
    W = add(W, scale(cross(n, b.velocity), k1));
    W = add(W, scale(n, s));
    // Both ends take the centre-of-mass velocity and a shared spin; each then gains the velocity
    // that spin gives it at its own arm.
    a.velocity = b.velocity = V;
    a.angularVelocity = b.angularVelocity = divide(W, 3);
    addTo(a.velocity, divide(scale(cross(n, W), static_cast<float>(r0 * R)), 3));
    addTo(b.velocity, divide(scale(cross(W, n), static_cast<float>(r1 * R)), 3));
    // A rod stretched by 0.5 gives a 0.5 along n towards b and takes 0.5 along n from b, pulling
    // the ends back towards the rest length.
    const float e = D - restLength;
    addTo(a.velocity, scale(n, e));
    subtractFrom(b.velocity, scale(n, e));
}

void qFreeRodDomain::apply() {
    if (bodies.size() < 2) return;
    PhysBody& a = *bodies[0];
    PhysBody& b = *bodies[1];
    if (!rodSetUp(a, b, firstApply, restLength)) return;
    const float m0 = a.mass, m1 = b.mass;
    if (m0 + m1 == 0) return;
    const Vec3 d = sub(*b.position, *a.position);
    const float D = length(d);
    const Vec3 n = divide(d, D);
    // Each end loses its velocity along the rod and gets back a shared mass-weighted value, so the
    // ends stop closing or separating except through the stretch correction. Example: masses 1 and
    // 1 with along-rod speeds 2 and 0 leave both at 1.
    const float a0 = dot(n, a.velocity);
    const float a1 = dot(n, b.velocity);
    subtractFrom(a.velocity, scale(n, a0));
    subtractFrom(b.velocity, scale(n, a1));
    const Vec3 c = divide(scale(n, m1 * a1 + m0 * a0), m0 + m1);
    addTo(a.velocity, c);
    addTo(b.velocity, c);
    const float e = D - restLength;
    addTo(a.velocity, scale(n, e));
    subtractFrom(b.velocity, scale(n, e));
}

void qFreeSpringDomain::apply() {
    if (bodies.size() < 2) return;
    PhysBody& a = *bodies[0];
    PhysBody& b = *bodies[1];
    const Vec3 d = sub(*b.position, *a.position);
    const float D = length(d);
    if (D == 0) return;
    const float f = (D - restLength) * stiffness * timeStep / D;
    // Hooke's law over the time step, scaled further by 1 / D + 1; a body of zero mass gets no
    // change.
    const float g = 1 / D + 1;
    const Vec3 F = scale(scale(d, f), g);
    addTo(a.velocity, perMass(F, a.mass));
    subtractFrom(b.velocity, perMass(F, b.mass));
}

void qStickDomain::apply() {
    if (bodies.empty()) return;
    PhysBody& b = *bodies[0];
    if (firstApply) {
        anchor = *b.position;
        firstApply = false;
    }
    pin(b, anchor);
}

void qPointSpringDomain::apply() {
    if (bodies.empty()) return;
    PhysBody& b = *bodies[0];
    holdFirstPlace(b, firstApply, anchor, referenceForward, referenceUp);
    if (b.mass == 0) return;
    const Vec3 w = frameRotationDegrees(referenceForward, b.forward, referenceUp, b.up);
    // The spin is pushed back against the frame's turn away from its first frame, in proportion to
    // strength and the time step and inversely to mass.
    const float c = static_cast<float>(static_cast<long double>(strength) * K * timeStep / b.mass);
    subtractFrom(b.angularVelocity, scale(w, c));
}

void qGlueDomain::apply() {
    if (bodies.empty()) return;
    PhysBody& b = *bodies[0];
    holdFirstPlace(b, firstApply, anchor, referenceForward, referenceUp);
    const Vec3 w = scale(frameRotationDegrees(referenceForward, b.forward, referenceUp, b.up), -1.0f);
    const float W = length(w);
    // The angular velocity is set to -w |w|^2, cubic in the turn like the position pin.
    b.angularVelocity = scale(w, W * W);
}

void qGravityDomain::apply() {
    for (size_t i = 0; i < bodies.size(); ++i)
        for (size_t j = i + 1; j < bodies.size(); ++j) {
            PhysBody& a = *bodies[i];
            PhysBody& b = *bodies[j];
            const Vec3 d = sub(*b.position, *a.position);
            const float len = length(d);
            const float D3 = len * len * len;
            if (D3 == 0) continue;
            // Each pair is handled once, and each body is pulled towards the other by the other's
            // mass over the distance squared. Coincident pairs are skipped.
            addTo(a.velocity, scale(d, b.mass * timeStep / D3));
            subtractFrom(b.velocity, scale(d, a.mass * timeStep / D3));
        }
}

void qElectricDomain::apply() {
    for (size_t i = 0; i < bodies.size(); ++i)
        for (size_t j = i + 1; j < bodies.size(); ++j) {
            PhysBody& a = *bodies[i];
            PhysBody& b = *bodies[j];
            const Vec3 d = sub(*b.position, *a.position);
            const float D = length(d);
            const float D3 = D * D * D;
            if (D3 == 0) continue;
            // A positive product of the two charges moves a towards b and b towards a.
            const float F = charge(i) * timeStep * charge(j) / D3;
            addTo(a.velocity, perMass(scale(d, F), a.mass));
            subtractFrom(b.velocity, perMass(scale(d, F), b.mass));
        }
}

void qJointDomain::apply() {
    float M = 0;
    Vec3 P{0, 0, 0}, L{0, 0, 0};
    for (const PhysBody* b : bodies) {
        M += b->mass;
        addTo(P, scale(b->velocity, b->mass));
        addTo(L, scale(b->angularVelocity, b->mass));
    }
    // The shared velocity and spin are mass-weighted averages, which keeps the total momentum;
    // with zero total mass nothing changes.
    if (M == 0) return;
    for (PhysBody* b : bodies) {
        b->velocity = divide(P, M);
        b->angularVelocity = divide(L, M);
    }
}

void qFrictionDomain::apply() {
    for (PhysBody* b : bodies) {
        const float v = length(b->velocity);
        // The speed drops by timeStep * coefficient per call and the direction is kept.
        if (v != 0) subtractFrom(b->velocity, scale(b->velocity, timeStep * coefficient / v));
        const float w = length(b->angularVelocity);
        if (w != 0) subtractFrom(b->angularVelocity, scale(b->angularVelocity, timeStep * coefficient / w));
    }
}

void qForceDomain::apply() {
    for (PhysBody* b : bodies)
        if (b->mass != 0) addTo(b->velocity, scale(force, timeStep / b->mass));
}

void qRotationDomain::apply() {
    // One-shot: the stored value reaches the bodies on the next apply only.
    if (!pending) return;
    for (PhysBody* b : bodies) b->angularVelocity = angularVelocity;
    pending = false;
}

void qVelocityDomain::apply() {
    if (!pending) return;
    for (PhysBody* b : bodies) b->velocity = velocity;
    pending = false;
}
