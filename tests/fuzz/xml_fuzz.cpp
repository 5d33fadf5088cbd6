// The configuration XML: "data\demo.xml" loaded into the engine's nodes with
// their own settings, then every attribute and parameter of every element
// read through each typed getter and each value-element reader.
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "core/globals.h"

namespace {

struct Fields {
    float f = 0, v2[2] = {}, v3[3] = {}, v4[4] = {};
    double d = 0;
    int i = 0, i2[2] = {};
    std::string s;
    bool b = false;
};

void readEveryWay(qXmlNode& node, const StringMap& map, Fields& out) {
    for (const auto& entry : map) {
        const std::string& key = entry.first;
        node.getFloat(map, key, out.f, true);
        node.getVec2(map, key, out.v2, true);
        node.getVec3(map, key, out.v3, true);
        node.getVec4(map, key, out.v4, true);
        node.getDouble(map, key, out.d);
        node.getInt(map, key, out.i);
        node.getInt2(map, key, out.i2);
        node.getString(map, key, out.s);
        node.getBool(map, key, out.b);
    }
}

void walk(TiXmlElement* element, int depth, int& budget) {
    for (TiXmlElement* e = element; e && budget > 0 && depth < 32; e = e->NextSiblingElement(), --budget) {
        qXmlNode node("fuzz");
        Fields fields;
        node.parse(e);
        readEveryWay(node, node.attributes, fields);
        readEveryWay(node, node.parameters, fields);
        for (TiXmlElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) {
            readValueVec3(e, c->Value(), fields.v3);
            readValueFloat(e, c->Value(), fields.f);
            readValueInt(e, c->Value(), fields.i);
            readValueString(e, c->Value(), fields.s);
        }
        floatRegistryRemoveRange(&fields, &fields + 1);
        walk(e->FirstChildElement(), depth + 1, budget);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        fuzz::ServedFile file("data\\demo.xml", data, size);
        fuzz::run([&] { engine.load("data\\demo.xml"); });
    }
    // What one load leaves in the engine's nodes must not reach the next.
    for (qXmlNode* node : engine.children) {
        node->path = node->tag;
        node->element = nullptr;
        node->attributes.clear();
        node->parameters.clear();
    }
    engine.attributes.clear();
    int budget = 2000;
    walk(engine.document.FirstChildElement(), 0, budget);
    return 0;
}
