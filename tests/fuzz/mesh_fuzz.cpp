// Mesh files: read without messages (twice, as two objects naming one file
// do), then loaded and created from a scene's <mesh> element with their
// messages caught. A mesh that loads must index only vertices it holds; its
// normals, tangents and copies are made as materials and parts make them.
#include <tinyxml.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "FuzzSupport.h"
#include "assets/qMesh.h"
#include "assets/qSceneContext.h"
#include "core/qFileSystem.h"

namespace {

const char* const kFile = "data\\meshes\\fuzz.mesh";

template <typename Vertex>
void checkIndices(const qMesh& mesh, const std::vector<Vertex>& vertices) {
    if (mesh.indexCount != static_cast<int>(mesh.triangles.size() * 3)) __builtin_trap();
    uint32_t highest = 0;
    for (const Triangle& t : mesh.triangles) {
        highest = std::max({highest, uint32_t(t.a), uint32_t(t.b), uint32_t(t.c)});
        if (t.a >= vertices.size() || t.b >= vertices.size() || t.c >= vertices.size()) __builtin_trap();
    }
    if (highest != mesh.highestIndex) __builtin_trap();
}

void use(qMesh* mesh) {
    if (auto* tnv = dynamic_cast<qMeshTNV*>(mesh)) {
        checkIndices(*tnv, tnv->vertices);
        tnv->buildTangents();
        qMeshTNV copy;
        copy.copyFrom(*tnv);
        copy.computeNormals();
        if (copy.tangents.size() != copy.vertices.size()) __builtin_trap();
    } else if (auto* nv = dynamic_cast<qMeshNV*>(mesh)) {
        checkIndices(*nv, nv->vertices);
    } else if (auto* tcnv = dynamic_cast<qMeshTCNV*>(mesh)) {
        checkIndices(*tcnv, tcnv->vertices);
    } else {
        __builtin_trap();  // a file gives one of the three layouts
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<unsigned char> bytes(data, data + size);
    bytes.push_back(0);  // archive buffers end with a zero byte that their size does not count
    qFileBuffer file(kFile, bytes.data(), static_cast<uint32_t>(size));

    qMeshFileError error;
    std::unique_ptr<qMesh> mesh = qMesh::read(file, true, error);
    if (mesh ? error.kind != qMeshFileError::None
             : error.kind == qMeshFileError::None || (error.kind != qMeshFileError::Empty && error.text.empty()))
        __builtin_trap();  // a mesh, or the reason there is none
    if (mesh) use(mesh.get());
    qMeshFileError again;
    std::unique_ptr<qMesh> second = qMesh::read(file, false, again);
    if (again.kind != error.kind || again.text != error.text || !second != !mesh) __builtin_trap();

    fuzz::run([&] {
        std::unique_ptr<qMesh> loaded(qMesh::load(file, true));
        if (loaded) use(loaded.get());
    });
    fuzz::ServedFile served(kFile, data, size);
    enterScenePath("data\\meshes\\scene.xml");
    TiXmlElement element("mesh");
    element.SetAttribute("filename", "fuzz.mesh");
    fuzz::run([&] {
        std::unique_ptr<qMesh> created(qMesh::create(&element));
        if (created) use(created.get());
    });
    return 0;
}
