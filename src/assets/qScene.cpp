/*
 * Loads a scene from an XML file in the archive and draws it each frame. init sets the scene
 * directory, reads the file and hands the bytes to loadBuffer. loadBuffer parses the document
 * through parse: the info block, then the lights, then all materials, then the geometry objects,
 * each linked against the full material list. Because the document dies at the end of loadBuffer,
 * every element pointer the nodes kept into it is then cleared. update draws the environment map
 * as a background, then applies the lights, then draws the objects; the scene deletes its objects,
 * lights, materials and environment map.
 */
#include "assets/qScene.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "assets/qGeomObject.h"
#include "assets/qLightObject.h"
#include "assets/qMap.h"
#include "assets/qMaterial.h"
#include "assets/qMesh.h"
#include "assets/qSceneContext.h"
#include "core/globals.h"
#include "core/messages.h"
#include "platform/cg/CgCompiler.h"
#include "platform/window/GLLoader.h"

// When GL reports a value above zero the smaller of it and cgx::kMaxLights is used; zero or less
// falls back to cgx::kMaxLights.
int sceneLightLimit(int glLights) {
    return glLights > 0 ? std::min(glLights, cgx::kMaxLights) : cgx::kMaxLights;
}

int maxSceneLights() {
    GLint n = 0;
    // Without a loaded GL, n stays 0, giving the fallback.
    if (glLoaderInit()) glGetIntegerv(GL_MAX_LIGHTS, &n);
    return sceneLightLimit(n);
}

namespace {

// Nodes read from a document keep no pointer into it once it is gone.
void forgetElements(qMap* map) {
    if (!map) return;
    map->element = nullptr;
    for (auto& sub : map->subMaps) forgetElements(sub.second.get());
}

// Recurses through childObjects, clearing each level's element.
void forgetElements(qGeomObject* object) {
    object->element = nullptr;
    for (qGeomObject* child : object->childObjects) forgetElements(child);
}

}  // namespace

qScene::qScene() : qXmlNode("scene") {}

qScene::qScene(const std::string& tag) : qXmlNode(tag) {}

qScene::~qScene() {
    // Clears the static so it never points at a deleted scene.
    if (current == this) current = nullptr;
    for (qGeomObject* object : objects) delete object;
    for (qLightObject* light : lights) delete light;
    for (qMaterial* material : materials) delete material;
    delete environmentMap;
}

bool qScene::init() {
    // A missing file returns false before qScene::path changes.
    if (!fileSystem.exists(fileName)) return false;
    // Set before reading so element readers resolve file names relative to this scene's folder.
    enterScenePath(fileName);
    qFileBuffer* buffer = fileSystem.readFile(fileName);
    if (!buffer || !buffer->data || buffer->size == 0) return false;
    return loadBuffer(fileName, buffer->data, buffer->size);
}

bool qScene::loadBuffer(const std::string& name, const unsigned char* data, size_t size) {
    qXmlDocument document;
    // A parse failure goes to fatalError with the row and column.
    if (!document.loadBuffer(size, data))
        fatalError("%s parser error! %s row:%d col:%d ", name.c_str(), document.errorText().c_str(),
                   document.ErrorRow(), document.ErrorCol());
    TiXmlNode* root = document.FirstChild("scene");
    if (!root || !root->ToElement()) fatalError("root node is not found!");
    element = root->ToElement();
    const bool loaded = parse(root);
    // Cleared because the document is destroyed when this function returns.
    element = nullptr;
    forgetElements(environmentMap);
    // The chained assignment clears the light's, its transform's and its settings' element
    // pointers.
    for (qLightObject* light : lights) light->element = light->transform.element = light->settings.element = nullptr;
    for (qMaterial* material : materials) {
        material->element = nullptr;
        for (auto& map : material->maps) forgetElements(map.second);
    }
    for (qGeomObject* object : objects) forgetElements(object);
    return loaded;
}

