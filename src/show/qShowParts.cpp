#include "show/qShowParts.h"

qPart2::qPart2() : qPart("part2") {}
bool qPart2::init() { return qPart::init(); }
float qPart2::update(float localTime) { return qPart::update(localTime); }

qPart3::qPart3() : qPart("part3") {}
bool qPart3::init() { return qPart::init(); }
float qPart3::update(float localTime) { return qPart::update(localTime); }

qPart4::qPart4() : qPart("part4") {}
bool qPart4::init() { return qPart::init(); }
float qPart4::update(float localTime) { return qPart::update(localTime); }

qPart4_5::qPart4_5() : qPart("part4_5") {}
bool qPart4_5::init() { return qPart::init(); }
float qPart4_5::update(float localTime) { return qPart::update(localTime); }

qPart5::qPart5() : qPart("part5") {}
bool qPart5::init() { return qPart::init(); }
float qPart5::update(float localTime) { return qPart::update(localTime); }
