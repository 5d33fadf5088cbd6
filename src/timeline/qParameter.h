#pragma once
// Key curves: time -> value by interpolating between keys.
#include <list>
#include <map>
#include <string>

#include "core/qXmlNode.h"

struct ParameterKey {
    float time;
    float value;
    int kind;  // interpolation of the segment that starts here, read under "mixed"
};

bool floatLess(float a, float b);

// An assignment record of a curve; nothing fills these.
class qAssignment : public qXmlNode {
public:
    qAssignment();
    qAssignment(const qAssignment& other);
    qAssignment& operator=(const qAssignment&) = delete;
    ~qAssignment() override;

    void readAttribute(const TiXmlAttribute* attribute);

    int objectKind = 0;  // 0 "object", 1 "poligon"
    std::string objectId;
    std::string objectPath;
    std::string objectParam;
};

class qParameter : public qXmlNode {
public:
    // Interpolation codes.
    enum { Flat = 1, Linear = 2, Cos = 3, Spline = 4, Mixed = 5 };

    qParameter();
    ~qParameter() override;

    // Adds a key, or replaces the one at exactly this time.
    void setKey(float time, float value);
    float evaluate(float time) const;
    void setAllValues(const float& value);
    // Adds keys delta before and after every existing key, all with `value`.
    void addSideKeys(const float& delta, const float& value);
    void clear();

    void readAttribute(const TiXmlAttribute* attribute);
    void readElement(TiXmlElement* element);

    int interpolation = 0;
    std::list<qAssignment> assignments;
    std::map<float, ParameterKey> keys;
};

struct qParameter2D {
    qParameter x;
    qParameter y;
};

struct qParameter3D {
    qParameter x;
    qParameter y;
    qParameter z;
};
