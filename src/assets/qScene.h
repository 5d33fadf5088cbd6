#pragma once
// A 3D setting read from one XML scene file: an optional info block with an
// environment map, lights, materials and a tree of geometry objects.
#include <string>
#include <vector>

#include "core/qMath.h"
#include "core/qXmlNode.h"

class qGeomObject;
class qLightObject;
class qMap;
class qMaterial;

class qScene : public qXmlNode {
public:
    qScene();
    ~qScene() override;

    // Loads the archive file named by fileName.
    bool init() override;
    // Draws the background, applies the lights and draws the objects.
    float update(float time) override;
    // Reads the root <scene> element.
    bool parse(TiXmlNode* root) override;

    // Parses scene XML held in memory; `name` is the file name the messages
    // give. Used by init on the archive entry.
    bool loadBuffer(const std::string& name, const unsigned char* data, size_t size);
    void applyLights(float time);
    void drawObjects(float time);

    int firstFrame = 0;
    int lastFrame = 0;
    int frameSpeed = 0;
    int ticksPerFrame = 0;
    qMap* environmentMap = nullptr;
    Vec3 backgroundStatic{0, 0, 0};
    Vec3 ambientStatic{0, 0, 0};
    // Owned by the scene (the objects own their children); parts and the demo
    // borrow them for as long as the scene lives.
    std::vector<qMaterial*> materials;
    std::vector<qGeomObject*> objects;
    std::vector<qLightObject*> lights;
    std::string fileName;

    // The scene loading context (see qSceneContext.h): the scene being parsed
    // and the folder of the scene file last initialised.
    static qScene* current;
    static std::string path;

protected:
    explicit qScene(const std::string& tag);

private:
    bool readInfo(TiXmlNode* root);
    void readLights(TiXmlNode* root);
};

// The number of lights a scene may use: the smaller of the GL's (its
// GL_MAX_LIGHTS, none known when 0 or less) and the shaders' eight.
int sceneLightLimit(int glLights);
// sceneLightLimit of the current context's GL_MAX_LIGHTS.
int maxSceneLights();

// The scene's first object or light, for the parts and the demo that cannot go
// on without it: fatal, naming the scene, when there is none
// ("SCENE ERROR:\n<scene> HOLDS NO OBJECT", "... HOLDS NO LIGHT").
qGeomObject* firstSceneObject(qScene& scene, const std::string& sceneName);
qLightObject* firstSceneLight(qScene& scene, const std::string& sceneName);
