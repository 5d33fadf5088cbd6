/*
 * Builds a tree of drawable objects from <geomobject> elements. parse takes the name, the material
 * index and an optional mesh, and recurses into child elements. linkMaterials turns the index into
 * a pointer from the caller's list, and must run before update can draw with a material. update
 * draws everything under a pushed modelview matrix. The object owns its mesh and its children but
 * not its material.
 */
#include "assets/qGeomObject.h"

#include <epoxy/gl.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "assets/qMaterial.h"
#include "assets/qMesh.h"

qGeomObject::qGeomObject() : qXmlNode("geomobject") { reset(); }

qGeomObject::~qGeomObject() {
    for (qGeomObject* child : childObjects) delete child;
    delete mesh;
}

void qGeomObject::reset() {
    materialRef = -1;
    transformEnabled = false;
    material = nullptr;
    mesh = nullptr;
    scale = {1, 1, 1};
}

void qGeomObject::readParameters() {
    getVec3(attributes, "pos", pos.data(), true);
    getVec3(attributes, "rot", rot.data(), true);
}

bool qGeomObject::parse(TiXmlNode* node) {
    // Comment nodes, and nodes that are not elements, make no object.
    if (!node || node->Type() == TiXmlNode::TINYXML_COMMENT) return false;
    element = node->ToElement();
    if (!element) return false;
    for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
        if (std::strcmp(a->Name(), "name") == 0)
            name = a->Value();
        else if (std::strcmp(a->Name(), "material_ref") == 0)
            materialRef = std::atoi(a->Value());
    }
    if (TiXmlNode* meshNode = node->FirstChild("mesh")) {
        mesh = qMesh::create(meshNode);
        // A mesh that cannot be made rejects this whole object; a parent then drops it.
        if (!mesh) return false;
    }
    for (TiXmlNode* c = node->FirstChild("geomobject"); c; c = c->NextSibling("geomobject")) {
        auto child = std::make_unique<qGeomObject>();
        // A child that fails to parse is deleted when the unique_ptr goes out of scope. Its
        // siblings are still read.
        if (child->parse(c)) childObjects.push_back(child.release());
    }
    return true;
}

bool qGeomObject::linkMaterials(const std::vector<qMaterial*>& materials) {
    if (materialRef >= 0) {
        material = nullptr;
        // An index past the end leaves no material. A materialRef below 0 keeps whatever material
        // is already set.
        if (static_cast<size_t>(materialRef) < materials.size()) material = materials[static_cast<size_t>(materialRef)];
    }
    // Tangents are built only for a bump material on an object that has a mesh, and again on each
    // link call.
    if (material && material->hasBump && mesh) mesh->buildTangents();
    for (qGeomObject* child : childObjects) child->linkMaterials(materials);
    return true;
}

float qGeomObject::update(float time) {
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    if (transformEnabled) {
        glTranslatef(pos[0], pos[1], pos[2]);
        // Vertices take these rotations in reverse call order: first about X, then Y, then Z.
        glRotatef(rot[0], 0, 0, 1);
        glRotatef(rot[1], 0, 1, 0);
        glRotatef(rot[2], 1, 0, 0);
        glScalef(scale[0], scale[1], scale[2]);
    }
    if (mesh) {
        if (material) material->begin();
        mesh->render();
        if (material) material->end();
    }
    // Children are drawn before the pop, so they inherit this object's transform.
    for (qGeomObject* child : childObjects) child->update(time);
    // Reselects modelview so the pop affects the stack pushed above, whatever mode the drawing
    // left.
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    return 0;
}
