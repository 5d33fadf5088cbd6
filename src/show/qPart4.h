#pragma once
// Part four: along a camera path, a talking head whose two moving pieces
// morph between shapes of the demo's scene "part42", or the lit object of
// "part41"; the attractor cloud, or the glow cloud with four tilted rings of
// cubes; the demo's blur or the part's motion blur; then black and white
// quads and the filter picture.
#include <array>
#include <string>

#include "assets/qBitmap.h"
#include "assets/qMesh.h"
#include "core/qMath.h"
#include "effects/qParticlesNimbral.h"
#include "timeline/qPart.h"

class qGeomObject;
class qMaterial;
class qParameter;
class qPostMotionBlur;
class qScene;
struct qParameter3D;

// The head at one end of the morph: six pointers into "part42".
struct qHead {
    qMaterial* material0 = nullptr;
    qMaterial* material1 = nullptr;
    qGeomObject* fixed0 = nullptr;  // object 2
    qGeomObject* fixed1 = nullptr;  // object 3
    qGeomObject* movingB = nullptr;
    qGeomObject* movingA = nullptr;
};

// What one frame of part four draws, from its selector curves.
struct qPart4Choice {
    enum Effect { Blur, MotionBlur, NoEffect };
    Effect effect = NoEffect;
    bool head = false;        // "drawHead" above 0.5
    bool knot = false;        // neither the head nor the attractor cloud: the "part41" object
    bool attractors = false;  // "startEndParticle" above 0.5: the attractor cloud, no glow and no rings
};
// "postEffect" truncated toward zero: 0 the blur, 1 the motion blur, anything
// else (not a number included) no effect.
qPart4Choice choosePart4(float drawHead, float startEndParticle, float postEffect);

// Positions of `piece` := source + weight x (target - source), vertex by
// vertex; weights outside [0, 1] go on along the same line. Texture
// coordinates and normals stay; vertices past either list are left alone.
void morphPositions(qMeshTNV& piece, const qMeshTNV& source, const qMeshTNV& target, float weight);

// One tilted ring of cubes: its size and its turns about X, Y and Z,
// speed x t + phase degrees each.
struct qCubeRing {
    int cubes;
    float radius;
    float speed;
    Vec3 phase;
};
extern const std::array<qCubeRing, 4> kPart4Rings;

class qPart4 : public qPart {
public:
    qPart4();
    ~qPart4() override;

    bool init() override;
    float update(float localTime) override;

    // Why "part42" cannot be the head; empty when it can. Needs six objects,
    // TNV meshes for the morph pairs 5 -> 1 and 0 -> 4 whose targets hold at
    // least as many vertices as their sources, and, when materials load (the
    // shader node is on), two materials.
    static std::string headProblem(const qScene& scene, bool materialsLoad);

    qParticlesNimbralStatic4 attractorCloud;
    qParticlesNimbralStatic3 glowCloud;
    qPostMotionBlur* motionBlur = nullptr;
    qHead startHead;
    qHead endHead;
    qMeshTNV movingA;  // object 5 morphed toward object 1
    qMeshTNV movingB;  // object 0 morphed toward object 4
    const qMeshTNV* sourceA = nullptr;
    const qMeshTNV* targetA = nullptr;
    const qMeshTNV* sourceB = nullptr;
    const qMeshTNV* targetB = nullptr;
    qBitmap blackQuad;
    qBitmap whiteQuad;
    qParameter* oaLinear = nullptr;
    qParameter* drawHead = nullptr;
    qParameter* blackColor = nullptr;
    qParameter* whiteColor = nullptr;
    qParameter* postEffect = nullptr;
    qParameter* motionBlurLen = nullptr;
    qParameter* startEndParticle = nullptr;
    qParameter3D* cameraPos = nullptr;
    qParameter3D* cameraDir = nullptr;
    // The shared cube's z position and its angles about Y and X as its scene
    // has them, which the rings keep.
    float cubeZ = 0;
    Vec2 cubeTilt{0, 0};

private:
    void drawHeadPieces(float time);
    void drawKnot(float time);
    void drawRings(float time);
};
