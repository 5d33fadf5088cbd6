/*
 * Plays part one. init looks up the curves and the henger scene, strips the henger's material,
 * keeps its diffuse texture and lays out the cube tables. update places the camera, then draws the
 * henger and the cubes twice: first through the blur and added onto the frame, then sharp in the
 * cube material, before the cloud, the filter picture and the colour quads. gather moves the
 * shared positions and rotations tables that both cube passes read.
 */
#include "show/qPart1.h"

#include <cmath>
#include <cstdlib>

#include "assets/qGeomObject.h"
#include "assets/qLightObject.h"
#include "assets/qMaterial.h"
#include "assets/qSkyBox.h"
#include "core/globals.h"
#include "effects/qPostBlur.h"
#include "show/qShowFrame.h"
#include "timeline/qParameter.h"

namespace {
// The object drawn additively with `texture` bound (0: untextured).
void drawTexturedAdded(qGeomObject& object, GLuint texture, float t) {
    // The blend lives to the end of the function, so it covers the object's update; texturing is
    // switched off again so later draws are untextured.
    AdditiveBlend blend;
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    object.update(t);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
}
}  // namespace

qPart1::qPart1() : qPart("part1") {}

qPart1::~qPart1() = default;

bool qPart1::init() {
    qPart::init();
    if (!lookUp(*this,
                "henger", henger,
                "blackColor", blackColor,
                "whiteColor", whiteColor,
                "selfillumStrength", selfillumStrength,
                "cameraPos", cameraPos,
                "cameraDir", cameraDir))
        return false;

    hengerObject = firstSceneObject(*henger, "henger");
    hengerObject->transformEnabled = true;
    hengerTexture = diffuseTexture(*hengerObject, "henger");
    hengerObject->material = nullptr;
    hengerLight = firstSceneLight(*henger, "henger");

    fillGlowCloud(particles, kGlowPart1);
    setUpBlackQuad(blackQuad);
    setUpWhiteQuad(whiteQuad);
    // This is the part's length less 2 s; a 12 s part gathers over 10 s.
    gatheringTime = end - start - 2;
    layCubes();
    return true;
}

void qPart1::layCubes() {
    startPositions.clear();
    startRotations.clear();
    gridPositions.clear();
    // The seed is fixed, so every call lays out the same cubes.
    std::srand(0);
    for (int i = 0; i < kGridSide; ++i)
        for (int j = 0; j < kGridSide; ++j)
            for (int k = 0; k < kGridSide; ++k) {
                Vec3 p;
                // 50 - rand() % 100 lies in [-49, 50].
                for (float& axis : p) axis = static_cast<float>(50 - std::rand() % 100);
                startPositions.push_back(p);
                // Index n = 100 i + 10 j + k; each grid axis runs 20, 16, ..., -16, 4 apart.
                gridPositions.push_back({static_cast<float>(20 - 4 * i), static_cast<float>(20 - 4 * j),
                                         static_cast<float>(20 - 4 * k)});
                Vec3 r;
                for (float& angle : r) angle = randomUnit() * 360;
                startRotations.push_back(r);
            }
    positions = startPositions;
    rotations = startRotations;
}

void qPart1::gather(float g) {
    if (!(g <= 1)) return;
    // Cosine ease: g = 0, 0.5 and 1 give w = 0, 0.5 and 1. cos is even, so g = -0.5 places the
    // cubes as g = 0.5 does.
    const float w = (1 - std::cos(static_cast<float>(3.14159265358979323846 * g))) / 2;
    for (size_t n = 0; n < positions.size(); ++n) {
        for (int a = 0; a < 3; ++a) {
            const float s = startRotations[n][a];
            // The turn is linear in g, not eased: g = 0.5 halves the start turn, and g = -0.5
            // makes it 1.5 times the start turn.
            rotations[n][a] = s + g * (0 - s);
            positions[n][a] = w * gridPositions[n][a] + (1 - w) * startPositions[n][a];
        }
    }
}

void qPart1::gatherAt(float t) {
    // With no time to gather the quotient would be infinite or not a number,
    // which leaves the cubes as they are; a negative time gathers backwards.
    if (gatheringTime != 0) gather(t / gatheringTime);
}

void qPart1::drawCubes(float t) {
    for (size_t n = 0; n < positions.size(); ++n) drawSharedCube(positions[n], rotations[n], t);
}

float qPart1::update(float localTime) {
    const float t = localTime;
    const float p = progress;
    if (demo.cubeObject) demo.cubeObject->transformEnabled = true;
    placeCameraByCurves(*cameraPos, *cameraDir, p);
    qPart::update(t);
    turnZUp();
    if (demo.skybox1) demo.skybox1->update(t);

    // Glow: the henger and the plain cubes through the blur, added onto the frame.
    if (demo.blur) demo.blur->begin();
    hengerObject->rot[0] = 10 * t;
    drawTexturedAdded(*hengerObject, hengerTexture, t);
    startShading();
    // Runs once a frame, before both cube passes, so the glow cubes and the sharp cubes share the
    // same positions.
    gatherAt(t);
    drawCubes(t);
    if (demo.blur) {
        demo.blur->end();
        drawAdded(*demo.blur);
    }

    // Sharp: the henger again, its light, the cubes in their material, the cloud.
    drawTexturedAdded(*hengerObject, hengerTexture, t);
    hengerLight->update(t);
    // Written before the material scope opens, so this frame's cubes use it.
    if (demo.cubeMaterial) demo.cubeMaterial->selfillumStrength = selfillumStrength->evaluate(p);
    startShading();
    {
        MaterialScope material(demo.cubeMaterial);
        drawCubes(t);
    }
    particles.render();

    drawFilterPicture(t);
    drawQuad(whiteQuad, whiteColor->evaluate(p), t);
    drawQuad(blackQuad, blackColor->evaluate(p), t);
    return 0;
}
