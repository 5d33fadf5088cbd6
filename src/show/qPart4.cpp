/*
 * Plays part four. init checks the part42 head scene with headProblem, takes the materials off its
 * objects and copies two source meshes into moving pieces. Each frame, choosePart4 reads three
 * curves into what to draw, and update wraps the sky box, the head or knot, a cloud and the cube
 * rings in the chosen blur. drawHeadPieces morphs the moving pieces between source and target by
 * oaLinear, and drawRings reuses the demo's single cube object, rewriting its position and turn
 * for every cube.
 */
#include "show/qPart4.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

#include "assets/qGeomObject.h"
#include "assets/qMaterial.h"
#include "assets/qScene.h"
#include "assets/qSkyBox.h"
#include "core/globals.h"
#include "effects/qPostBlur.h"
#include "effects/qPostEffects.h"
#include "show/qShowFrame.h"
#include "timeline/qParameter.h"

namespace {

// Indices into "part42": the fixed pieces, and each moving piece's source and target.
constexpr size_t kFixed0 = 2, kFixed1 = 3;
// Pieces 5 and 0 morph toward 1 and 4; pieces 2 and 3 never move.
constexpr size_t kSourceA = 5, kTargetA = 1, kSourceB = 0, kTargetB = 4;

// The demo's blur size in every frame that chooses it.
constexpr float kBlurSize = 0.1f;

constexpr float kTwoPi = 6.28318530717958647692f;

const qMeshTNV* tnvMesh(const qGeomObject* object) {
    // Null for a null object and for a mesh of any other kind.
    return object ? dynamic_cast<const qMeshTNV*>(object->mesh) : nullptr;
}

}  // namespace

const std::array<qCubeRing, 4> kPart4Rings = {{
    {48, 70, 10, {0, 0, 0}},
    {50, 72, 9, {90, 0, 0}},
    {52, 74, 8, {90, 90, 0}},
    {54, 76, 7, {90, 90, 90}},
}};

qPart4Choice choosePart4(float drawHead, float startEndParticle, float postEffect) {
    qPart4Choice c;
    // Rounds toward zero: 0.5 gives Blur, 1.9 gives MotionBlur, and 2 or NaN give no effect.
    const float k = std::trunc(postEffect);
    c.effect = k == 0 ? qPart4Choice::Blur : k == 1 ? qPart4Choice::MotionBlur : qPart4Choice::NoEffect;
    c.head = drawHead > 0.5f;
    c.attractors = startEndParticle > 0.5f;
    // Head and attractors can both be set; NaN curves fail > 0.5, so they give the knot.
    c.knot = !c.head && !c.attractors;
    return c;
}

void morphPositions(qMeshTNV& piece, const qMeshTNV& source, const qMeshTNV& target, float weight) {
    // The shortest of the three meshes bounds the loop, so unequal meshes are not overrun; only
    // positions change.
    const size_t n = std::min({piece.vertices.size(), source.vertices.size(), target.vertices.size()});
    for (size_t i = 0; i < n; ++i) {
        const Vec3& from = source.vertices[i].position;
        const Vec3& to = target.vertices[i].position;
        Vec3& out = piece.vertices[i].position;
        // Weight 0 gives the source and 1 the target; 0.25 between 0 and 8 gives 2; a weight
        // outside [0, 1] extrapolates.
        for (int k = 0; k < 3; ++k) out[k] = from[k] + weight * (to[k] - from[k]);
    }
}

qPart4::qPart4() : qPart("part4") {}

qPart4::~qPart4() = default;

