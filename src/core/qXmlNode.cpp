#include "core/qXmlNode.h"

#include "core/textUtil.h"

qXmlNode::qXmlNode(const std::string& tag_) : tag(tag_), path(tag_) {}

qXmlNode::qXmlNode(const std::string& tag_, const std::string& name_)
    : tag(tag_), path(tag_), name(name_) {}

qXmlNode::qXmlNode(const std::string& tag_, qXmlNode* parent) : tag(tag_), path(tag_) {
    // The parent stores only this address, so the node must outlive the parent's use of it.
    if (parent) parent->children.push_back(this);
}

qXmlNode::qXmlNode(const std::string& tag_, const std::string& name_, qXmlNode* parent)
    : tag(tag_), path(tag_), name(name_) {
    if (parent) parent->children.push_back(this);
}

qXmlNode::~qXmlNode() = default;

// The defaults do nothing; load and init report success.
bool qXmlNode::load(const std::string&) { return true; }
void qXmlNode::readParameters() {}
void qXmlNode::link() {}
bool qXmlNode::init() { return true; }
float qXmlNode::update(float) { return 0.0f; }
void qXmlNode::begin() {}
void qXmlNode::end() {}

bool qXmlNode::parse(TiXmlNode* node) {
    if (!node) return false;
    element = node->ToElement();
    if (!element) return false;
    readAttributes();
    readParameterElements();
    return init();
}

void qXmlNode::readAttributes() {
    if (!element) return;
    for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
        // emplace leaves an existing key alone, so the first value seen for a name is the one kept
        // in attributes.
        attributes.emplace(a->NameTStr(), a->ValueStr());
        const std::string& n = a->NameTStr();
        // Of all the attributes, only enable, name and type are copied into fields.
        if (n == "enable")
            getBool(attributes, "enable", enable);
        else if (n == "name")
            getString(attributes, "name", name);
        else if (n == "type")
            getString(attributes, "type", type);
    }
}

void qXmlNode::readParameterElements() {
    if (!element) return;
    for (TiXmlElement* p = element->FirstChildElement("parameter"); p; p = p->NextSiblingElement("parameter")) {
        std::string key = getAttribute(p, "name");
        std::string value = getAttribute(p, "value");
        if (key.empty() || value.empty()) continue;
        parameters.emplace(key, value);
    }
}

void qXmlNode::loadTree() {
    readAttributes();
    readParameters();
    if (!element) return;
    for (qXmlNode* child : children) {
        // Only the first element with the child's tag is bound, so children sharing a tag read the
        // same element. A child without a matching element keeps its element and path and is not
        // descended into.
        TiXmlElement* e = element->FirstChildElement(child->tag);
        if (!e) continue;
        child->element = e;
        // For example, parent path "scene" and child tag "camera" give "scene.camera".
        child->path = path + "." + child->path;
        child->loadTree();
    }
}

std::string qXmlNode::getAttribute(TiXmlNode* node, const std::string& attributeName) {
    if (!node) return "";
    TiXmlElement* e = node->ToElement();
    if (!e) return "";
    const char* v = e->Attribute(attributeName.c_str());
    if (!v) return "";
    // Returns the first whitespace-separated word, so "  12 px" gives "12". A missing attribute or
    // a non-element gives an empty string.
    const char* p = v;
    while (isWhiteSpace(*p)) ++p;
    const char* q = p;
    while (*q && !isWhiteSpace(*q)) ++q;
    return std::string(p, q);
}

namespace {
const std::string* entryOf(const StringMap& map, const std::string& key) {
    auto it = map.find(key);
    // Missing and empty entries both count as absent.
    if (it == map.end() || it->second.empty()) return nullptr;
    return &it->second;
}
}  // namespace

void qXmlNode::getFloats(const StringMap& map, const std::string& key, float* field, int count, bool publish) {
    const std::string* entry = entryOf(map, key);
    if (!entry) return;
    float values[4];
    // All or nothing: for a vec3, "1,2" scans two values and leaves the field untouched. The
    // values buffer holds four, the largest count the getters here pass.
    if (scanFloats(entry->c_str(), values, count, ',') == count)
        for (int i = 0; i < count; ++i) field[i] = values[i];
    // Publishing happens whenever the entry exists, even if it did not scan.
    if (!publish) return;
    if (count == 1) {
        floatRegistryPublish(path + "." + key, field);
        return;
    }
    static const char* const suffix[4] = {".x", ".y", ".z", ".w"};
    // Key "pos" on path "scene.camera" publishes "scene.camera.pos.x", ".y" and so on, each with
    // the address of its own component.
    for (int i = 0; i < count; ++i) floatRegistryPublish(path + "." + key + suffix[i], field + i);
}

void qXmlNode::getFloat(const StringMap& map, const std::string& key, float& field, bool publish) {
    getFloats(map, key, &field, 1, publish);
}
void qXmlNode::getVec2(const StringMap& map, const std::string& key, float field[2], bool publish) {
    getFloats(map, key, field, 2, publish);
}
void qXmlNode::getVec3(const StringMap& map, const std::string& key, float field[3], bool publish) {
    getFloats(map, key, field, 3, publish);
}
void qXmlNode::getVec4(const StringMap& map, const std::string& key, float field[4], bool publish) {
    getFloats(map, key, field, 4, publish);
}

void qXmlNode::getDouble(const StringMap& map, const std::string& key, double& field) {
    const std::string* entry = entryOf(map, key);
    double v;
    if (entry && scanDoubles(entry->c_str(), &v, 1) == 1) field = v;
}

void qXmlNode::getInt(const StringMap& map, const std::string& key, int& field) {
    const std::string* entry = entryOf(map, key);
    int v;
    if (entry && scanInts(entry->c_str(), &v, 1) == 1) field = v;
}

void qXmlNode::getInt2(const StringMap& map, const std::string& key, int field[2]) {
    const std::string* entry = entryOf(map, key);
    int v[2];
    if (entry && scanInts(entry->c_str(), v, 2, ',') == 2) {
        field[0] = v[0];
        field[1] = v[1];
    }
}

void qXmlNode::getString(const StringMap& map, const std::string& key, std::string& field) {
    if (const std::string* entry = entryOf(map, key)) field = *entry;
}

void qXmlNode::getBool(const StringMap& map, const std::string& key, bool& field) {
    if (const std::string* entry = entryOf(map, key)) field = isTrueWord(*entry);
}

// True when indexInList finds the text among these words; any other word gives false.
bool isTrueWord(const std::string& text) { return indexInList(text, "y,true,igen,yes,1,t,i,on", ',') != 0; }