bool qScene::parse(TiXmlNode* root) {
    // Set before any checks so readers can reach the scene; it stays set even when parsing fails.
    current = this;
    if (!root || root->Type() == TiXmlNode::TINYXML_COMMENT) return false;
    element = root->ToElement();
    if (!element) return false;
    // A failed info block stops the load before any lights, materials or objects are read.
    if (!readInfo(root)) return false;

    readLights(root);
    for (TiXmlNode* n = root->FirstChild("material"); n; n = n->NextSibling("material"))
        if (qMaterial* m = qMaterial::create(n)) materials.push_back(m);
    for (TiXmlNode* n = root->FirstChild("geomobject"); n; n = n->NextSibling("geomobject")) {
        // unique_ptr frees an object whose parse fails; on success the raw pointer passes into
        // objects, which the destructor deletes.
        auto object = std::make_unique<qGeomObject>();
        if (object->parse(n)) {
            object->linkMaterials(materials);
            objects.push_back(object.release());
        }
    }
    // Dropped materials or objects do not make the load fail.
    return true;
}

bool qScene::readInfo(TiXmlNode* root) {
    // The info block is a nested scene element; without one the defaults stay and reading goes on.
    TiXmlNode* info = root->FirstChild("scene");
    if (!info) return true;
    // The || chain stops at the first missing value, and fields read before it keep their new
    // values.
    if (!readValueInt(info, "firstframe", firstFrame) || !readValueInt(info, "lastframe", lastFrame) ||
        !readValueInt(info, "framespeed", frameSpeed) || !readValueInt(info, "ticksperframe", ticksPerFrame) ||
        !readValueVec3(info, "background_static", backgroundStatic.data()) ||
        !readValueVec3(info, "ambient_static", ambientStatic.data()))
        return false;
    // environmentMap may be null; update and forgetElements check for that.
    environmentMap = qMap::readMap(info, "map_env");
    return true;
}

void qScene::readLights(TiXmlNode* root) {
    const int limit = maxSceneLights();
    for (TiXmlNode* n = root->FirstChild("lightobject"); n; n = n->NextSibling("lightobject")) {
        // Once full, the loop counts what is left and warns. With a limit of 8 and ten elements
        // that all parse, the warning reports 2 more.
        if (static_cast<int>(lights.size()) >= limit) {
            int more = 0;
            for (; n; n = n->NextSibling("lightobject")) ++more;
            std::fprintf(stderr, "Morvane: %s: %d lights can be drawn; %d more light elements are left out\n",
                         fileName.c_str(), limit, more);
            return;
        }
        auto light = std::make_unique<qLightObject>();
        // The index is the count of lights kept so far, so kept lights get 0, 1, 2 and so on. A
        // failed parse takes no index.
        if (light->parseLight(n, static_cast<int>(lights.size()))) lights.push_back(light.release());
    }
}

float qScene::update(float time) {
    // The background needs both an environment map and the demo's screen quad, and is drawn in 2D
    // with lighting off.
    if (environmentMap && demo.screenQuad) {
        camera.begin2D();
        glColor3ub(255, 255, 255);
        glDisable(GL_LIGHTING);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, environmentMap->texture.id);
        demo.screenQuad->render();
        camera.end2D();
    }
    applyLights(time);
    drawObjects(time);
    // Always returns 0.
    return 0;
}

void qScene::applyLights(float time) {
    if (lights.empty())
        glDisable(GL_LIGHTING);
    else
        glEnable(GL_LIGHTING);
    for (qLightObject* light : lights) light->update(time);
}

void qScene::drawObjects(float time) {
    // Push and pop keep the objects' transforms from reaching later drawing.
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    for (qGeomObject* object : objects) object->update(time);
    glPopMatrix();
}

qGeomObject* firstSceneObject(qScene& scene, const std::string& sceneName) {
    // Fatal when the list is empty or its first entry is null.
    if (scene.objects.empty() || !scene.objects.front())
        fatalError("SCENE ERROR:\n%s HOLDS NO OBJECT", sceneName.c_str());
    return scene.objects.front();
}

qLightObject* firstSceneLight(qScene& scene, const std::string& sceneName) {
    if (scene.lights.empty() || !scene.lights.front())
        fatalError("SCENE ERROR:\n%s HOLDS NO LIGHT", sceneName.c_str());
    return scene.lights.front();
}
