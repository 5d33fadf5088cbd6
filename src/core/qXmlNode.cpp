#include "core/qXmlNode.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "core/textUtil.h"

qXmlNode::qXmlNode(const std::string& tag_) : tag(tag_), path(tag_) {}

qXmlNode::qXmlNode(const std::string& tag_, const std::string& name_)
    : tag(tag_), path(tag_), name(name_) {}

qXmlNode::qXmlNode(const std::string& tag_, qXmlNode* parent) : tag(tag_), path(tag_) {
    if (parent) parent->children.push_back(this);
}

qXmlNode::qXmlNode(const std::string& tag_, const std::string& name_, qXmlNode* parent)
    : tag(tag_), path(tag_), name(name_) {
    if (parent) parent->children.push_back(this);
}

qXmlNode::~qXmlNode() = default;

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
        attributes.emplace(a->NameTStr(), a->ValueStr());
        const std::string& n = a->NameTStr();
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
        TiXmlElement* e = element->FirstChildElement(child->tag);
        if (!e) continue;
        child->element = e;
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
    const char* p = v;
    while (isWhiteSpace(*p)) ++p;
    const char* q = p;
    while (*q && !isWhiteSpace(*q)) ++q;
    return std::string(p, q);
}

namespace {
const std::string* entryOf(const StringMap& map, const std::string& key) {
    auto it = map.find(key);
    if (it == map.end() || it->second.empty()) return nullptr;
    return &it->second;
}
}  // namespace

void qXmlNode::getFloats(const StringMap& map, const std::string& key, float* field, int count, bool publish) {
    const std::string* entry = entryOf(map, key);
    if (!entry) return;
    float values[4];
    if (scanFloats(entry->c_str(), values, count, ',') == count)
        for (int i = 0; i < count; ++i) field[i] = values[i];
    if (!publish) return;
    if (count == 1) {
        floatRegistryPublish(path + "." + key, field);
        return;
    }
    static const char* const suffix[4] = {".x", ".y", ".z", ".w"};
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

bool isTrueWord(const std::string& text) { return indexInList(text, "y,true,igen,yes,1,t,i,on", ',') != 0; }

void floatRegistryPublish(const std::string& name, float* field) { floatRegistry.emplace(name, field); }

void floatRegistryRemoveRange(const void* begin, const void* end) {
    const char* b = static_cast<const char*>(begin);
    const char* e = static_cast<const char*>(end);
    for (auto it = floatRegistry.begin(); it != floatRegistry.end();) {
        const char* p = reinterpret_cast<const char*>(it->second);
        if (p >= b && p < e)
            it = floatRegistry.erase(it);
        else
            ++it;
    }
}

namespace {
// Zero bytes after the text handed to the XML library (see loadBuffer).
constexpr size_t kParsePadding = 4;

}  // namespace

const char* valueAttribute(TiXmlNode* parent, const std::string& name) {
    TiXmlNode* child = parent ? parent->FirstChild(name.c_str()) : nullptr;
    TiXmlElement* e = child ? child->ToElement() : nullptr;
    if (!e) return nullptr;
    const TiXmlAttribute* a = e->FirstAttribute();
    if (!a || std::strcmp(a->Name(), "value") != 0) return nullptr;
    return a->Value();
}

bool readValueVec3(TiXmlNode* parent, const std::string& name, float out[3]) {
    const char* v = valueAttribute(parent, name);
    if (!v) return false;
    float values[3];
    int n = scanFloats(v, values, 3, ',');
    for (int i = 0; i < n; ++i) out[i] = values[i];
    return true;
}

bool readValueFloat(TiXmlNode* parent, const std::string& name, float& out) {
    const char* v = valueAttribute(parent, name);
    if (!v) return false;
    double d = 0;
    scanDoubles(v, &d, 1);
    out = static_cast<float>(d);
    return true;
}

bool readValueInt(TiXmlNode* parent, const std::string& name, int& out) {
    const char* v = valueAttribute(parent, name);
    if (!v) return false;
    int i;
    if (scanInts(v, &i, 1) == 1) out = i;
    return true;
}

bool readValueString(TiXmlNode* parent, const std::string& name, std::string& out) {
    const char* v = valueAttribute(parent, name);
    if (!v) return false;
    out = v;
    return true;
}

bool qXmlDocument::loadBuffer(size_t length, const void* data, TiXmlEncoding encoding) {
    loaderError.clear();
    loaderRow = loaderCol = 0;
    if (!data) {
        loaderError = "Error to read buffer";
        ClearError();
        SetError(TIXML_ERROR, nullptr, nullptr, encoding);
        return false;
    }
    Clear();
    ClearError();
    location.Clear();
    loaderRow = loaderCol = 0;
    if (static_cast<long long>(length) <= 0) {
        SetError(TIXML_ERROR_DOCUMENT_EMPTY, nullptr, nullptr, encoding);
        return false;
    }
    const char* bytes = static_cast<const char*>(data);
    const char* stop = static_cast<const char*>(std::memchr(bytes, 0, length));
    size_t n = stop ? static_cast<size_t>(stop - bytes) : length;
    std::string text;
    text.reserve(n + kParsePadding);
    for (size_t i = 0; i < n; ++i) {
        char c = bytes[i];
        if (c == '\r') {
            text.push_back('\n');
            if (i + 1 < n && bytes[i + 1] == '\n') ++i;
        } else {
            text.push_back(c);
        }
    }
    // The library steps over a whole UTF-8 sequence (up to 4 bytes) before it
    // looks for the end: a lead byte last in the text must find zeros there.
    size_t tooDeep = std::string::npos;
    if (xmlElementDepth(text, kMaxElementDepth, tooDeep) > kMaxElementDepth) {
        loaderError = "Error elements nested deeper than " + std::to_string(kMaxElementDepth) + ".";
        loaderRow = 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(tooDeep), '\n'));
        const size_t lineStart = text.rfind('\n', tooDeep);
        loaderCol = 1 + static_cast<int>(lineStart == std::string::npos ? tooDeep : tooDeep - lineStart - 1);
        SetError(TIXML_ERROR, nullptr, nullptr, encoding);
        return false;
    }
    text.append(kParsePadding, '\0');
    Parse(text.c_str(), nullptr, encoding);
    return !Error();
}

