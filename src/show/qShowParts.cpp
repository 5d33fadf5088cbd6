#include "show/qShowParts.h"

qPart1::qPart1() : qPart("part1") {}
bool qPart1::init() { return qPart::init(); }
float qPart1::update(float localTime) { return qPart::update(localTime); }

qPart2::qPart2() : qPart("part2") {}
bool qPart2::init() { return qPart::init(); }
float qPart2::update(float localTime) { return qPart::update(localTime); }

qPart3::qPart3() : qPart("part3") {}
bool qPart3::init() { return qPart::init(); }
float qPart3::update(float localTime) { return qPart::update(localTime); }

qPart6::qPart6() : qPart("part6") {}
bool qPart6::init() { return qPart::init(); }
float qPart6::update(float localTime) { return qPart::update(localTime); }