std::string qPart4::headProblem(const qScene& scene, bool materialsLoad) {
    // materialsLoad false asks for no materials.
    const size_t materials = materialsLoad ? 2 : 0;
    if (scene.materials.size() < materials || scene.objects.size() < 6)
        return "the scene part42 holds " + std::to_string(scene.materials.size()) + " materials and " +
               std::to_string(scene.objects.size()) + " objects; the head needs " + std::to_string(materials) +
               " and 6";
    for (size_t i = 0; i < materials; ++i)
        if (!scene.materials[i]) return "material " + std::to_string(i) + " of part42 did not load";
    for (size_t i = 0; i < 6; ++i)
        if (!scene.objects[i]) return "object " + std::to_string(i) + " of part42 did not load";
    const std::pair<size_t, size_t> pairs[] = {{kSourceA, kTargetA}, {kSourceB, kTargetB}};
    for (const auto& [from, to] : pairs) {
        const qMeshTNV* source = tnvMesh(scene.objects[from]);
        const qMeshTNV* target = tnvMesh(scene.objects[to]);
        const std::string pair = "objects " + std::to_string(from) + " and " + std::to_string(to) + " of part42";
        if (!source || !target) return pair + " need meshes with texture coordinates, normals and positions";
        // init copies each source into its moving piece, so a target with 480 vertices against a
        // 500-vertex source is refused.
        if (target->vertices.size() < source->vertices.size())
            return pair + ": the morph target has " + std::to_string(target->vertices.size()) +
                   " vertices, fewer than the " + std::to_string(source->vertices.size()) + " of its source";
    }
    // An empty string means the scene fits.
    return {};
}

bool qPart4::init() {
    qPart::init();
    if (!lookUp(*this, "motionBlur", motionBlur)) return false;

    qScene* head = demo.part42Scene;
    // Without a head scene, init fails with no message.
    if (!head) return false;
    const std::string problem = headProblem(*head, shaderManager.enable);
    if (!problem.empty()) return refuseInit(name, problem);
    // From now on the part binds the head's materials itself. With the shader
    // node off there are none, and the head draws in the fixed-function state.
    for (qGeomObject* object : head->objects)
        if (object) object->material = nullptr;
    const auto& o = head->objects;
    // Null when the scene has fewer materials, which headProblem allows when no materials are
    // asked for.
    qMaterial* m0 = head->materials.size() > 0 ? head->materials[0] : nullptr;
    qMaterial* m1 = head->materials.size() > 1 ? head->materials[1] : nullptr;
    startHead = {m0, m1, o[kFixed0], o[kFixed1], o[kSourceB], o[kSourceA]};
    endHead = {m0, m1, o[kFixed0], o[kFixed1], o[kTargetB], o[kTargetA]};
    sourceA = tnvMesh(o[kSourceA]);
    targetA = tnvMesh(o[kTargetA]);
    sourceB = tnvMesh(o[kSourceB]);
    targetB = tnvMesh(o[kTargetB]);
    // The moving pieces start as copies of the sources, so they carry the source vertex counts
    // that the morph writes.
    movingA.copyFrom(*sourceA);
    movingB.copyFrom(*sourceB);

    if (!lookUp(*this,
                "oaLinear", oaLinear,
                "drawHead", drawHead,
                "postEffect", postEffect,
                "motionBlurLen", motionBlurLen,
                "startEndParticle", startEndParticle))
        return false;

    setUpBlackQuad(blackQuad);
    setUpWhiteQuad(whiteQuad);
    if (!lookUp(*this,
                "blackColor", blackColor,
                "whiteColor", whiteColor))
        return false;
    makeFlashKeys(*whiteColor, 0.5f, 0.005f, 0);

    if (!lookUp(*this,
                "cameraPos", cameraPos,
                "cameraDir", cameraDir))
        return false;

    if (!attractorCloud.initPreset(7)) return false;
    fillGlowCloud(glowCloud, kGlowPart4);

    if (demo.cubeObject) {
        // Taken before drawRings first rewrites pos and rot, as it does every frame, so the cube's
        // own Z and two tilt angles survive.
        cubeZ = demo.cubeObject->pos[2];
        cubeTilt = {demo.cubeObject->rot[1], demo.cubeObject->rot[2]};
    }
    return true;
}

