#pragma once
#include "effects/qR2T.h"
#include "timeline/qPart.h"

// Placeholder until its own unit is built.
class qDemo : public qPart {
public:
    qDemo() : qPart("demo") {}
    bool init() override { return true; }
    qR2T r2t;
    bool repeat = false;
};
