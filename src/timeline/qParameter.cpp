/*
 * Stores key curves in a map sorted by time and evaluates them by interpolating between the two
 * keys around a time, holding the first or last value outside the keys. The interpolation
 * attribute picks flat, linear, cosine, spline or mixed, and mixed reads the kind of each
 * segment's first key. readElement adds a key for each <point> and an empty assignment for each
 * <assign>. qAssignment records only its object fields from attributes.
 */
#include "timeline/qParameter.h"

#include <cmath>
#include <cstring>
#include <iterator>

namespace {
constexpr double kPi = 3.14159265358979323846;
}

bool floatLess(float a, float b) { return a < b; }

qAssignment::qAssignment() : qXmlNode("assign") {}

qAssignment::qAssignment(const qAssignment& other) : qXmlNode(other.tag) {
    attributes = other.attributes;
    parameters = other.parameters;
    element = other.element;
    path = other.path;
    children = other.children;
    enable = other.enable;
    name = other.name;
    type = other.type;
    objectKind = other.objectKind;
    objectId = other.objectId;
    objectPath = other.objectPath;
    objectParam = other.objectParam;
}

qAssignment::~qAssignment() = default;

void qAssignment::readAttribute(const TiXmlAttribute* attribute) {
    if (!attribute) return;
    const std::string& n = attribute->NameTStr();
    const std::string& v = attribute->ValueStr();
    if (n == "type") {
        // Any other type word leaves objectKind unchanged.
        if (v == "object")
            objectKind = 0;
        else if (v == "poligon")
            objectKind = 1;
    } else if (n == "id") {
        objectId = v;
    } else if (n == "path") {
        objectPath = v;
    } else if (n == "param") {
        objectParam = v;
    }
}

qParameter::qParameter() : qXmlNode("parameter") {}

qParameter::~qParameter() = default;

void qParameter::setKey(float time, float value) { keys[time] = ParameterKey{time, value, Cos}; }

float qParameter::evaluate(float t) const {
    if (keys.empty()) return 0.0f;
    // Finds the first key at or after t. Example: keys at 0 and 10 with t = 4 give k0 at 0, k1 at
    // 10 and o = 0.4. At t = 10 exactly, o = 1 and the result is v1.
    auto k1 = keys.lower_bound(t);
    if (k1 == keys.end()) return std::prev(k1)->second.value;
    if (k1 == keys.begin()) return k1->second.value;
    auto k0 = std::prev(k1);

    const float t0 = k0->second.time, v0 = k0->second.value;
    const float t1 = k1->second.time, v1 = k1->second.value;
    const float span = t1 - t0;
    float o = 0.0f;
    if (span > 0.0f) {
        o = (t - t0) / span;
        if (o < 0.0f) o = 0.0f;
    }

    // An interpolation of 0 or Cos falls to the cosine default. Under Mixed, keys made by setKey
    // always carry Cos.
    const int code = interpolation == Mixed ? k0->second.kind : interpolation;
    switch (code) {
    case Flat:
        return v0;
    case Linear:
        return v0 + o * (v1 - v0);
    // Blends the straight line with tangent extrapolations taken from the neighbouring keys. The
    // weights are a0 = 0.5, a1 = 0 at o = 0 and a0 = 0, a1 = 0.5 at o = 1. A missing neighbour
    // drops its term.
    case Spline: {
        const float line = v0 + o * (v1 - v0);
        float a0 = 0.0f, e0 = 0.0f, a1 = 0.0f, e1 = 0.0f;
        if (k0 != keys.begin()) {
            auto kp = std::prev(k0);
            const float tp = kp->second.time, vp = kp->second.value;
            a0 = 0.5f * (1.0f - o) * (1.0f - o);
            e0 = v0 + o * span * (v0 - vp) / (t0 - tp);
        }
        auto k2 = std::next(k1);
        if (k2 != keys.end()) {
            const float t2 = k2->second.time, v2 = k2->second.value;
            a1 = 0.5f * o * o;
            e1 = v1 - (1.0f - o) * span * (v2 - v1) / (t2 - t1);
        }
        return (1.0f - a0 - a1) * line + a0 * e0 + a1 * e1;
    }
    default:
        // A cosine ease between the two values, exactly halfway at o = 0.5.
        return static_cast<float>(v0 + (v1 - v0) * (1.0 - std::cos(kPi * o)) * 0.5);
    }
}

void qParameter::setAllValues(const float& value) {
    for (auto& k : keys) k.second.value = value;
}

void qParameter::addSideKeys(const float& delta, const float& value) {
    // Iterates over a copy so that the keys being added are not visited. A new key at an existing
    // time replaces that key.
    const std::map<float, ParameterKey> before = keys;
    for (const auto& k : before) {
        setKey(k.second.time + delta, value);
        setKey(k.second.time - delta, value);
    }
}

void qParameter::clear() { keys.clear(); }

void qParameter::readAttribute(const TiXmlAttribute* attribute) {
    if (!attribute || attribute->NameTStr() != "interpolation") return;
    static const char* const words[] = {"flat", "linear", "cos", "spline", "mixed"};
    // i + 1 matches the enum, from flat = 1 to mixed = 5. An unknown word leaves interpolation
    // unchanged.
    for (int i = 0; i < 5; ++i)
        if (attribute->ValueStr() == words[i]) interpolation = i + 1;
}

void qParameter::readElement(TiXmlElement* e) {
    if (!e) return;
    if (e->ValueStr() == "point") {
        double time = 0, value = 0;
        // A missing time or value attribute leaves that field 0.
        e->QueryDoubleAttribute("time", &time);
        e->QueryDoubleAttribute("value", &value);
        setKey(static_cast<float>(time), static_cast<float>(value));
    } else if (e->ValueStr() == "assign") {
        // The record is left default-built; none of its attributes are read.
        assignments.emplace_back();
    }
}
