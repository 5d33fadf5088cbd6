/*
 * Turns <lightobject> elements into fixed-function GL lights. parseLight reads the name,
 * light_type, the <tm> transform and the <lightsettings> colour, and only then takes the light's
 * slot. update enables that slot and sets its position and diffuse colour under the current
 * modelview matrix. When the shared debug quadric exists, update also draws a wire marker.
 */
#include "assets/qLightObject.h"

#include <epoxy/gl.h>
#include <GL/glu.h>

#include <cstring>

#include "core/globals.h"
#include "core/messages.h"

GLUquadric* lightDebugQuadric = nullptr;

qLightSettings::qLightSettings() : qXmlNode("lightsettings") {}

bool qLightSettings::parse(TiXmlNode* lightElement) {
    if (!lightElement) return false;
    TiXmlNode* node = lightElement->FirstChild("lightsettings");
    if (!node) return false;
    element = node->ToElement();
    if (!element) return false;
    // The light settings count as read only when "color" yields three numbers.
    return readValueVec3Strict(color, node, "color");
}

qLightObject::qLightObject() : qXmlNode("lightobject") { reset(); }

void qLightObject::reset() {
    index = -1;
    // A single quadric is shared by every light. It is created by the first reset that runs while
    // debugStats.light is set.
    if (debugStats.light && !lightDebugQuadric) {
        lightDebugQuadric = gluNewQuadric();
        if (lightDebugQuadric) gluQuadricDrawStyle(lightDebugQuadric, GLU_LINE);
    }
    type = Omni;
}

bool qLightObject::parseLight(TiXmlNode* node, const int& lightCount) {
    if (!node || node->Type() == TiXmlNode::TINYXML_COMMENT) return false;
    element = node->ToElement();
    if (!element) return false;
    for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next())
        if (std::strcmp(a->Name(), "name") == 0) name = a->Value();

    std::string word;
    readValueString(node, "light_type", word);
    if (word == "Directional") {
        type = Directional;
    } else if (word == "Omni") {
        type = Omni;
    } else {
        // Whatever askOrQuit does when it returns, the light is rejected and its index stays -1.
        askOrQuit("UNKNOW LIGHT TYPE: %s", word.c_str());
        return false;
    }
    if (!transform.parse(node)) return false;
    if (!settings.parse(node)) return false;
    // The slot is taken only after every part has been read, so rejected lights claim none.
    index = lightCount;
    return true;
}

float qLightObject::update(float) {
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // The third light loaded has index 2 and drives GL_LIGHT2.
    const GLenum light = static_cast<GLenum>(GL_LIGHT0 + index);
    glEnable(light);
    const Vec3& p = type == Directional ? transform.rotationAxis : transform.position;
    // A w of 0 makes GL treat the vector as a direction, so a directional light points along
    // rotationAxis. GL transforms the position by the modelview matrix current at this call.
    const float position[4] = {p[0], p[1], p[2], type == Directional ? 0.0f : 1.0f};
    // The position is set before the marker's translation, so the marker cannot move the light.
    glLightfv(light, GL_POSITION, position);

    if (lightDebugQuadric) {
        const Vec3& at = transform.position;
        const Vec3& c = settings.color;
        glTranslatef(at[0], at[1], at[2]);
        if (type == Directional) {
            const Vec3& axis = transform.rotationAxis;
            // rotationAngle is converted to degrees for glRotatef.
            glRotatef(static_cast<float>(transform.rotationAngle * kRadToDeg), axis[0], axis[1], axis[2]);
        }
        // Lighting is off while the marker is drawn, so it shows flat in the light's colour.
        glDisable(GL_LIGHTING);
        glColor3f(c[0], c[1], c[2]);
        if (type == Directional)
            gluCylinder(lightDebugQuadric, 1, 1, 10, 10, 1);
        else
            gluSphere(lightDebugQuadric, 1, 4, 2);
        glEnable(GL_LIGHTING);
    }

    // The diffuse colour is the settings colour with alpha 0.
    const float diffuse[4] = {settings.color[0], settings.color[1], settings.color[2], 0.0f};
    glLightfv(light, GL_DIFFUSE, diffuse);
    glPopMatrix();
    return 0;
}
