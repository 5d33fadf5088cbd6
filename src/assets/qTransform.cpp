/*
 * Reads a light's placement from the <tm> child of its element, one value at a time in a fixed
 * order, and returns false at the first read that fails.
 */
#include "assets/qTransform.h"

qTransform::qTransform() : qXmlNode("tm") { setIdentity(matrix); }

bool qTransform::parse(TiXmlNode* lightElement) {
    if (!lightElement) return false;
    TiXmlNode* tm = lightElement->FirstChild("tm");
    if (!tm) return false;
    // The element is taken before any value is read, so it stays set to the <tm> element even when
    // a later read makes parse return false.
    element = tm->ToElement();
    if (!element) return false;
    if (!readValueVec3Strict(inheritPosition, tm, "inherit_position")) return false;
    if (!readValueVec3Strict(inheritRotation, tm, "inherit_rotation")) return false;
    if (!readValueVec3Strict(inheritScale, tm, "inherit_scale")) return false;
    if (!readMatrixRows(matrix, tm)) return false;
    if (!readValueVec3Strict(position, tm, "position")) return false;
    if (!readValueVec3Strict(rotationAxis, tm, "rotation_axis")) return false;
    if (!readValueFloat(tm, "rotation_angle", rotationAngle)) return false;
    return readValueVec3Strict(scale, tm, "scale");
}
