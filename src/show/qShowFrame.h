#pragma once
// What every part of the show shares: the camera rules, the turn into the
// scenes' Z-up frame, the full-picture quads and the filter picture, flash
// keys, the glow clouds the parts fill, picks out of scenes and the demo's
// shared cube.
//
//   // init
//   if (!lookUp(*this, "henger", henger))   // missing: fatal; another type: false
//       return false;                       // the demo then asks "LOAD PART ERROR"
//   object = firstSceneObject(*henger, "henger");
//   fillGlowCloud(particles, kGlowPart1);
//   setUpBlackQuad(blackQuad);
//   // update
//   placeCameraByCurves(*cameraPos, *cameraDir, progress);
//   qPart::update(t);
//   turnZUp();
//   ...
//   drawFilterPicture(t);
//   drawQuad(blackQuad, blackColor->evaluate(progress), t);
#include <epoxy/gl.h>

#include <cstdint>
#include <string>

#include "assets/qScene.h"
#include "core/qMath.h"
#include "timeline/qPart.h"

class qBitmap;
class qGeomObject;
class qLightObject;
class qMaterial;
class qParameter;
class qParticlesTexture;
class qPostProcess;
struct qParameter2D;
struct qParameter3D;

// Camera

// The free-fly camera steers the camera (its node's `enable`).
bool freeFlyActive();
// position := `position`, target := position + `direction`, up unchanged; then apply.
void placeCamera(const Vec3& position, const Vec3& direction);
// The camera from the curves at the progress, only while the free-fly camera
// is inactive; true when it was placed.
bool placeCameraByCurves(const qParameter3D& position, const qParameter3D& direction, float progress);
// A fixed camera: position and target written and applied every frame, or,
// with `yieldToFreeFly`, only while the free-fly camera is inactive; true
// when it was placed.
bool placeCameraAt(const Vec3& position, const Vec3& target, bool yieldToFreeFly);

// The field of view for the scope (the camera applied), then the one it had,
// kept in single precision, applied again.
class FieldOfViewScope {
public:
    explicit FieldOfViewScope(float fovy);
    ~FieldOfViewScope();
    FieldOfViewScope(const FieldOfViewScope&) = delete;
    FieldOfViewScope& operator=(const FieldOfViewScope&) = delete;

private:
    float saved;
};

// Curves read together at one argument.
Vec2 evaluate2D(const qParameter2D& curve, float at);
Vec3 evaluate3D(const qParameter3D& curve, float at);

// The Z-up frame

// Rotates the model-view matrix by -90 degrees about X, then 180 about Z: a
// scene point (x, y, z) is then drawn where the camera's frame has (-x, z, y).
void turnZUp();
// Where the camera's frame has a scene point: (-x, z, y).
Vec3 sceneToCamera(const Vec3& scenePoint);

// Closing overlays

// An untextured quad over the whole picture: the white one adds its colour
// (qBitmap::blendAdditive), the black one multiplies by it (qBitmap::blendMultiply).
void setUpWhiteQuad(qBitmap& quad);
void setUpBlackQuad(qBitmap& quad);
// Colour (v, v, v, v), then the quad is drawn.
void drawQuad(qBitmap& quad, float value, float localTime);
// The loading screen's filter picture, multiplied over the frame.
void drawFilterPicture(float localTime);

// Flash keys: every key of the curve gets `peak`, then keys of `rest` are set
// `delta` before and after each key the curve had. Between its keys the curve
// then rests at `rest` and rises to `peak` within +-delta of each.
void makeFlashKeys(qParameter& curve, float peak, float delta, float rest);
// The same, keeping the values the curve was given.
void makeSideKeys(qParameter& curve, float delta, float rest);

// Glow clouds

// Count, seed, extent and particle size of a still glow cloud.
struct GlowLayout {
    std::uint32_t count;
    unsigned seed;
    float extent;
    float size;
};
constexpr GlowLayout kGlowPart1{1000, 2, 60, 1};
constexpr GlowLayout kGlowPart3{10000, 1, 100, 1};
constexpr GlowLayout kGlowPart4{5000, 4, 100, 1};
constexpr GlowLayout kGlowPart4_5{5000, 4, 1000, 1};
constexpr GlowLayout kGlowPart5{10000, 3, 1000, 3};
constexpr GlowLayout kGlowPart6{10000, 2, 1000, 1};
// Lays the cloud out and loads its sprite (a sprite that does not load
// leaves the quads untextured).
void fillGlowCloud(qParticlesTexture& cloud, const GlowLayout& layout);

// Picks out of scenes besides firstSceneObject and firstSceneLight
// (assets/qScene.h). A part cannot go on without them: each is fatal, naming
// the scene, when the scene lacks what is asked for.

// The GL texture of the "diffuse" map of the object's material: "SCENE
// ERROR:\n<scene>: ITS FIRST OBJECT HAS NO MATERIAL" or "... NO DIFFUSE MAP".
// With the shader node disabled no material can load; the object then draws
// untextured (texture 0).
GLuint diffuseTexture(const qGeomObject& object, const std::string& sceneName);

// Drawing

// The demo's shared cube at a place and turn of its own (its transform on).
void drawSharedCube(const Vec3& position, const Vec3& rotation, float time);

// Begins a material for the scope, when there is one.
class MaterialScope {
public:
    explicit MaterialScope(qMaterial* material);
    ~MaterialScope();
    MaterialScope(const MaterialScope&) = delete;
    MaterialScope& operator=(const MaterialScope&) = delete;

private:
    qMaterial* material;
};

// GL_BLEND on with glBlendFunc(GL_ONE, GL_ONE) for the scope, off after it.
class AdditiveBlend {
public:
    AdditiveBlend();
    ~AdditiveBlend();
    AdditiveBlend(const AdditiveBlend&) = delete;
    AdditiveBlend& operator=(const AdditiveBlend&) = delete;
};

// The effect's image added onto what the frame holds.
void drawAdded(qPostProcess& effect);

// Hands what is drawn so far to the renderer, which shades it while the next
// batch is set up (plain frames leave it to the end of the frame).
void startShading();

// Init failures

// A part whose content does not fit it: "Morvane: <part>: <why>" on standard
// error, then false for its init to return (the demo then asks "LOAD PART
// ERROR" and never runs the part).
bool refuseInit(const std::string& partName, const std::string& why);
