/*
 * Builds a part's resources from their type word and loads each one's object, which its typed
 * getter hands out. While an object reads its settings and loads, the shared float registry is
 * copied first; names that appear afterwards are recorded as this resource's published floats.
 * They are withdrawn when the load fails or the resource is destroyed, before the object is freed.
 * Each subclass owns its object through a unique_ptr, and a failed load leaves it null, so its
 * getter then gives null.
 */
#include "timeline/qResource.h"

#include <cmath>

#include "assets/qBitmap.h"
#include "assets/qFont.h"
#include "assets/qMesh.h"
#include "assets/qPalette.h"
#include "assets/qScene.h"
#include "assets/qSkyBox.h"
#include "core/messages.h"
#include "core/textUtil.h"
#include "effects/qPostBlur.h"
#include "effects/qPostEffects.h"
#include "effects/qPostProcess.h"
#include "timeline/qParameter.h"
#include "timeline/qResourceParameter.h"

float parseFiniteFloat(const std::string& text) {
    const float v = parseFloat(text);
    // Infinities and NaN read as 0, so a palette position read through it is always finite.
    return std::isfinite(v) ? v : 0.0f;
}

qResource::qResource() : qXmlNode("resource") {}

// The subclass destructors here withdraw first and leave the list empty, so for them this call
// finds nothing left.
qResource::~qResource() { withdrawPublished(); }

qResource* qResource::create(const std::string& word) {
    if (word == "skybox") return new qResourceSkyBox;
    if (word == "mesh") return new qResourceMesh;
    if (word == "font") return new qResourceFont;
    if (word == "postprocess") return new qResourcePostProcess;
    if (word == "scene") return new qResourceScene;
    if (word == "palette") return new qResourcePalette;
    if (word == "bitmap") return new qResourceBitmap;
    if (word == "parameter") return new qResourceParameter;
    if (word == "parameter3D") return new qResourceParameter3D;
    if (word == "parameter2D") return new qResourceParameter2D;
    // The empty word, from a resource without a type attribute, also ends here.
    fatalError("%s RESOURCE TYPE NOT SUPPORTED", word.c_str());
}

bool qResource::init() { return false; }

// The base getters leave out untouched; qPart's getters set it to null first, so a type mismatch
// reads as null.
void qResource::getMesh(qMesh*&) {}
void qResource::getSkyBox(qSkyBox*&) {}
void qResource::getFont(qFont*&) {}
void qResource::getPostProcess(qPostProcess*&) {}
void qResource::getScene(qScene*&) {}
void qResource::getPalette(qPalette*&) {}
void qResource::getBitmap(qBitmap*&) {}
void qResource::getParameter(qParameter*&) {}
void qResource::getParameter3D(qParameter3D*&) {}
void qResource::getParameter2D(qParameter2D*&) {}

void qResource::recordPublished(const FloatRegistry& before) {
    // Both maps are sorted by name: one walk finds the new entries.
    auto old = before.begin();
    // For a copy {a, c} and a registry {a, b, c, d} this records b and d; a name already in the
    // copy is not recorded, even if its pointer changed.
    for (const auto& entry : floatRegistry) {
        while (old != before.end() && old->first < entry.first) ++old;
        if (old == before.end() || old->first != entry.first) published.emplace_back(entry.first, entry.second);
    }
}

void qResource::withdrawPublished() {
    for (const auto& entry : published) {
        auto it = floatRegistry.find(entry.first);
        // Only an entry that still points at the recorded float is erased, so a name another
        // resource has since published with its own float stays.
        if (it != floatRegistry.end() && it->second == entry.second) floatRegistry.erase(it);
    }
    published.clear();
}

template <typename T, typename Read, typename Load>
bool qResource::loadAsset(std::unique_ptr<T>& object, Read read, Load load) {
    // The object exists even for a disabled resource, which then reports success without reading
    // or loading it.
    object = std::make_unique<T>();
    if (!enable) return true;
    // Copied before reading, so that floats published by the settings read and by the load are
    // both caught.
    const FloatRegistry before = floatRegistry;
    read(*object);
    const bool loaded = load(*object);
    recordPublished(before);
    if (loaded) return true;
    withdrawPublished();
    // A failed asset is freed and left null, after its floats are gone.
    object.reset();
    return false;
}

// Sky box.

qResourceSkyBox::qResourceSkyBox() = default;
qResourceSkyBox::~qResourceSkyBox() {
    withdrawPublished();
    object.reset();
}
void qResourceSkyBox::getSkyBox(qSkyBox*& out) { out = object.get(); }

bool qResourceSkyBox::init() {
    return loadAsset(
        object,
        [this](qSkyBox& sky) {
            getString(parameters, "upFile", sky.upFile);
            getString(parameters, "leftFile", sky.leftFile);
            getString(parameters, "forwardFile", sky.forwardFile);
            getString(parameters, "rightFile", sky.rightFile);
            getString(parameters, "backFile", sky.backFile);
            getString(parameters, "downFile", sky.downFile);
            getFloat(parameters, "size", sky.size, true);
        },
        [](qSkyBox& sky) { return sky.init(); });
}

// Mesh.

qResourceMesh::qResourceMesh() = default;
qResourceMesh::~qResourceMesh() {
    withdrawPublished();
    object.reset();
}
void qResourceMesh::getMesh(qMesh*& out) { out = object.get(); }

