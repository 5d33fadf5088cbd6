#pragma once
#include "effects/qPostProcess.h"

// Placeholder until its own unit is built.
class qPostDrain : public qPostProcess {
public:
    qPostDrain() : qPostProcess("drain") {}
};

// Placeholder until its own unit is built.
class qPostFishEye : public qPostProcess {
public:
    qPostFishEye() : qPostProcess("fishEye") {}
};

// Placeholder until its own unit is built.
class qPostGlitch : public qPostProcess {
public:
    qPostGlitch() : qPostProcess("glitch") {}
};

// Placeholder until its own unit is built.
class qPostMotionBlur : public qPostProcess {
public:
    qPostMotionBlur() : qPostProcess("motionBlur") {}
};

// Placeholder until its own unit is built.
class qPostPixel : public qPostProcess {
public:
    qPostPixel() : qPostProcess("pixel") {}
};

// Placeholder until its own unit is built.
class qPostRadialBlur : public qPostProcess {
public:
    qPostRadialBlur() : qPostProcess("radialBlur") {}
};

// Placeholder until its own unit is built.
class qPostRipple : public qPostProcess {
public:
    qPostRipple() : qPostProcess("ripple") {}
};
