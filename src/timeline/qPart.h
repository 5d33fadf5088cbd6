#pragma once
// Base of the demo and of the show's parts: a time window, named resources
// and animations.
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/qXmlNode.h"

class qResource;
class qAnimation;
class qFade;
class qMesh;
class qSkyBox;
class qFont;
class qPostProcess;
class qScene;
class qBitmap;
class qParameter;
struct qParameter2D;
struct qParameter3D;

class qPart : public qXmlNode {
public:
    explicit qPart(const char* partName);
    ~qPart() override;

    void readParameters() override;
    bool init() override;
    float update(float localTime) override;

    // The resource of that name; a missing one is fatal.
    qResource* getResource(const std::string& resourceName);
    qMesh* getMesh(const std::string& resourceName);
    qSkyBox* getSkyBox(const std::string& resourceName);
    qFont* getFont(const std::string& resourceName);
    qPostProcess* getPostProcess(const std::string& resourceName);
    qScene* getScene(const std::string& resourceName);
    qBitmap* getBitmap(const std::string& resourceName);
    qParameter* getParameter(const std::string& resourceName);
    qParameter3D* getParameter3D(const std::string& resourceName);
    qParameter2D* getParameter2D(const std::string& resourceName);

    std::map<std::string, qResource*> resources;
    std::list<qPart*> parts;
    std::list<qFade*> fades;
    std::vector<qAnimation*> animations;
    float start = 0;
    float end = 0;
    float progress = 0;

private:
    void loadResources();
    void loadAnimations();
};
