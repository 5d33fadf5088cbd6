#pragma once
// The placement a scene file gives a light: the <tm> child of a <lightobject>.
#include "core/qMath.h"
#include "core/qXmlNode.h"

class qTransform : public qXmlNode {
public:
    qTransform();
    ~qTransform() override = default;

    // Finds the <tm> child of the light element and reads its eleven values;
    // false at the first one missing or malformed.
    bool parse(TiXmlNode* lightElement) override;

    Vec3 inheritPosition{0, 0, 0};
    Vec3 inheritRotation{0, 0, 0};
    Vec3 inheritScale{0, 0, 0};
    Matrix4 matrix{};
    Vec3 position{0, 0, 0};
    Vec3 rotationAxis{0, 0, 0};
    float rotationAngle = 0;  // radians
    Vec3 scale{0, 0, 0};
};
