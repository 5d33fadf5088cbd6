// The mesh classes' common part: construction, the base's empty operations,
// the index count a draw can send, and copies. Reading mesh files is in
// qMeshFile.cpp, drawing in qMeshDraw.cpp, generated shapes and tangents in
// qMeshShapes.cpp.
#include "assets/qMesh.h"

#include "core/textUtil.h"

// The base: one interleaved array described by code.

qMesh::qMesh() : qXmlNode("mesh"), id(++meshCounter) {}

qMesh::~qMesh() = default;

void qMesh::readParameters() {
    std::string make;
    getString(attributes, "make", make);
    if (make == "plane") makePlane();
}

bool qMesh::buildTangents() { return true; }

void qMesh::computeNormals() {}

bool qMesh::loadVertices(qFileBuffer&, bool, qMeshFileError&) { return true; }

int qMesh::drawableIndexCount() const {
    if (indexCount <= 0 || static_cast<size_t>(indexCount) > triangles.size() * 3) return 0;
    return highestIndex < listedVertices() ? indexCount : 0;
}

qMeshNV::qMeshNV() = default;
qMeshNV::~qMeshNV() = default;

qMeshTCNV::qMeshTCNV() = default;
qMeshTCNV::~qMeshTCNV() = default;

qMeshTNV::qMeshTNV() = default;
qMeshTNV::~qMeshTNV() = default;

void qMeshTNV::copyFrom(const qMeshTNV& source) {
    vertices = source.vertices;
    triangles = source.triangles;
    tangents = source.tangents;
    binormals = source.binormals;
    hasTangents = source.hasTangents;
    highestIndex = source.highestIndex;
    indexCount = source.indexCount;
    // The source's buffers stay its own: the copy draws from its lists.
    isStatic = false;
    // A buffer-drawn source keeps its tangents only in its buffers; the copy makes its own.
    if (hasTangents && (tangents.size() != vertices.size() || binormals.size() != vertices.size())) buildTangents();
}

std::string formatTriangle(const Triangle& triangle) {
    return formatText("%u %u %u", unsigned(triangle.a), unsigned(triangle.b), unsigned(triangle.c));
}
