#pragma once
// One drawable thing of a scene: an optional mesh drawn inside its material,
// an optional transform of its own, and child objects drawn inside it.
#include <vector>

#include "core/qMath.h"
#include "core/qXmlNode.h"

class qMaterial;
class qMesh;

class qGeomObject : public qXmlNode {
public:
    qGeomObject();
    // Deletes the child objects, then the mesh; never the material.
    ~qGeomObject() override;

    void reset();
    // The attributes "pos" and "rot", published.
    void readParameters() override;
    // Draws the mesh inside the material, then the children, all inside the
    // object's own transform when it is enabled.
    float update(float time) override;
    // Reads one <geomobject> and its subtree; false when its mesh cannot be made.
    bool parse(TiXmlNode* node) override;
    // Resolves materialRef of this object and its descendants.
    bool linkMaterials(const std::vector<qMaterial*>& materials);

    bool transformEnabled = false;
    qMaterial* material = nullptr;  // not owned
    qMesh* mesh = nullptr;          // owned
    Vec3 pos{0, 0, 0};
    Vec3 rot{0, 0, 0};  // degrees: x about Z, y about Y, z about X
    Vec3 scale{1, 1, 1};
    std::vector<qGeomObject*> childObjects;  // owned
    int materialRef = -1;
};
