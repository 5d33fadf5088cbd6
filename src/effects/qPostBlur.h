#pragma once
#include "effects/qPostProcess.h"

// Placeholder until its own unit is built.
class qPostBlur : public qPostProcess {
public:
    qPostBlur() : qPostProcess("blur") {}
};
