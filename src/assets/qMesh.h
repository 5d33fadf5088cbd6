#pragma once
#include "core/qXmlNode.h"

// Placeholder until its own unit is built.
// Holds no geometry yet: makePlane fails, create makes no mesh.
class qMesh : public qXmlNode {
public:
    qMesh() : qXmlNode("mesh"), id(++meshCounter) {}
    bool makePlane() { return false; }
    static qMesh* create(TiXmlNode*) { return nullptr; }
    virtual bool buildTangents() { return true; }
    virtual void render() {}
    inline static int meshCounter = 0;
    int id;
};

// Placeholder until its own unit is built.
class qMeshTNV : public qMesh {
public:
    qMeshTNV() = default;
};
