/*
 * Helpers shared by every part. They cover the global camera (placed by curves, at fixed points or
 * with a temporary field of view), the Z-up turn and its point mapping, and full-picture quads.
 * They also cover flash keys, glow clouds, fatal scene lookups, the shared cube, scoped material
 * and blend state, and reporting of refused inits. Several of them write global camera, GL or demo
 * state, so their order within a frame matters.
 */
#include "show/qShowFrame.h"

#include <cstdio>

#include "assets/qBitmap.h"
#include "assets/qGeomObject.h"
#include "assets/qLightObject.h"
#include "assets/qMap.h"
#include "assets/qMaterial.h"
#include "assets/qScene.h"
#include "core/globals.h"
#include "core/messages.h"
#include "effects/qParticles.h"
#include "effects/qPostProcess.h"
#include "timeline/qParameter.h"

bool freeFlyActive() { return freeCamera.active; }

void placeCamera(const Vec3& position, const Vec3& direction) {
    for (int i = 0; i < 3; ++i) {
        camera.position[i] = position[i];
        // The target is one direction length ahead of the position.
        camera.target[i] = position[i] + direction[i];
    }
    camera.apply();
}

bool placeCameraByCurves(const qParameter3D& position, const qParameter3D& direction, float progress) {
    // While free-fly is active the camera is not touched at all.
    if (freeFlyActive()) return false;
    placeCamera(evaluate3D(position, progress), evaluate3D(direction, progress));
    return true;
}

bool placeCameraAt(const Vec3& position, const Vec3& target, bool yieldToFreeFly) {
    if (yieldToFreeFly && freeFlyActive()) return false;
    for (int i = 0; i < 3; ++i) {
        camera.position[i] = position[i];
        camera.target[i] = target[i];
    }
    camera.apply();
    return true;
}

// The previous value is stored as a float, so the restored field of view loses any extra precision
// it had.
FieldOfViewScope::FieldOfViewScope(float fovy) : saved(static_cast<float>(camera.fovy)) {
    camera.fovy = fovy;
    camera.apply();
}

FieldOfViewScope::~FieldOfViewScope() {
    camera.fovy = saved;
    camera.apply();
}

Vec2 evaluate2D(const qParameter2D& curve, float at) { return {curve.x.evaluate(at), curve.y.evaluate(at)}; }

Vec3 evaluate3D(const qParameter3D& curve, float at) {
    return {curve.x.evaluate(at), curve.y.evaluate(at), curve.z.evaluate(at)};
}

void turnZUp() {
    glMatrixMode(GL_MODELVIEW);
    // Example: a scene point (1, 2, 3) is drawn where the camera frame has (-1, 3, 2), matching
    // sceneToCamera.
    glRotatef(-90, 1, 0, 0);
    glRotatef(180, 0, 0, 1);
}

Vec3 sceneToCamera(const Vec3& p) { return {-p[0], p[2], p[1]}; }

namespace {
void setUpFullQuad(qBitmap& quad, qBitmap::BlendMode blendMode, float value) {
    for (float& c : quad.color) c = value;
    quad.blendMode = blendMode;
    // A half-width equal to the aspect ratio and a half-height of 1 span the picture.
    quad.halfSize[0] = static_cast<float>(camera.aspect);
    quad.halfSize[1] = 1;
}
}  // namespace

void setUpWhiteQuad(qBitmap& quad) { setUpFullQuad(quad, qBitmap::blendAdditive, 1); }
void setUpBlackQuad(qBitmap& quad) { setUpFullQuad(quad, qBitmap::blendMultiply, 0); }

void drawQuad(qBitmap& quad, float value, float localTime) {
    // Alpha is set to the same value as the colour.
    for (float& c : quad.color) c = value;
    quad.update(localTime);
}

void drawFilterPicture(float localTime) { progressScreen.overlay.update(localTime); }

void makeFlashKeys(qParameter& curve, float peak, float delta, float rest) {
    // Values are set before the side keys are added, so the new keys keep `rest`.
    curve.setAllValues(peak);
    curve.addSideKeys(delta, rest);
}

void makeSideKeys(qParameter& curve, float delta, float rest) { curve.addSideKeys(delta, rest); }

void fillGlowCloud(qParticlesTexture& cloud, const GlowLayout& layout) {
    cloud.fillGlowCloud(layout.count, layout.seed, layout.extent, layout.size);
}

GLuint diffuseTexture(const qGeomObject& object, const std::string& sceneName) {
    if (!object.material) {
        // With the shader node off, no material exists and texture 0 draws the object untextured.
        // With it on, a missing material is fatal.
        if (!shaderManager.enable) return 0;
        fatalError("SCENE ERROR:\n%s: ITS FIRST OBJECT HAS NO MATERIAL", sceneName.c_str());
    }
    auto map = object.material->maps.find("diffuse");
    if (map == object.material->maps.end() || !map->second)
        fatalError("SCENE ERROR:\n%s: ITS FIRST OBJECT HAS NO DIFFUSE MAP", sceneName.c_str());
    return map->second->texture.id;
}

void drawSharedCube(const Vec3& position, const Vec3& rotation, float time) {
    qGeomObject* cube = demo.cubeObject;
    if (!cube) return;
    // The cube is shared, so its transform, position and turn are rewritten on each call.
    cube->transformEnabled = true;
    cube->pos = position;
    cube->rot = rotation;
    cube->update(time);
}

MaterialScope::MaterialScope(qMaterial* m) : material(m) {
    if (material) material->begin();
}

MaterialScope::~MaterialScope() {
    if (material) material->end();
}

AdditiveBlend::AdditiveBlend() {
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
}

// Blending is switched off even if it was on before the scope.
AdditiveBlend::~AdditiveBlend() { glDisable(GL_BLEND); }

void drawAdded(qPostProcess& effect) {
    AdditiveBlend blend;
    effect.draw();
}

void startShading() {
    // Plain frames skip the flush.
    if (!openGL.plainFrames) glFlush();
}

bool refuseInit(const std::string& partName, const std::string& why) {
    std::fprintf(stderr, "Morvane: %s: %s\n", partName.c_str(), why.c_str());
    // The message is flushed at once so it appears before the part is refused.
    std::fflush(stderr);
    return false;
}
