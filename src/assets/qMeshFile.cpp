// Mesh files: the header, the triangle block and the vertex block of each
// layout. Every read is checked against the bytes left.
#include "assets/qMesh.h"

#include <epoxy/gl.h>

#include <algorithm>

#include "assets/qMeshBuffers.h"
#include "assets/qSceneContext.h"
#include "core/globals.h"
#include "core/messages.h"
#include "core/qFileSystem.h"
#include "core/textUtil.h"

namespace {

uint32_t littleEndian32(const unsigned char* b) {
    // Bytes 0x10 0x00 0x00 0x00 give 16.
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

bool truncated(const qFileBuffer& file, const char* where, qMeshFileError& error) {
    // truncated always returns false, so callers can return its result directly.
    error.kind = qMeshFileError::Truncated;
    error.text = formatText("%s\nMESH FILE TRUNCATED IN ITS %s", file.name.c_str(), where);
    return false;
}

bool readBytes(qFileBuffer& file, void* out, uint32_t n, const char* where, qMeshFileError& error) {
    // The first test stops the subtraction from wrapping when the position is past the end.
    if (file.position > file.size || file.size - file.position < n) return truncated(file, where, error);
    file.read(out, static_cast<int>(n));
    return true;
}

bool readCount(qFileBuffer& file, uint32_t& count, const char* where, qMeshFileError& error) {
    unsigned char b[4];
    if (!readBytes(file, b, 4, where, error)) return false;
    count = littleEndian32(b);
    return true;
}

// The most a zlib stream inflates to per byte.
constexpr uint64_t kMaxInflation = 1032;

// Reads a block of `bytes` bytes (raw or packed) into `list`, sized to `count`
// records only once the block is known to fit the file.
template <typename Record>
bool readMeshBlock(qFileBuffer& file, std::vector<Record>& list, uint32_t count, const char* what,
                   qMeshFileError& error) {
    const std::string where = std::string(what) + " BLOCK";
    // The 64-bit product cannot overflow: 0x20000000 triangles of 6 bytes give 3 GiB, which a
    // 32-bit product would lose.
    const uint64_t bytes = uint64_t(count) * sizeof(Record);
    // A block needs at least its leading byte.
    if (file.position >= file.size) return truncated(file, where.c_str(), error);
    // left excludes the leading byte, which is 0 for a raw block and anything else for a packed
    // one.
    const uint32_t left = file.size - file.position - 1;
    const unsigned char* head = file.data + file.position;
    if (head[0] == 0) {
        // A raw block must fit in the bytes after its leading byte.
        if (bytes > left) return truncated(file, where.c_str(), error);
    } else {
        // A packed block first holds a 4-byte packed length, and that many bytes must follow those
        // 4.
        if (left < 4 || littleEndian32(head + 1) > left - 4) return truncated(file, where.c_str(), error);
        // This rejects sizes over 32 bits or more than the packed length can inflate to: a packed
        // length of 10 allows at most 1032 * 11 = 11352 bytes.
        if (bytes > 0xFFFFFFFFull || bytes > kMaxInflation * (uint64_t(littleEndian32(head + 1)) + 1)) {
            error.kind = qMeshFileError::BlockSize;
            error.text = formatText("%s\nMESH %s BLOCK DOES NOT INFLATE TO ITS %llu BYTES", file.name.c_str(), what,
                                    static_cast<unsigned long long>(bytes));
            return false;
        }
    }
    // The list is sized only after these checks, so a large count in a short file allocates
    // nothing.
    list.assign(count, Record{});
    unsigned long filled = 0;
    switch (file.readBlockChecked(list.data(), static_cast<unsigned>(bytes), filled)) {
    case qFileBuffer::Block::ok:
        // The block must fill the list exactly; fewer bytes are refused as well.
        if (filled == bytes) return true;
        error.kind = qMeshFileError::BlockSize;
        error.text = formatText("%s\nMESH %s BLOCK INFLATES TO %lu BYTES, NOT %llu", file.name.c_str(), what, filled,
                                static_cast<unsigned long long>(bytes));
        return false;
    case qFileBuffer::Block::corrupt:
        error.kind = qMeshFileError::Stream;
        error.text = formatText("Z STREAM ERROR %s", file.name.c_str());
        return false;
    case qFileBuffer::Block::truncated:
    case qFileBuffer::Block::noData:
        // A short or missing block falls through to the truncation message.
        break;
    }
    return truncated(file, where.c_str(), error);
}

}  // namespace

qMesh* qMesh::create(TiXmlNode* node) {
    // Only element nodes are read; comments and other nodes give null.
    if (!node || node->Type() != TiXmlNode::TINYXML_ELEMENT) return nullptr;
    std::string file;
    bool isStatic = true;
    for (const TiXmlAttribute* a = node->ToElement()->FirstAttribute(); a; a = a->Next()) {
        // A later attribute overrides an earlier one, and without "filename" the path is built
        // from an empty name.
        if (std::string(a->Name()) == "filename") file = a->ValueStr();
        if (std::string(a->Name()) == "static") isStatic = isTrueWord(a->ValueStr());
    }
    const std::string path = sceneFileName(file);
    fileSystem.exists(path);
    qFileBuffer* buffer = fileSystem.readFile(path);
    // Without a file buffer there is no mesh.
    if (!buffer) return nullptr;
    return load(*buffer, isStatic);
}

qMesh* qMesh::load(qFileBuffer& file, bool isStatic) {
    qMeshFileError error;
    std::unique_ptr<qMesh> mesh = read(file, isStatic, error);
    // An empty file returns null quietly, an unknown layout asks the user, and every other refusal
    // ends the program.
    switch (error.kind) {
    case qMeshFileError::None:
    case qMeshFileError::Empty:
        break;
    case qMeshFileError::Layout:
        askOrQuit("%s", error.text.c_str());
        break;
    default:
        fatalError("%s", error.text.c_str());
    }
    // After the question on an unknown layout, this releases a null mesh.
    return mesh.release();
}

std::unique_ptr<qMesh> qMesh::read(qFileBuffer& file, bool isStatic, qMeshFileError& error) {
    error = qMeshFileError();
    // Reading starts from the first byte whatever the buffer's earlier position.
    file.position = 0;
    if (!file.data || file.size == 0) {
        error.kind = qMeshFileError::Empty;
        return nullptr;
    }
    unsigned char header[5];
    // The fifth header byte is the layout code; the first four are read but not used.
    if (!readBytes(file, header, 5, "HEADER", error)) return nullptr;
    std::unique_ptr<qMesh> mesh;
    switch (header[4]) {
    case MeshLayoutTNV:
        mesh = std::make_unique<qMeshTNV>();
        break;
    case MeshLayoutNV:
        mesh = std::make_unique<qMeshNV>();
        break;
    case MeshLayoutTCNV:
        mesh = std::make_unique<qMeshTCNV>();
        break;
    default:
        error.kind = qMeshFileError::Layout;
        // The code is printed as a signed byte, so 0xFF prints as -1.
        error.text = formatText("%d MESH SCHEMA NOT SUPPORTED", static_cast<int>(static_cast<int8_t>(header[4])));
        return nullptr;
    }
    mesh->isStatic = isStatic;
    mesh->name = file.name;

    unsigned char striped = 0;
    uint32_t count = 0;
    // Next come one striped byte and the 4-byte triangle count.
    if (!readBytes(file, &striped, 1, "HEADER", error) || !readCount(file, count, "HEADER", error)) return nullptr;
    // A count of 0 skips the block and leaves the triangle list empty.
    if (count > 0 && !readMeshBlock(file, mesh->triangles, count, "TRIANGLE", error)) return nullptr;
    for (const Triangle& t : mesh->triangles)
        mesh->highestIndex = std::max({mesh->highestIndex, uint32_t(t.a), uint32_t(t.b), uint32_t(t.c)});
    // Three indices are drawn per triangle.
    mesh->indexCount = static_cast<int>(mesh->triangles.size() * 3);

    // Each layout reads its own vertex block through the virtual loadVertices.
    if (!mesh->loadVertices(file, striped != 0, error)) return nullptr;
    // The index buffer is made only after the vertices have been read and checked; non-static
    // meshes keep indexBuffer at 0.
    if (isStatic && meshBuffers::available())
        mesh->indexBuffer = meshBuffers::upload(GL_ELEMENT_ARRAY_BUFFER, mesh->triangles.data(),
                                                mesh->triangles.size() * sizeof(Triangle));
    return mesh;
}

template <typename Vertex>
bool qMesh::readVertices(qFileBuffer& file, bool striped, const char* layoutName, std::vector<Vertex>& vertices,
                         qMeshFileError& error) {
    // Striped lists are refused for every layout.
    if (striped) {
        error.kind = qMeshFileError::Striped;
        error.text = formatText("%s\n%s STRIPED TRIANGLE LIST NOT SUPPORTED", file.name.c_str(), layoutName);
        return false;
    }
    uint32_t count = 0;
    if (!readCount(file, count, "VERTEX COUNT", error) || !readMeshBlock(file, vertices, count, "VERTEX", error))
        return false;
    // The check only runs when there are triangles: highestIndex 3 with 3 vertices is refused.
    if (indexCount > 0 && highestIndex >= count) {
        error.kind = qMeshFileError::Index;
        error.text = formatText("%s\nMESH INDEX %u OUT OF RANGE: %u VERTICES", file.name.c_str(),
                                static_cast<unsigned>(highestIndex), static_cast<unsigned>(count));
        return false;
    }
    return true;
}

bool qMeshNV::loadVertices(qFileBuffer& file, bool striped, qMeshFileError& error) {
    return readVertices(file, striped, "NV", vertices, error);
}

bool qMeshTCNV::loadVertices(qFileBuffer& file, bool striped, qMeshFileError& error) {
    return readVertices(file, striped, "TCNV", vertices, error);
}

bool qMeshTNV::loadVertices(qFileBuffer& file, bool striped, qMeshFileError& error) {
    if (!readVertices(file, striped, "TNV", vertices, error)) return false;
    // Only the TNV layout uploads vertex buffers, and only for static meshes.
    if (isStatic && meshBuffers::available()) uploadVertices();
    return true;
}