int xmlElementDepth(const std::string& s, int limit, size_t& at) {
    at = std::string::npos;
    int depth = 0, deepest = 0;
    size_t i = 0;
    // Past the end of the item that starts at i, which ends with `end`.
    auto skipTo = [&](const char* end, size_t from) {
        const size_t e = s.find(end, from);
        return e == std::string::npos ? s.size() : e + std::strlen(end);
    };
    while ((i = s.find('<', i)) != std::string::npos) {
        const unsigned char next = i + 1 < s.size() ? static_cast<unsigned char>(s[i + 1]) : 0;
        if (s.compare(i, 4, "<!--") == 0) {
            i = skipTo("-->", i + 4);
        } else if (s.compare(i, 9, "<![CDATA[") == 0) {
            i = skipTo("]]>", i + 9);
        } else if (next == '!' || next == '?') {
            i = skipTo(">", i + 2);
        } else if (next == '/') {
            if (depth > 0) --depth;
            i = skipTo(">", i + 2);
        } else if (std::isalpha(next) || next == '_' || next >= 0x80) {
            // A start tag: its end is the first '>' outside quoted values.
            size_t j = i + 1;
            char quote = 0;
            for (; j < s.size(); ++j) {
                const char c = s[j];
                if (quote) {
                    if (c == quote) quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    break;
                }
            }
            if (j >= s.size() || s[j - 1] != '/') {
                if (++depth > deepest) deepest = depth;
                if (depth > limit) {
                    at = i;
                    return depth;
                }
            }
            i = j;
        } else {
            ++i;
        }
    }
    return deepest;
}

std::string qXmlDocument::errorText() const { return loaderError.empty() ? std::string(ErrorDesc()) : loaderError; }
