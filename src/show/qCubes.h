#pragma once
// Sets of copies of the demo's shared cube, each with its own colour, place
// and turn, culled against the view frustum before anything is drawn.
#include <cstdint>
#include <vector>

#include "core/qMath.h"

// One copy of the cube: fifteen floats.
struct CubeInstance {
    Vec3 color{0, 0, 0};
    Vec3 colorOffset{0, 0, 0};      // added to the colour when drawing
    Vec3 position{0, 0, 0};
    Vec3 positionOffset{0, 0, 0};   // added to the position when drawing and culling
    Vec3 rotation{0, 0, 0};         // degrees about X, then Y, then Z
};

class qCubes {
public:
    qCubes() = default;
    qCubes(const qCubes&) = delete;
    qCubes& operator=(const qCubes&) = delete;
    virtual ~qCubes() = default;

    // Draws the instances whose index lies in [count * from, count * to),
    // both clamped to [0, 1], in the current model-view frame moved by the
    // offset. The cube object's own transform is switched off.
    virtual void draw(float time, float from, float to);
    // Called for every instance in range before it is tested; does nothing here.
    virtual void animate(CubeInstance* cube, float time, unsigned index);

    // The instance's bounding sphere, at position + position offset + the
    // set's offset, is not wholly behind one plane of `frustum`.
    bool inView(const CubeInstance& cube) const;

    Frustum frustum;
    std::uint32_t count = 0;
    bool spin = false;
    std::vector<CubeInstance> instances;
    float radius = 0;
    Vec3 offset{0, 0, 0};
};

// Cubes on a torus about the set's Y axis, coloured by their place on it,
// all spinning together.
class qCubeTorusTunnel : public qCubes {
public:
    qCubeTorusTunnel(double majorRadius, double minorRadius, int ringCount, int tubeCount);
    ~qCubeTorusTunnel() override = default;

    void addCube(double majorRadius, double minorRadius, double theta, double phi, int i, int j);
};

// Bounding-sphere radius of the shared cube.
constexpr float kCubeRadius = 0.476314f;
