/*
 * Reads scene-style value elements through valueAttribute. Each reader returns true as soon as the
 * value attribute exists, even when its text does not scan.
 */
#include "core/qXmlValues.h"

#include <tinyxml.h>

#include <cstring>

#include "core/textUtil.h"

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
    // Only the scanned components are written, so "1,2" sets out[0] and out[1] and keeps out[2].
    for (int i = 0; i < n; ++i) out[i] = values[i];
    return true;
}

bool readValueFloat(TiXmlNode* parent, const std::string& name, float& out) {
    const char* v = valueAttribute(parent, name);
    if (!v) return false;
    double d = 0;
    // d starts at 0, so out becomes 0 when scanDoubles stores nothing.
    scanDoubles(v, &d, 1);
    out = static_cast<float>(d);
    return true;
}

bool readValueInt(TiXmlNode* parent, const std::string& name, int& out) {
    const char* v = valueAttribute(parent, name);
    if (!v) return false;
    int i;
    // Unlike the float reader, out keeps its value when no integer scans.
    if (scanInts(v, &i, 1) == 1) out = i;
    return true;
}

bool readValueString(TiXmlNode* parent, const std::string& name, std::string& out) {
    const char* v = valueAttribute(parent, name);
    if (!v) return false;
    out = v;
    return true;
}
