/*
 * Builds key-curve resources of one, two or three curves from a resource's parameters: one
 * parameter picks the interpolation and every other one adds a key to all curves. The
 * interpolation word is checked before the enable flag, so a bad or missing word is fatal even for
 * a disabled resource. These resources record no published floats, so their destructors only free
 * the curves.
 */
#include "timeline/qResourceParameter.h"

#include "core/messages.h"
#include "core/textUtil.h"

namespace {

// The interpolation code of "interpolate"; fatal when the word is missing or
// not accepted.
int interpolationCode(qXmlNode& node, bool acceptFlat) {
    std::string word;
    node.getString(node.parameters, "interpolate", word);
    // Flat is refused for the 3D curves, which pass acceptFlat false; an absent word is empty and
    // fatal.
    if (word == "flat" && acceptFlat) return qParameter::Flat;
    if (word == "linear") return qParameter::Linear;
    if (word == "cos") return qParameter::Cos;
    if (word == "spline") return qParameter::Spline;
    if (word == "mixed") return qParameter::Mixed;
    fatalError("%s INTERPOLATE TYPE NOT SUPPORTED", word.c_str());
}

// Adds one key per parameter other than "interpolate", in name order: the
// time, then one value per curve, as comma-separated fields.
void readKeys(const StringMap& parameters, qParameter* const* curves, int count) {
    for (const auto& entry : parameters) {
        if (entry.first == "interpolate") continue;
        // A value "0.5,1,2" on a 2D resource adds a key at time 0.5 with x 1 and y 2; the
        // parameter's name only sets the order.
        const float time = parseFiniteFloat(token(1, entry.second, ','));
        for (int i = 0; i < count; ++i) curves[i]->setKey(time, parseFiniteFloat(token(i + 2, entry.second, ',')));
    }
}

// A disabled resource keeps its curves empty, with interpolation 0.
void fill(qXmlNode& node, int code, qParameter* const* curves, int count) {
    if (!node.enable) return;
    // All curves of one resource share the same interpolation code.
    for (int i = 0; i < count; ++i) curves[i]->interpolation = code;
    readKeys(node.parameters, curves, count);
}

}  // namespace

qResourceParameter::qResourceParameter() = default;
qResourceParameter::~qResourceParameter() { object.reset(); }
void qResourceParameter::getParameter(qParameter*& out) { out = object.get(); }

bool qResourceParameter::init() {
    const int code = interpolationCode(*this, true);
    object = std::make_unique<qParameter>();
    qParameter* curves[1] = {object.get()};
    fill(*this, code, curves, 1);
    // Always succeeds once the interpolation word has been accepted.
    return true;
}

qResourceParameter2D::qResourceParameter2D() = default;
qResourceParameter2D::~qResourceParameter2D() { object.reset(); }
void qResourceParameter2D::getParameter2D(qParameter2D*& out) { out = object.get(); }

bool qResourceParameter2D::init() {
    const int code = interpolationCode(*this, true);
    object = std::make_unique<qParameter2D>();
    // The curves are the members x and y, filled in that order from each key's value fields.
    qParameter* curves[2] = {&object->x, &object->y};
    fill(*this, code, curves, 2);
    return true;
}

qResourceParameter3D::qResourceParameter3D() = default;
qResourceParameter3D::~qResourceParameter3D() { object.reset(); }
void qResourceParameter3D::getParameter3D(qParameter3D*& out) { out = object.get(); }

bool qResourceParameter3D::init() {
    const int code = interpolationCode(*this, false);
    object = std::make_unique<qParameter3D>();
    qParameter* curves[3] = {&object->x, &object->y, &object->z};
    fill(*this, code, curves, 3);
    return true;
}
