#pragma once
// Point bodies pushed and held by named domains, advanced with a fixed time
// step towards the time the caller gives. Bodies and domains are visited in
// the byte order of their names.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "effects/qPhysBody.h"
#include "effects/qPhysDomain.h"

class qPhysSystem {
public:
    // Domain types of the factory.
    enum DomainType { Velocity = 2, Force = 4, FreeSpring = 11 };

    qPhysSystem() = default;
    qPhysSystem(const qPhysSystem&) = delete;
    qPhysSystem& operator=(const qPhysSystem&) = delete;

    // On the caller's vectors.
    void addBody(const std::string& name, Vec3* position, Vec3* rotation, float mass);
    // On vectors of the system's own: position (x, y, z), angles zero.
    void addBody(const std::string& name, float x, float y, float z, float mass);
    // On the caller's position, with angles of the system's own.
    void addBody(const std::string& name, Vec3* position, float mass);
    // A name already taken keeps its first body.
    void storeBody(const std::string& name, std::unique_ptr<PhysBody> body);
    // (0, 0, 0) for an unknown name.
    Vec3 getPosition(const std::string& name) const;

    // Velocity (a, b, c), force (a, b, c) or free spring (rest length a,
    // stiffness b); any other type creates nothing.
    void addDomain(const std::string& name, int type, float a, float b, float c);
    // Gives the domain the system's time step and stores it under the name,
    // in place of any domain there before (which is kept, but never applied
    // again). Returns the stored domain.
    qPhysDomain* storeDomain(const std::string& name, std::unique_ptr<qPhysDomain> domain);
    void enableDomain(const std::string& name);
    void disableDomain(const std::string& name);
    // Appends the body to the domain's list; the two numbers are not used.
    void attach(const std::string& domain, const std::string& body, float = 1.0f, float = 1.0f);

    void setTimeStep(float step);
    void setTime(float t) { time = t; }
    // Runs passes of one time step until the clock reaches `t` (a clock past
    // `t` is set back to it), then writes the bodies' angles back.
    void step(float t);

    float time = 0;
    float timeStep = 0.01f;
    std::map<std::string, std::unique_ptr<PhysBody>> bodies;
    std::map<std::string, qPhysDomain*> domains;
    std::vector<std::unique_ptr<Vec3>> ownedVectors;

private:
    Vec3* newVector(const Vec3& value);
    qPhysDomain* findDomain(const std::string& name) const;
    void pass();

    std::vector<std::unique_ptr<qPhysDomain>> ownedDomains;  // replaced ones too
};
