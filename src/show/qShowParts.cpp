/*
 * Three parts, part4, part4_5 and part5, that add nothing of their own: each names itself to qPart
 * and passes init and update to it unchanged.
 */
#include "show/qShowParts.h"

qPart4::qPart4() : qPart("part4") {}
bool qPart4::init() { return qPart::init(); }
float qPart4::update(float localTime) { return qPart::update(localTime); }

qPart4_5::qPart4_5() : qPart("part4_5") {}
bool qPart4_5::init() { return qPart::init(); }
float qPart4_5::update(float localTime) { return qPart::update(localTime); }

qPart5::qPart5() : qPart("part5") {}
bool qPart5::init() { return qPart::init(); }
float qPart5::update(float localTime) { return qPart::update(localTime); }
