// Cube sets without GL: the torus layout and the frustum test of one instance.
#include <gtest/gtest.h>

#include <cmath>

#include "show/qCubes.h"

namespace {

TEST(CubeTorusTunnel, PartThreesTorus) {
    qCubeTorusTunnel torus(10, 5, 60, 15);
    ASSERT_EQ(torus.count, 900u);
    ASSERT_EQ(torus.instances.size(), 900u);
    EXPECT_FLOAT_EQ(torus.radius, 0.476314f);
    EXPECT_TRUE(torus.spin);
    EXPECT_EQ(torus.offset, (Vec3{0, 0, 0}));

    struct Case {
        int i, j;
        Vec3 position;
        Vec3 color;
    } cases[] = {
        {0, 0, {15, 0, 0}, {std::sin(1.0f), 1, 0}},
        // phi = 2 pi / 3: the ring's radius shrinks to 10 - 2.5 and the cube rises.
        {0, 5, {7.5f, 4.330127f, 0}, {std::sin(1.0f * std::cos(2.0943952f)), std::cos(5 + std::sin(2.0943952f)), 0}},
        // theta = pi / 2: a quarter round the Y axis, on +z.
        {15, 0, {0, 0, 15}, {std::sin(10.0f + 0.0f), 1, 0}},
    };
    for (const Case& c : cases) {
        const CubeInstance& cube = torus.instances[static_cast<size_t>(c.i * 15 + c.j)];
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(cube.position[k], c.position[k], 1e-5) << c.i << "," << c.j << " axis " << k;
            EXPECT_NEAR(cube.color[k], c.color[k], 1e-5) << c.i << "," << c.j << " channel " << k;
        }
        EXPECT_EQ(cube.colorOffset, (Vec3{0, 0, 0}));
        EXPECT_EQ(cube.positionOffset, (Vec3{0, 0, 0}));
        EXPECT_EQ(cube.rotation, (Vec3{0, 0, 0}));
    }
    // Every cube lies on the tube: 5 from the circle of radius 10 about Y.
    for (const CubeInstance& cube : torus.instances) {
        const float ring = std::hypot(cube.position[0], cube.position[2]) - 10;
        ASSERT_NEAR(std::hypot(ring, cube.position[1]), 5, 1e-4);
    }
}

// A frustum whose only near plane is x = 0 (inside towards +x); the others
// lie far away.
Frustum halfSpace() {
    Frustum f;
    for (Vec4& p : f.planes) p = {0, 1, 0, 1000};
    f.planes[Frustum::Left] = {1, 0, 0, 0};
    return f;
}

TEST(CubeSets, AnInstanceIsCulledOnlyWhenItsSphereLiesWhollyBehindAPlane) {
    qCubeTorusTunnel set(10, 5, 1, 1);
    set.frustum = halfSpace();
    struct Case {
        float x;
        Vec3 positionOffset, setOffset;
        bool inView;
    } cases[] = {
        {5, {0, 0, 0}, {0, 0, 0}, true},
        {-0.476314f, {0, 0, 0}, {0, 0, 0}, false},  // touching counts as outside
        {-0.4763f, {0, 0, 0}, {0, 0, 0}, true},
        {-3, {0, 0, 0}, {0, 0, 0}, false},
        {-3, {3.2f, 0, 0}, {0, 0, 0}, true},        // its own offset moves it
        {-3, {0, 0, 0}, {3, 0, 0}, true},           // and so does the set's
        {1, {-1, 0, 0}, {-1, 0, 0}, false},
    };
    for (const Case& c : cases) {
        CubeInstance cube;
        cube.position = {c.x, 7, -4};
        cube.positionOffset = c.positionOffset;
        set.offset = c.setOffset;
        EXPECT_EQ(set.inView(cube), c.inView) << c.x << " + " << c.positionOffset[0] << " + " << c.setOffset[0];
    }
}

}  // namespace
