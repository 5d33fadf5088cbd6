#pragma once
// Base of the demo and of the show's parts: a time window, named resources
// and animations.
#include <list>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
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

// What an init needs, looked up in order, each into its member by the
// member's type (a member of an effect's type gets an effect of that kind):
//
//   if (!lookUp(*this, "henger", henger,             // qScene*
//               "blackColor", blackColor))           // qParameter*
//       return false;
//
// A missing name is fatal in the lookup. A resource of another type, or an
// effect of another kind, leaves its member null and gives false, so that the
// init fails before it writes that kind's settings; the lookups after it are
// not made.
template <typename T>
bool lookUp(qPart& part, const std::string& name, T*& member) {
    if constexpr (std::is_same_v<T, qMesh>)
        member = part.getMesh(name);
    else if constexpr (std::is_same_v<T, qSkyBox>)
        member = part.getSkyBox(name);
    else if constexpr (std::is_same_v<T, qFont>)
        member = part.getFont(name);
    else if constexpr (std::is_same_v<T, qPostProcess>)
        member = part.getPostProcess(name);
    else if constexpr (std::is_same_v<T, qScene>)
        member = part.getScene(name);
    else if constexpr (std::is_same_v<T, qBitmap>)
        member = part.getBitmap(name);
    else if constexpr (std::is_same_v<T, qParameter>)
        member = part.getParameter(name);
    else if constexpr (std::is_same_v<T, qParameter3D>)
        member = part.getParameter3D(name);
    else if constexpr (std::is_same_v<T, qParameter2D>)
        member = part.getParameter2D(name);
    else {
        static_assert(std::is_base_of_v<qPostProcess, T>, "no lookup gives this type");
        member = dynamic_cast<T*>(part.getPostProcess(name));
    }
    return member != nullptr;
}

template <typename T, typename... More>
bool lookUp(qPart& part, const std::string& name, T*& member, const std::string& next, More&&... more) {
    return lookUp(part, name, member) && lookUp(part, next, std::forward<More>(more)...);
}
