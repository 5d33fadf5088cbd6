#pragma once
// A fixed-function GL light of a scene file (<lightobject>), with its
// placement (<tm>) and colour (<lightsettings>).
#include "assets/qTransform.h"
#include "core/qMath.h"
#include "core/qXmlNode.h"

struct GLUquadric;

enum LightType { Directional = 0, Omni = 1 };

class qLightSettings : public qXmlNode {
public:
    qLightSettings();
    ~qLightSettings() override = default;

    // Reads the <lightsettings> child of the light element: "color", three numbers.
    bool parse(TiXmlNode* lightElement) override;

    Vec3 color{1, 1, 1};
};

class qLightObject : public qXmlNode {
public:
    qLightObject();
    ~qLightObject() override = default;

    void reset();
    // Reads one <lightobject>; lightCount (the lights loaded before it)
    // becomes its index on success.
    bool parseLight(TiXmlNode* node, const int& lightCount);
    // Enables GL_LIGHT0 + index and sets its position and diffuse colour
    // under the current modelview matrix.
    float update(float time) override;

    int index = -1;
    qTransform transform;
    qLightSettings settings;
    LightType type = Omni;
};

// Draws the lights' wire markers while the debug node's `light` is set;
// created by the first light reset with it set.
extern GLUquadric* lightDebugQuadric;