float qPart4::update(float localTime) {
    const float t = localTime;
    const float p = progress;
    placeCameraByCurves(*cameraPos, *cameraDir, p);
    const qPart4Choice choice =
        choosePart4(drawHead->evaluate(p), startEndParticle->evaluate(p), postEffect->evaluate(p));
    if (choice.effect == qPart4Choice::Blur && demo.blur) demo.blur->size = kBlurSize;
    if (qGeomObject* cube = demo.cubeObject) {
        cube->transformEnabled = true;
        cube->scale = {4, 4, 4};
    }
    qPart::update(t);
    turnZUp();

    qPostProcess* effect = nullptr;
    if (choice.effect == qPart4Choice::Blur) {
        effect = demo.blur;
    } else if (choice.effect == qPart4Choice::MotionBlur) {
        motionBlur->len = motionBlurLen->evaluate(p);
        effect = motionBlur;
    }
    // Begun before the sky box, so everything up to end, clouds and rings included, goes through
    // the effect; the quads and the filter picture come after.
    if (effect) effect->begin();

    if (demo.skybox2) demo.skybox2->update(t);
    if (choice.head)
        drawHeadPieces(t);
    else if (choice.knot)
        drawKnot(t);

    glDisable(GL_LIGHTING);
    // The cloud is updated every frame, even when it is not rendered, and after lighting is
    // switched off.
    attractorCloud.update(t);
    if (choice.attractors) {
        attractorCloud.render();
    } else {
        glPushMatrix();
        glowCloud.render();
        glPopMatrix();
        drawRings(t);
    }

    if (effect) {
        effect->end();
        effect->draw();
    }
    drawQuad(blackQuad, blackColor->evaluate(p), t);
    drawQuad(whiteQuad, whiteColor->evaluate(p), t);
    drawFilterPicture(t);
    return 0;
}

void qPart4::drawHeadPieces(float time) {
    glEnable(GL_LIGHTING);
    demo.part42Scene->applyLights(time);
    // The same weight moves both pieces, so they morph in step.
    const float w = oaLinear->evaluate(progress);
    morphPositions(movingA, *sourceA, *targetA, w);
    morphPositions(movingB, *sourceB, *targetB, w);
    glPushMatrix();
    // The same 10 along X as the knot, so both stand in one place.
    glTranslatef(10, 0, 0);
    {
        MaterialScope skin(startHead.material0);
        startHead.fixed0->update(0);
        startHead.fixed1->update(0);
        movingB.render();
    }
    {
        MaterialScope second(startHead.material1);
        movingA.render();
    }
    glPopMatrix();
}

void qPart4::drawKnot(float time) {
    // Without the knot's scene or object, nothing is drawn and lighting is left as it was.
    if (!demo.part41Scene || !demo.part41Object) return;
    glEnable(GL_LIGHTING);
    demo.part41Scene->applyLights(time);
    glPushMatrix();
    glTranslatef(10, 0, 0);
    {
        MaterialScope material(demo.part41Material);
        demo.part41Object->update(time);
    }
    glPopMatrix();
}

void qPart4::drawRings(float time) {
    qGeomObject* cube = demo.cubeObject;
    glEnable(GL_LIGHTING);
    glPushMatrix();
    {
        MaterialScope material(demo.cubeMaterial);
        for (const qCubeRing& ring : kPart4Rings) {
            const float turn = ring.speed * time;
            // These turns are outside the per-ring push, so each ring's frame carries every
            // earlier ring's turns.
            glRotatef(turn + ring.phase[0], 1, 0, 0);
            glRotatef(turn + ring.phase[1], 0, 1, 0);
            glRotatef(turn + ring.phase[2], 0, 0, 1);
            // A ring is skipped only after turning, so the turns still add up when there is no
            // cube.
            if (!cube) continue;
            glPushMatrix();
            for (int i = 0; i < ring.cubes; ++i) {
                const float f = static_cast<float>(i) / static_cast<float>(ring.cubes);
                const float a = kTwoPi * f;
                // Cubes are spaced evenly on a circle in the XY plane: with 10 cubes, cube 3 sits
                // at f = 0.3, 108 degrees round, and turns 108 degrees.
                cube->pos = {ring.radius * std::sin(a), ring.radius * std::cos(a), cubeZ};
                cube->rot = {360 * f, cubeTilt[0], cubeTilt[1]};
                // After the loop, the shared cube keeps the last cube's pos and rot.
                cube->update(0);
            }
            glPopMatrix();
        }
    }
    glPopMatrix();
}
