/*
 * Reads a part from its XML element: its start and end times, its <resource> children into a
 * name-keyed map, and its <animation> children, of which only the enabled ones are linked and
 * kept. A lookup goes through getResource, where a missing name is fatal, and then asks that
 * resource for one type, so a resource of another type gives null. init has to run before any
 * lookup or update, since both use what it loaded.
 */
#include "timeline/qPart.h"

#include "core/messages.h"
#include "timeline/qAnimation.h"
#include "timeline/qFade.h"
#include "timeline/qResource.h"

qPart::qPart(const char* partName) : qXmlNode("part", partName) {}

qPart::~qPart() {
    // What borrows the resources goes first: the demo's parts and fades use
    // its shared scenes, materials and pictures, animations write into them.
    for (qPart* part : parts) delete part;
    for (qFade* fade : fades) delete fade;
    for (qAnimation* animation : animations) delete animation;
    for (auto& entry : resources) delete entry.second;
}

void qPart::readParameters() {
    getFloat(attributes, "start", start, true);
    getFloat(attributes, "end", end, true);
}

bool qPart::init() {
    readAttributes();
    readParameterElements();
    // Resources come first, so they are already loaded and their floats published when each
    // animation links inside loadAnimations.
    loadResources();
    loadAnimations();
    return true;
}

void qPart::loadResources() {
    if (!element) return;
    for (TiXmlElement* e = element->FirstChildElement("resource"); e; e = e->NextSiblingElement("resource")) {
        const char* typeWord = e->Attribute("type");
        // A resource without a type attribute passes the empty word, which create rejects as
        // fatal.
        qResource* resource = qResource::create(typeWord ? typeWord : "");
        // The path joins the part's name, the resource's own path and its name attribute, as in
        // "intro.<path>.sky" for a part named intro.
        resource->path = name + "." + resource->path + "." + getAttribute(e, "name");
        bool loaded = resource->parse(e);
        // Kept only when parsing succeeded and the name is non-empty and not yet taken; with a
        // duplicate name the first resource stays and each later one is deleted.
        if (loaded && !resource->name.empty() && resources.emplace(resource->name, resource).second) continue;
        // Dropped: its published values leave the registry with it.
        delete resource;
    }
}

void qPart::loadAnimations() {
    if (!element) return;
    for (TiXmlElement* e = element->FirstChildElement("animation"); e; e = e->NextSiblingElement("animation")) {
        auto* animation = new qAnimation();
        animation->path = path + "." + animation->path;
        animation->element = e;
        animation->loadTree();
        // A disabled animation is deleted before link, so it is never linked or updated.
        if (!animation->enable) {
            delete animation;
            continue;
        }
        animation->link();
        animations.push_back(animation);
    }
}

float qPart::update(float localTime) {
    for (qAnimation* animation : animations)
        if (animation->enable) animation->update(localTime);
    return 0;
}

qResource* qPart::getResource(const std::string& resourceName) {
    auto it = resources.find(resourceName);
    if (it == resources.end())
        fatalError("RESOURCE ERROR:\n%s NOT FOUND in %s", resourceName.c_str(), path.c_str());
    return it->second;
}

// The pointer starts null because each resource fills in only its own type, so a name of another
// type makes the getter return null.
#define MORVANE_PART_LOOKUP(Type, getter)                         \
    Type* qPart::getter(const std::string& resourceName) {        \
        qResource* resource = getResource(resourceName);          \
        Type* object = nullptr;                                   \
        resource->getter(object);                                 \
        return object;                                            \
    }
MORVANE_PART_LOOKUP(qMesh, getMesh)
MORVANE_PART_LOOKUP(qSkyBox, getSkyBox)
MORVANE_PART_LOOKUP(qFont, getFont)
MORVANE_PART_LOOKUP(qPostProcess, getPostProcess)
MORVANE_PART_LOOKUP(qScene, getScene)
MORVANE_PART_LOOKUP(qBitmap, getBitmap)
MORVANE_PART_LOOKUP(qParameter, getParameter)
MORVANE_PART_LOOKUP(qParameter3D, getParameter3D)
MORVANE_PART_LOOKUP(qParameter2D, getParameter2D)
#undef MORVANE_PART_LOOKUP
