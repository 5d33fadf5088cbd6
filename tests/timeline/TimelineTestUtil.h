#pragma once
// Builds timeline nodes from XML text, as a part binds them.
#include <cstdlib>
#include <memory>
#include <string>

#include <tinyxml.h>

#include "core/qXmlNode.h"
#include "timeline/qAnimation.h"
#include "timeline/qResource.h"

namespace timelinetest {

// Message boxes print to stderr and answer at once.
inline const bool kAnswerPreset = (setenv("MORVANE_ANSWER", "yes", 0), true);

// Owns a parsed document whose root is the element under test.
class Xml {
public:
    explicit Xml(const std::string& text) { doc.Parse(text.c_str()); }
    TiXmlElement* root() { return doc.RootElement(); }

private:
    TiXmlDocument doc;
};

// A resource made from its <resource> element, path "<part>.resource.<name>";
// returns the resource whatever its init gave, and that result in `loaded`.
struct LoadedResource {
    std::unique_ptr<qResource> resource;
    bool loaded = false;
};

inline LoadedResource loadResource(const std::string& part, const std::string& text) {
    Xml xml(text);
    TiXmlElement* e = xml.root();
    LoadedResource r;
    r.resource.reset(qResource::create(qXmlNode::getAttribute(e, "type")));
    r.resource->path = part + "." + r.resource->path + "." + qXmlNode::getAttribute(e, "name");
    r.loaded = r.resource->parse(e);
    r.resource->element = nullptr;
    return r;
}

// An animation bound to its element and linked, path "<partPath>.animation".
// The document must outlive the animation's link only.
inline std::unique_ptr<qAnimation> linkAnimation(const std::string& partPath, const std::string& text) {
    Xml xml(text);
    auto a = std::make_unique<qAnimation>();
    a->path = partPath + "." + a->path;
    a->element = xml.root();
    a->loadTree();
    if (a->enable) a->link();
    a->element = nullptr;
    if (a->function) a->function->element = nullptr;
    return a;
}

// A function parsed from its <function> element.
inline std::unique_ptr<qAnimationFunction> makeFunction(const std::string& path, const std::string& text) {
    Xml xml(text);
    auto f = std::make_unique<qAnimationFunction>();
    f->path = path;
    f->parse(xml.root());
    f->element = nullptr;
    return f;
}

}  // namespace timelinetest
