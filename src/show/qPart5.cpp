/*
 * Prepares and draws part five. init finds the scenes and curves and copies the first scene
 * object's mesh for the twist; it refuses a scene with no object or a mesh of another type. Each
 * frame, update twists the copy one step and draws it, the sky boxes and the glow cloud into the
 * drain. It draws the chosen text scene into the blur, then draws the drain and adds the blur.
 * Twist state persists across frames in twistState, so the twist depends on the history of steps,
 * not only on the current time.
 */
#include "show/qPart5.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

#include "assets/qGeomObject.h"
#include "assets/qScene.h"
#include "assets/qSkyBox.h"
#include "core/globals.h"
#include "effects/qPostBlur.h"
#include "effects/qPostEffects.h"
#include "show/qShowFrame.h"
#include "timeline/qParameter.h"

namespace {

// The camera, when the free-fly camera leaves it to the part.
const Vec3 kEye{0, 0, -150.9793f};
const Vec3 kTarget{0.242048f, -0.146364f, -150.02013f};
// The wider view the spinning sky box is drawn in.
constexpr float kSkyFovy = 75;

}  // namespace

const std::array<const char*, qPart5::kTextScenes> kTextSceneNames = {"text_code", "text_music", "text_2d",
                                                                      "text_3d"};

// Example: (0, 1, 0) turned by pi/2 gives (0, 0, 1).
Vec3 rotateX(const Vec3& v, float a) {
    const float c = std::cos(a), s = std::sin(a);
    return {v[0], v[1] * c - v[2] * s, v[2] * c + v[1] * s};
}

Vec3 rotateY(const Vec3& v, float a) {
    const float c = std::cos(a), s = std::sin(a);
    return {v[0] * c - v[2] * s, v[1], v[2] * c + v[0] * s};
}

// Example: (1, 0, 0) turned by pi/2 gives (0, -1, 0).
Vec3 rotateZ(const Vec3& v, float a) {
    const float c = std::cos(a), s = std::sin(a);
    return {v[0] * c + v[1] * s, v[1] * c - v[0] * s, v[2]};
}

// Example: (16, 0, 0) has distance 16 and radius 4, so farther vertices get a larger radius and a
// smaller fraction.
float twistRadius(const Vec3& p) { return std::sqrt(std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2])); }

// Example: a step of 0.02 s x 0.005 = 0.0001 at radius 4 gives 0.0001 x 1000 / 4 = 0.025 of the
// remaining angle. At radius 0 the fraction is 1 or -1, following the sign of the step.
float twistFraction(float step, float radius) {
    if (step == 0 || std::isnan(step)) return 0;
    const float f = radius > 0 ? step * 1000 / radius : (step > 0 ? 1.0f : -1.0f);
    return std::clamp(f, -1.0f, 1.0f);
}

Vec3 twistTarget(float t) { return {13 * std::sin(0.1f * t), 13 * std::sin(0.2f * t), 13 * std::sin(0.12f * t)}; }

int textSceneIndex(float indexText) {
    const float k = std::trunc(indexText);
    // The negated test also rejects NaN. Truncation toward zero makes -0.5 give 0 and 3.9 give 3,
    // while 4 gives -1.
    if (!(k >= 0 && k < qPart5::kTextScenes)) return -1;
    return static_cast<int>(k);
}

qPart5::qPart5() : qPart("part5") {}

qPart5::~qPart5() = default;

bool qPart5::init() {
    qPart::init();
    if (!lookUp(*this,
                "scene", scene,
                "whiteColor", whiteColor))
        return false;
    makeFlashKeys(*whiteColor, 0.5f, 0.002f, 0);
    setUpWhiteQuad(whiteQuad);
    for (int i = 0; i < kTextScenes; ++i)
        if (!lookUp(*this, kTextSceneNames[i], textScenes[i])) return false;
    if (!lookUp(*this,
                "indexText", indexText,
                "drain", drain,
                "drainStrength", drainStrength,
                "leftToRight", leftToRight,
                "rota", rota))
        return false;
    fillGlowCloud(glowCloud, kGlowPart5);

    // A scene with no objects is refused here rather than read out of range.
    qGeomObject* object = scene->objects.empty() ? nullptr : scene->objects.front();
    if (!object) return refuseInit(name, "its scene holds no object to twist");
    const auto* mesh = dynamic_cast<const qMeshTNV*>(object->mesh);
    if (!mesh)
        return refuseInit(name, "the first object of its scene needs a mesh with texture coordinates, normals and "
                                "positions");
    // prepareTwist stores a pointer to the scene's mesh, so that mesh must outlive the part.
    prepareTwist(*mesh);
    objectMaterial = object->material;
    return true;
}