bool qResourceMesh::init() {
    std::string make;
    return loadAsset(
        object, [&](qMesh&) { getString(parameters, "make", make); },
        [&](qMesh& mesh) {
            // Only the plane is made; any other or missing make word fails the load and drops the
            // mesh.
            if (make != "plane") return false;
            mesh.makePlane();
            return true;
        });
}

// Font.

qResourceFont::qResourceFont() = default;
qResourceFont::~qResourceFont() {
    withdrawPublished();
    object.reset();
}
void qResourceFont::getFont(qFont*& out) { out = object.get(); }

bool qResourceFont::init() {
    std::string file;
    float size[2] = {0.0f, 0.0f};
    float width = 1.0f;  // the first glyph row starts at the top of the sheet
    return loadAsset(
        object,
        [&](qFont&) {
            getString(parameters, "filename", file);
            getVec2(parameters, "size", size, false);
            getFloat(parameters, "width", width, false);
        },
        [&](qFont& font) { return font.load(file, size[0], size[1], width); });
}

// Post-processing effect.

qResourcePostProcess::qResourcePostProcess() = default;
qResourcePostProcess::~qResourcePostProcess() {
    withdrawPublished();
    object.reset();
}
void qResourcePostProcess::getPostProcess(qPostProcess*& out) { out = object.get(); }

bool qResourcePostProcess::init() {
    std::string effect;
    // The type word picks the effect class; an unknown or missing one is fatal.
    getString(parameters, "type", effect);
    if (effect == "blur")
        object = std::make_unique<qPostBlur>();
    else if (effect == "drain")
        object = std::make_unique<qPostDrain>();
    else if (effect == "fishEye")
        object = std::make_unique<qPostFishEye>();
    else if (effect == "pixel")
        object = std::make_unique<qPostPixel>();
    else if (effect == "radialBlur")
        object = std::make_unique<qPostRadialBlur>();
    else if (effect == "ripple")
        object = std::make_unique<qPostRipple>();
    else if (effect == "glitch")
        object = std::make_unique<qPostGlitch>();
    else if (effect == "motionBlur")
        object = std::make_unique<qPostMotionBlur>();
    else
        fatalError("POSTPROCESS TYPE NOT FOUND:\n%s", effect.c_str());
    return initEffect();
}

bool qResourcePostProcess::initEffect() {
    if (!object) return false;
    // A disabled effect is kept unparsed and counts as loaded.
    if (!enable) return true;
    const FloatRegistry before = floatRegistry;
    // The effect reads its settings from this resource, and what it publishes meanwhile is
    // recorded even when it fails, so release can withdraw it.
    const bool parsed = object->parse(this);
    recordPublished(before);
    // releaseEffect always returns false, so the failure passes straight out.
    return parsed ? true : releaseEffect();
}

bool qResourcePostProcess::releaseEffect() {
    withdrawPublished();
    object.reset();
    return false;
}

// Scene.

qResourceScene::qResourceScene() = default;
qResourceScene::~qResourceScene() {
    withdrawPublished();
    object.reset();
}
void qResourceScene::getScene(qScene*& out) { out = object.get(); }

bool qResourceScene::init() {
    return loadAsset(
        object, [this](qScene& scene) { getString(parameters, "filename", scene.fileName); },
        [](qScene& scene) { return scene.init(); });
}

// Palette.

qResourcePalette::qResourcePalette() = default;
qResourcePalette::~qResourcePalette() {
    withdrawPublished();
    object.reset();
}
void qResourcePalette::getPalette(qPalette*& out) { out = object.get(); }

bool qResourcePalette::init() {
    // Made before the enable check, so a disabled palette is an empty one that still counts as
    // loaded.
    object = std::make_unique<qPalette>();
    if (!enable) return true;
    getBool(parameters, "wrap", object->wrap);
    const FloatRegistry before = floatRegistry;
    static const char* const suffix[3] = {".x", ".y", ".z"};
    for (const auto& entry : parameters) {
        const std::string& key = entry.first;
        // Only keys of exactly two comma fields with rgb first are colours: "rgb,0.25" gives
        // position 0.25, and the colour is read from that key's value.
        if (tokenCount(key, ',') != 2 || token(1, key, ',') != "rgb") continue;
        const float position = parseFiniteFloat(token(2, key, ','));
        float colour[3] = {0.0f, 0.0f, 0.0f};
        getVec3(parameters, key, colour, false);
        object->addColor(position, colour);
        // Publish the colour the palette keeps, not the one read here.
        float* kept = object->keys[position].data();
        // Each channel is published under the path, the key and a suffix, such as
        // "<path>.rgb,0.25.x" for the first.
        for (int i = 0; i < 3; ++i) floatRegistryPublish(path + "." + key + suffix[i], kept + i);
    }
    recordPublished(before);
    return true;
}

// Picture.

qResourceBitmap::qResourceBitmap() = default;
qResourceBitmap::~qResourceBitmap() {
    withdrawPublished();
    object.reset();
}
void qResourceBitmap::getBitmap(qBitmap*& out) { out = object.get(); }

bool qResourceBitmap::init() {
    std::string file;
    return loadAsset(
        object, [&](qBitmap&) { getString(parameters, "filename", file); },
        [&](qBitmap& bitmap) { return bitmap.loadImage(file); });
}
