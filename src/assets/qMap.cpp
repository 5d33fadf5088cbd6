/*
 * Reads one texture map from a scene-file element, loads its image and gathers nested
 * <map_generic> maps by name. begin and end bracket drawing: begin pushes a texture matrix built
 * from the offsets, tiling and angle and binds the texture, and end unbinds it and pops that
 * matrix, so every begin needs its end.
 */
#include "assets/qMap.h"

#include <epoxy/gl.h>

#include "assets/qSceneContext.h"

qMap::qMap() : qXmlNode("map") {}

qMap::~qMap() = default;

qMap* qMap::readMap(TiXmlNode* parent, const std::string& elementName) {
    if (!parent) return nullptr;
    TiXmlNode* node = elementName.empty() ? parent : parent->FirstChild(elementName.c_str());
    if (!node || !node->ToElement()) return nullptr;

    // The unique_ptr frees the map when a placement number is missing.
    std::unique_ptr<qMap> map(new qMap());
    map->element = node->ToElement();
    if (const char* n = map->element->Attribute("name")) map->name = n;
    readValueString(node, "bitmap", map->bitmap);
    if (!readValueFloat(node, "uoffset", map->uoffset) || !readValueFloat(node, "voffset", map->voffset) ||
        !readValueFloat(node, "utiling", map->utiling) || !readValueFloat(node, "vtiling", map->vtiling) ||
        !readValueFloat(node, "angle", map->angle))
        return nullptr;

    if (!map->bitmap.empty()) {
        map->texture.name = sceneFileName(map->bitmap);
        // Only an element named "map_bump" passes false as the first load argument.
        map->texture.load(elementName != "map_bump", true, false);
    }
    for (TiXmlNode* child = node->FirstChild("map_generic"); child; child = child->NextSibling("map_generic")) {
        // An empty name makes readMap read the child element itself.
        qMap* sub = readMap(child, "");
        if (!sub) continue;
        // A name already taken keeps its first map.
        map->subMaps.emplace(sub->name, std::unique_ptr<qMap>(sub));
    }
    return map.release();
}

void qMap::begin() {
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    // GL multiplies each new matrix on the right, so coordinates are rotated first, then scaled,
    // then offset: with angle 0, utiling 2 and uoffset 0.5, u = 0.25 becomes 0.25 * 2 + 0.5 = 1.
    glTranslatef(uoffset, voffset, 0);
    glScalef(utiling, vtiling, 1);
    glRotatef(angle, 0, 0, 1);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture.id);
}

void qMap::end() {
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
    // Selecting GL_TEXTURE again makes the pop act on the texture stack even if the matrix mode
    // changed after begin.
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
}