void qPart5::prepareTwist(const qMeshTNV& source) {
    sourceMesh = &source;
    twisted.copyFrom(source);
    twistRadii.resize(twisted.vertices.size());
    twistState.assign(twisted.vertices.size(), Vec3{0, 0, 0});
    // Radii come from the rest positions once and do not change as the copy moves.
    for (size_t i = 0; i < twisted.vertices.size(); ++i) twistRadii[i] = twistRadius(twisted.vertices[i].position);
}

void qPart5::twist(const Vec3& target, float step) {
    if (!sourceMesh) return;
    // Only indices present in the copy, the source and the state are touched.
    const size_t n = std::min({twisted.vertices.size(), sourceMesh->vertices.size(), twistState.size()});
    for (size_t i = 0; i < n; ++i) {
        Vec3& angles = twistState[i];
        const float f = twistFraction(step, twistRadii[i]);
        // Angles accumulate in twistState frame after frame, while positions are always rebuilt
        // from the source's rest positions. The turns are applied about X, then Y, then Z.
        for (int k = 0; k < 3; ++k) angles[k] += (target[k] - angles[k]) * f;
        twisted.vertices[i].position =
            rotateZ(rotateY(rotateX(sourceMesh->vertices[i].position, angles[0]), angles[1]), angles[2]);
    }
    // Normals and tangents follow the moved positions, so shading matches the new shape.
    twisted.computeNormals();
    twisted.buildTangents();
}

float qPart5::update(float localTime) {
    const float t = localTime;
    const float p = progress;
    placeCameraAt(kEye, kTarget, true);
    // The strength is set before begin so this frame's drain uses it.
    drain->strength = drainStrength->evaluate(p);
    drain->begin();
    qPart::update(t);
    turnZUp();
    if (demo.skybox1) demo.skybox1->update(t);
    startShading();

    twist(twistTarget(t), music.deltaTime() * 0.005f);

    // The second sky box spins behind everything in a wider view.
    const float r = 100 * t;
    {
        // The scope restores the previous field of view when the block ends. The identity matrix
        // drops the camera's turn, so the sky box spins only by r degrees (100 per second).
        FieldOfViewScope wide(kSkyFovy);
        glPushMatrix();
        glLoadIdentity();
        glRotatef(r, 1, 0, 0);
        glRotatef(r, 0, 1, 0);
        glRotatef(r, 0, 0, 1);
        if (demo.skybox2) demo.skybox2->update(t);
        glPopMatrix();
    }

    scene->applyLights(t);
    glPushMatrix();
    // glRotatef takes degrees, so the object turns 1 degree per second about each axis. The
    // translation swings it on a circle 100 units wide, with x scaled by the aspect ratio.
    glRotatef(t, 0, 1, 0);
    glRotatef(t, 1, 0, 0);
    glRotatef(t, 0, 0, 1);
    glTranslatef(static_cast<float>(-100 * camera.aspect * std::sin(t)), 100 * std::cos(t), 400 + 100 * std::sin(t));
    {
        MaterialScope material(objectMaterial);
        twisted.render();
    }
    // The glow cloud inherits the object's matrix plus the sky box's spin.
    glRotatef(r, 1, 0, 0);
    glRotatef(r, 0, 1, 0);
    glRotatef(r, 0, 0, 1);
    glowCloud.render();
    glPopMatrix();

    // Everything drawn since drain->begin is the drain's input.
    drain->end();
    qPostBlur* blur = demo.blur;
    // Without a blur the text draws straight into the frame.
    if (blur) blur->begin();
    const int k = textSceneIndex(indexText->evaluate(p));
    if (k >= 0) drawText(k, t);
    if (blur) blur->end();
    // The drain's image goes down first and the blurred text is added over it.
    drain->draw();
    if (blur) drawAdded(*blur);

    drawQuad(whiteQuad, whiteColor->evaluate(p), t);
    drawFilterPicture(t);
    return 0;
}

void qPart5::drawText(int index, float time) {
    glPushMatrix();
    glLoadIdentity();
    // leftToRight at 0 puts the text at x = 1000 and at 1 puts it at x = -1000. rota at 0 gives a
    // 60 degree turn and at 1 gives 30 degrees. The identity matrix makes the text ignore the
    // camera.
    glTranslatef(1000 - 2000 * leftToRight->evaluate(progress), 0, 0);
    glRotatef(60 - 30 * rota->evaluate(progress), 0, 1, 0);
    glTranslatef(200, 0, -200);
    glRotatef(270, 1, 0, 0);
    textScenes[index]->update(time);
    glPopMatrix();
}
