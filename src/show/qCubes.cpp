/*
 * Draws sets of copies of the shared cube. draw extracts the view frustum first. Then, for each
 * instance in the index range, it runs animate, skips the instance when inView finds its bounding
 * sphere outside, and otherwise draws it moved, turned and coloured. qCubeTorusTunnel fills the
 * instance table at construction and sets count to its size.
 */
#include "show/qCubes.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

#include "assets/qGeomObject.h"
#include "core/globals.h"

namespace {
float clamp01(float v) { return std::min(std::max(v, 0.0f), 1.0f); }
}  // namespace

void qCubes::animate(CubeInstance*, float, unsigned) {}

bool qCubes::inView(const CubeInstance& cube) const {
    return sphereInFrustum(frustum, cube.position[0] + cube.positionOffset[0] + offset[0],
                           cube.position[1] + cube.positionOffset[1] + offset[1],
                           cube.position[2] + cube.positionOffset[2] + offset[2], radius);
}

void qCubes::draw(float time, float from, float to) {
    if (instances.empty()) return;
    qGeomObject* cube = demo.cubeObject;
    if (cube) cube->transformEnabled = false;
    // The frustum is taken before the offset is applied, so inView adds the offset by hand to
    // compare in the same frame.
    extractFrustum(frustum);
    const float spinAngle = time / 10;

    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glTranslatef(offset[0], offset[1], offset[2]);
    // A bound that is not a number draws nothing: clamping lets it through.
    const bool inRange = !std::isnan(from) && !std::isnan(to);
    to = clamp01(to);
    from = clamp01(from);
    const float bound = inRange ? static_cast<float>(count) * to : 0.0f;
    // The instance array always holds `count` entries; the bound keeps a
    // count set larger by hand from reading past it.
    const float last = std::min(bound, static_cast<float>(instances.size()));
    // Example: count 900, from 0.5 and to 0.75 give first 450 and last 675, so indices 450 to 674
    // are drawn; a from above to draws none.
    const unsigned first = inRange ? static_cast<unsigned>(static_cast<float>(count) * from) : 0;
    for (unsigned i = first; static_cast<float>(i) < last; ++i) {
        CubeInstance& c = instances[i];
        animate(&c, time, i);
        if (!inView(c)) continue;
        glPushMatrix();
        glTranslatef(c.position[0] + c.positionOffset[0], c.position[1] + c.positionOffset[1],
                     c.position[2] + c.positionOffset[2]);
        const float turn = spin ? spinAngle : 0.0f;
        glRotatef(c.rotation[0] + turn, 1, 0, 0);
        glRotatef(c.rotation[1] + turn, 0, 1, 0);
        glRotatef(c.rotation[2] + turn, 0, 0, 1);
        // The colour is set per instance before the cube's update, which is passed time 0.
        glColor3f(c.color[0] + c.colorOffset[0], c.color[1] + c.colorOffset[1], c.color[2] + c.colorOffset[2]);
        if (cube) cube->update(0);
        glPopMatrix();
    }
    glPopMatrix();
}

qCubeTorusTunnel::qCubeTorusTunnel(double majorRadius, double minorRadius, int ringCount, int tubeCount) {
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < ringCount; ++i)
        for (int j = 0; j < tubeCount; ++j)
            addCube(majorRadius, minorRadius, 2 * i * pi / ringCount, 2 * j * pi / tubeCount, i, j);
    radius = kCubeRadius;
    spin = true;
    // count is every cube built; for example, 60 rings of 15 give 900.
    count = static_cast<std::uint32_t>(instances.size());
}

void qCubeTorusTunnel::addCube(double R, double r, double theta, double phi, int i, int j) {
    CubeInstance c;
    // This is the distance from the Y axis: R = 10, r = 5 and theta = phi = 0 give 15, so the cube
    // sits at (15, 0, 0).
    const double ring = R + r * std::cos(phi);
    c.position = {static_cast<float>(ring * std::cos(theta)), static_cast<float>(r * std::sin(phi)),
                  static_cast<float>(ring * std::sin(theta))};
    const float a = static_cast<float>(i / 1.5 + std::cos(theta) * std::cos(phi));
    const float b = static_cast<float>(j + std::sin(phi));
    c.color = {std::sin(a), std::cos(b), 0};
    instances.push_back(c);
}
