#pragma once
#include "effects/qR2T.h"
#include "timeline/qPart.h"

// Placeholder until its own unit is built.
class qDemo : public qPart {
public:
    qDemo() : qPart("demo") {}
    // Only the demo's window and its repeat switch, which the main loop reads.
    bool init() override {
        if (!element) return true;
        readAttributes();
        readParameterElements();
        getFloat(attributes, "start", start, false);
        getFloat(attributes, "end", end, false);
        getBool(parameters, "repeat", repeat);
        return true;
    }
    bool repeat = false;
    qR2T r2t;
    bool repeat = false;
};
