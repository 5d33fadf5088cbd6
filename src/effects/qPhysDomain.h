#pragma once
// Force fields and constraints of the physics system. Each application
// changes the velocities and angular velocities of the listed bodies; the
// system's step moves them afterwards. Laws that would divide by a zero mass
// or by the distance of coincident bodies leave those bodies alone.
#include <utility>
#include <vector>

#include "effects/qPhysBody.h"

class qPhysDomain {
public:
    qPhysDomain() = default;
    qPhysDomain(const qPhysDomain&) = delete;
    qPhysDomain& operator=(const qPhysDomain&) = delete;
    virtual ~qPhysDomain() = default;
    virtual void apply() = 0;

    float timeStep = 0;  // copied from the system
    bool enabled = true;
    std::vector<PhysBody*> bodies;  // in the order attached; not owned
};

// Rigid rod between the first two bodies, length taken at the first application.
class qRodDomain : public qPhysDomain {
public:
    void apply() override;
    bool firstApply = true;
    float restLength = 0;
};

// Rod that only keeps the distance of the first two bodies.
class qFreeRodDomain : public qPhysDomain {
public:
    void apply() override;
    bool firstApply = true;
    float restLength = 0;
};

// Spring between the first two bodies.
class qFreeSpringDomain : public qPhysDomain {
public:
    qFreeSpringDomain(float restLength, float stiffness) : restLength(restLength), stiffness(stiffness) {}
    void apply() override;
    float restLength;
    float stiffness;
};

// Pins the first body where it was at the first application.
class qStickDomain : public qPhysDomain {
public:
    void apply() override;
    bool firstApply = true;
    Vec3 anchor{0, 0, 0};
};

// Pins the first body and springs its orientation back to the first one.
class qPointSpringDomain : public qPhysDomain {
public:
    explicit qPointSpringDomain(float strength) : strength(strength) {}
    void apply() override;
    float strength;
    bool firstApply = true;
    Vec3 anchor{0, 0, 0};
    Vec3 referenceForward{0, 0, 0};
    Vec3 referenceUp{0, 0, 0};
};

// Pins the first body and its orientation.
class qGlueDomain : public qPhysDomain {
public:
    void apply() override;
    bool firstApply = true;
    Vec3 anchor{0, 0, 0};
    Vec3 referenceForward{0, 0, 0};
    Vec3 referenceUp{0, 0, 0};
};

// Mutual attraction of every pair, constant of gravitation 1.
class qGravityDomain : public qPhysDomain {
public:
    void apply() override;
};

// All bodies move and turn as one.
class qJointDomain : public qPhysDomain {
public:
    void apply() override;
};

// Lowers speed and turning rate by coefficient * dt per application.
class qFrictionDomain : public qPhysDomain {
public:
    explicit qFrictionDomain(float coefficient) : coefficient(coefficient) {}
    void apply() override;
    float coefficient;
};

// Constant force on each body.
class qForceDomain : public qPhysDomain {
public:
    explicit qForceDomain(const Vec3& force) : force(force) {}
    void apply() override;
    Vec3 force;
};

// Sets every body's angular velocity once.
class qRotationDomain : public qPhysDomain {
public:
    explicit qRotationDomain(const Vec3& angularVelocity) : angularVelocity(angularVelocity) {}
    void apply() override;
    Vec3 angularVelocity;
    bool pending = true;
};

// Sets every body's velocity once.
class qVelocityDomain : public qPhysDomain {
public:
    explicit qVelocityDomain(const Vec3& velocity) : velocity(velocity) {}
    void apply() override;
    Vec3 velocity;
    bool pending = true;
};

// Charges by position in the body list: equal signs pull together, opposite
// signs push apart (the reverse of electrostatics). A listed body past the
// end of the charges is uncharged.
class qElectricDomain : public qPhysDomain {
public:
    explicit qElectricDomain(std::vector<float> charges) : charges(std::move(charges)) {}
    void apply() override;
    float charge(size_t index) const { return index < charges.size() ? charges[index] : 0.0f; }
    std::vector<float> charges;
};
