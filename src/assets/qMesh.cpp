#include "assets/qMesh.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

#include "assets/qSceneContext.h"
#include "core/globals.h"
#include "core/messages.h"
#include "core/qFileSystem.h"
#include "core/textUtil.h"
#include "platform/window/GLLoader.h"
#include "timeline/qParameter.h"

namespace {

bool hasBufferObjects() { return glLoaderHasVersion(1, 5); }

// v / |v|; a vector without a finite, non-zero length becomes zero.
void normalise(Vec3& v) {
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length > 0 && std::isfinite(length)) {
        for (float& c : v) c /= length;
    } else {
        v = {0, 0, 0};
    }
}

Vec3 minus(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

// A draw runs with exactly the client arrays it enables: every array is off
// and no buffer is bound when it starts, and the caller's client state comes
// back when it ends.
class ClientArrays {
public:
    ClientArrays() {
        glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
        if (hasBufferObjects()) {
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        }
        for (GLenum array : {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY, GL_INDEX_ARRAY, GL_EDGE_FLAG_ARRAY,
                             GL_SECONDARY_COLOR_ARRAY, GL_FOG_COORD_ARRAY})
            glDisableClientState(array);
        GLint units = 1;
        glGetIntegerv(GL_MAX_TEXTURE_COORDS, &units);
        for (GLint unit = units - 1; unit >= 0; --unit) {
            glClientActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
    }
    ~ClientArrays() {
        glActiveTexture(GL_TEXTURE0);
        glClientActiveTexture(GL_TEXTURE0);
        glPopClientAttrib();
    }
    ClientArrays(const ClientArrays&) = delete;
    ClientArrays& operator=(const ClientArrays&) = delete;
};

// Texture coordinates of a client unit from a buffer (offset 0) or from memory.
void texcoordArray(GLenum unit, int size, GLuint buffer, const void* pointer, GLsizei stride) {
    glClientActiveTexture(unit);
    if (hasBufferObjects()) glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(size, GL_FLOAT, stride, buffer ? nullptr : pointer);
}

GLuint uploadArray(GLenum target, const void* bytes, size_t size, GLuint buffer = 0) {
    if (!buffer) glGenBuffers(1, &buffer);
    glBindBuffer(target, buffer);
    glBufferData(target, static_cast<GLsizeiptr>(size), bytes, GL_STATIC_DRAW);
    glBindBuffer(target, 0);
    return buffer;
}

// Mesh file reading. Every read is checked against the bytes left.

uint32_t littleEndian32(const unsigned char* b) {
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

bool truncated(const qFileBuffer& file, const char* where, qMeshFileError& error) {
    error.kind = qMeshFileError::Truncated;
    error.text = formatText("%s\nMESH FILE TRUNCATED IN ITS %s", file.name.c_str(), where);
    return false;
}

bool readBytes(qFileBuffer& file, void* out, uint32_t n, const char* where, qMeshFileError& error) {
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
    const uint64_t bytes = uint64_t(count) * sizeof(Record);
    if (file.position >= file.size) return truncated(file, where.c_str(), error);
    const uint32_t left = file.size - file.position - 1;
    const unsigned char* head = file.data + file.position;
    if (head[0] == 0) {
        if (bytes > left) return truncated(file, where.c_str(), error);
    } else {
        if (left < 4 || littleEndian32(head + 1) > left - 4) return truncated(file, where.c_str(), error);
        if (bytes > 0xFFFFFFFFull || bytes > kMaxInflation * (uint64_t(littleEndian32(head + 1)) + 1)) {
            error.kind = qMeshFileError::BlockSize;
            error.text = formatText("%s\nMESH %s BLOCK DOES NOT INFLATE TO ITS %llu BYTES", file.name.c_str(), what,
                                    static_cast<unsigned long long>(bytes));
            return false;
        }
    }
    list.assign(count, Record{});
    unsigned long filled = 0;
    switch (file.readBlockChecked(list.data(), static_cast<unsigned>(bytes), filled)) {
    case qFileBuffer::Block::ok:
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
        break;
    }
    return truncated(file, where.c_str(), error);
}

// The screen quad: s, t, x, y, z of four corners; x is set at the first use.
float planeVertices[4][5] = {{1, 1, 0, 1, 0}, {0, 1, 0, 1, 0}, {0, 0, 0, -1, 0}, {1, 0, 0, -1, 0}};

const VertexTCNV* cubeVertices() {
    struct Corner {
        float x, y, z, s, t;
    };
    struct Face {
        Vec3 normal;
        Corner corners[4];
    };
    static const Face faces[6] = {
        {{0, 0, 1}, {{-.5f, -.5f, .5f, 1, 0}, {.5f, -.5f, .5f, 0, 0}, {.5f, .5f, .5f, 0, 1}, {-.5f, .5f, .5f, 1, 1}}},
        {{1, 0, 0}, {{.5f, -.5f, .5f, 1, 0}, {.5f, -.5f, -.5f, 0, 0}, {.5f, .5f, -.5f, 0, 1}, {.5f, .5f, .5f, 1, 1}}},
        {{0, 0, -1},
         {{-.5f, -.5f, -.5f, 0, 0}, {-.5f, .5f, -.5f, 0, 1}, {.5f, .5f, -.5f, 1, 1}, {.5f, -.5f, -.5f, 1, 0}}},
        {{-1, 0, 0},
         {{-.5f, -.5f, -.5f, 1, 0}, {-.5f, -.5f, .5f, 0, 0}, {-.5f, .5f, .5f, 0, 1}, {-.5f, .5f, -.5f, 1, 1}}},
        {{0, -1, 0},
         {{-.5f, -.5f, -.5f, 0, 1}, {.5f, -.5f, -.5f, 1, 1}, {.5f, -.5f, .5f, 1, 0}, {-.5f, -.5f, .5f, 0, 0}}},
        {{0, 1, 0}, {{-.5f, .5f, -.5f, 0, 0}, {-.5f, .5f, .5f, 0, 1}, {.5f, .5f, .5f, 1, 1}, {.5f, .5f, -.5f, 1, 0}}},
    };
    static VertexTCNV vertices[24];
    static const bool filled = [] {
        for (int f = 0; f < 6; ++f)
            for (int c = 0; c < 4; ++c) {
                const Corner& k = faces[f].corners[c];
                vertices[f * 4 + c] = {k.s, k.t, {1, 1, 1, 1}, faces[f].normal, {k.x, k.y, k.z}};
            }
        return true;
    }();
    (void)filled;
    return vertices;
}

}  // namespace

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

void qMesh::render() {
    if (!data || vertexCount <= 0) return;
    ClientArrays arrays;
    glInterleavedArrays(format, 0, data);
    glDrawArrays(mode, 0, vertexCount);
}

bool qMesh::loadVertices(qFileBuffer&, bool, qMeshFileError&) { return true; }

int qMesh::drawableIndexCount() const {
    if (indexCount <= 0 || static_cast<size_t>(indexCount) > triangles.size() * 3) return 0;
    return highestIndex < listedVertices() ? indexCount : 0;
}

void qMesh::drawElements(const void* indices) const {
    if (glLoaderHasVersion(1, 2))
        glDrawRangeElements(GL_TRIANGLES, 0, highestIndex, drawableIndexCount(), GL_UNSIGNED_SHORT, indices);
    else
        glDrawElements(GL_TRIANGLES, drawableIndexCount(), GL_UNSIGNED_SHORT, indices);
}

void qMesh::makePlane() {
    static const bool placed = [] {
        const float a = static_cast<float>(camera.aspect);
        planeVertices[0][2] = a;
        planeVertices[1][2] = -a;
        planeVertices[2][2] = -a;
        planeVertices[3][2] = a;
        return true;
    }();
    (void)placed;
    format = GL_T2F_V3F;
    vertexCount = 4;
    mode = GL_QUADS;
    name = "plane";
    stride = 20;
    data = planeVertices;
}

void qMesh::makeCube() {
    format = GL_T2F_C4F_N3F_V3F;
    vertexCount = 24;
    mode = GL_QUADS;
    name = "cube";
    stride = 48;
    data = cubeVertices();
}

void qMesh::makeTestShape1() {
    qParameter profile;
    profile.setKey(0, 0);
    profile.setKey(0.4f, 1);
    profile.setKey(0.6f, 0.2f);
    profile.setKey(0.8f, 0.5f);
    profile.setKey(1, 1);
    buildLathe(generated, 100, 100, profile);
    format = GL_N3F_V3F;
    vertexCount = static_cast<int>(generated.size());
    mode = GL_QUADS;
    name = "testshape1";
    stride = 24;
    data = generated.data();
}

// Mesh files.

qMesh* qMesh::create(TiXmlNode* node) {
    if (!node || node->Type() != TiXmlNode::TINYXML_ELEMENT) return nullptr;
    std::string file;
    bool isStatic = true;
    for (const TiXmlAttribute* a = node->ToElement()->FirstAttribute(); a; a = a->Next()) {
        if (std::string(a->Name()) == "filename") file = a->ValueStr();
        if (std::string(a->Name()) == "static") isStatic = isTrueWord(a->ValueStr());
    }
    const std::string path = sceneFileName(file);
    fileSystem.exists(path);
    qFileBuffer* buffer = fileSystem.readFile(path);
    if (!buffer) return nullptr;
    return load(*buffer, isStatic);
}

qMesh* qMesh::load(qFileBuffer& file, bool isStatic) {
    qMeshFileError error;
    std::unique_ptr<qMesh> mesh = read(file, isStatic, error);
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
    return mesh.release();
}

std::unique_ptr<qMesh> qMesh::read(qFileBuffer& file, bool isStatic, qMeshFileError& error) {
    error = qMeshFileError();
    file.position = 0;
    if (!file.data || file.size == 0) {
        error.kind = qMeshFileError::Empty;
        return nullptr;
    }
    unsigned char header[5];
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
        error.text = formatText("%d MESH SCHEMA NOT SUPPORTED", static_cast<int>(static_cast<int8_t>(header[4])));
        return nullptr;
    }
    mesh->isStatic = isStatic;
    mesh->name = file.name;

    unsigned char striped = 0;
    uint32_t count = 0;
    if (!readBytes(file, &striped, 1, "HEADER", error) || !readCount(file, count, "HEADER", error)) return nullptr;
    if (count > 0 && !readMeshBlock(file, mesh->triangles, count, "TRIANGLE", error)) return nullptr;
    for (const Triangle& t : mesh->triangles)
        mesh->highestIndex = std::max({mesh->highestIndex, uint32_t(t.a), uint32_t(t.b), uint32_t(t.c)});
    mesh->indexCount = static_cast<int>(mesh->triangles.size() * 3);

    if (!mesh->loadVertices(file, striped != 0, error)) return nullptr;
    if (isStatic && hasBufferObjects())
        mesh->indexBuffer =
            uploadArray(GL_ELEMENT_ARRAY_BUFFER, mesh->triangles.data(), mesh->triangles.size() * sizeof(Triangle));
    return mesh;
}

template <typename Vertex>
bool qMesh::readVertices(qFileBuffer& file, bool striped, const char* layoutName, std::vector<Vertex>& vertices,
                         qMeshFileError& error) {
    if (striped) {
        error.kind = qMeshFileError::Striped;
        error.text = formatText("%s\n%s STRIPED TRIANGLE LIST NOT SUPPORTED", file.name.c_str(), layoutName);
        return false;
    }
    uint32_t count = 0;
    if (!readCount(file, count, "VERTEX COUNT", error) || !readMeshBlock(file, vertices, count, "VERTEX", error))
        return false;
    if (indexCount > 0 && highestIndex >= count) {
        error.kind = qMeshFileError::Index;
        error.text = formatText("%s\nMESH INDEX %u OUT OF RANGE: %u VERTICES", file.name.c_str(),
                                static_cast<unsigned>(highestIndex), static_cast<unsigned>(count));
        return false;
    }
    return true;
}

// Normal and position.

qMeshNV::qMeshNV() = default;
qMeshNV::~qMeshNV() = default;

bool qMeshNV::loadVertices(qFileBuffer& file, bool striped, qMeshFileError& error) {
    return readVertices(file, striped, "NV", vertices, error);
}

void qMeshNV::render() {
    if (drawableIndexCount() == 0) return;
    ClientArrays arrays;
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(VertexNV), vertices[0].position.data());
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(GL_FLOAT, sizeof(VertexNV), vertices[0].normal.data());
    drawElements(triangles.data());
}

// Texture coordinates, colour, normal and position.

qMeshTCNV::qMeshTCNV() = default;
qMeshTCNV::~qMeshTCNV() = default;

bool qMeshTCNV::loadVertices(qFileBuffer& file, bool striped, qMeshFileError& error) {
    return readVertices(file, striped, "TCNV", vertices, error);
}

void qMeshTCNV::render() {
    if (vertices.empty()) return;
    const int count = drawableIndexCount();
    if (!triangles.empty() && count == 0) return;
    ClientArrays arrays;
    glInterleavedArrays(GL_T2F_C4F_N3F_V3F, 0, vertices.data());
    if (triangles.empty())
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size()));
    else
        glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, triangles.data());
}

// Texture coordinates, normal and position.

qMeshTNV::qMeshTNV() = default;
qMeshTNV::~qMeshTNV() = default;

bool qMeshTNV::loadVertices(qFileBuffer& file, bool striped, qMeshFileError& error) {
    if (!readVertices(file, striped, "TNV", vertices, error)) return false;
    if (isStatic && hasBufferObjects()) uploadVertices();
    return true;
}

void qMeshTNV::uploadVertices() {
    const size_t n = vertices.size();
    std::vector<float> texcoords(n * 2), normals(n * 3), positions(n * 3);
    for (size_t i = 0; i < n; ++i) {
        const VertexTNV& v = vertices[i];
        texcoords[i * 2] = v.s;
        texcoords[i * 2 + 1] = v.t;
        std::copy(v.normal.begin(), v.normal.end(), &normals[i * 3]);
        std::copy(v.position.begin(), v.position.end(), &positions[i * 3]);
    }
    texcoordBuffer = uploadArray(GL_ARRAY_BUFFER, texcoords.data(), texcoords.size() * sizeof(float), texcoordBuffer);
    normalBuffer = uploadArray(GL_ARRAY_BUFFER, normals.data(), normals.size() * sizeof(float), normalBuffer);
    positionBuffer = uploadArray(GL_ARRAY_BUFFER, positions.data(), positions.size() * sizeof(float), positionBuffer);
}

bool qMeshTNV::drawsFromBuffers() const {
    return isStatic && positionBuffer && normalBuffer && texcoordBuffer && indexBuffer && hasBufferObjects();
}

void qMeshTNV::render() {
    const int count = drawableIndexCount();
    if (count == 0) return;
    ClientArrays arrays;
    const bool buffers = drawsFromBuffers();
    const VertexTNV& first = vertices[0];
    if (buffers) glBindBuffer(GL_ARRAY_BUFFER, positionBuffer);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, buffers ? 0 : sizeof(VertexTNV), buffers ? nullptr : first.position.data());
    if (buffers) glBindBuffer(GL_ARRAY_BUFFER, normalBuffer);
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(GL_FLOAT, buffers ? 0 : sizeof(VertexTNV), buffers ? nullptr : first.normal.data());
    texcoordArray(GL_TEXTURE0, 2, buffers ? texcoordBuffer : 0, &first.s, buffers ? 0 : sizeof(VertexTNV));
    if (hasTangents) {
        // From the lists while they hold one entry per vertex, else from their buffers.
        const struct {
            GLenum unit;
            GLuint buffer;
            const std::vector<Vec3>& list;
        } sets[2] = {{GL_TEXTURE1, tangentBuffer, tangents}, {GL_TEXTURE2, binormalBuffer, binormals}};
        for (const auto& set : sets) {
            if (set.list.size() == vertices.size())
                texcoordArray(set.unit, 3, 0, set.list.data(), 0);
            else if (set.buffer)
                texcoordArray(set.unit, 3, set.buffer, nullptr, 0);
        }
    }
    if (buffers) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
        glDrawRangeElements(GL_TRIANGLES, 0, highestIndex, count, GL_UNSIGNED_SHORT, nullptr);
    } else {
        drawElements(triangles.data());
    }
}

void qMeshTNV::computeNormals() {
    for (VertexTNV& v : vertices) v.normal = {0, 0, 0};
    const size_t n = vertices.size();
    for (const Triangle& t : triangles) {
        if (t.a >= n || t.b >= n || t.c >= n) continue;
        const Vec3& pa = vertices[t.a].position;
        const Vec3 e1 = minus(vertices[t.b].position, pa), e2 = minus(vertices[t.c].position, pa);
        const Vec3 face = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        for (uint16_t i : {t.a, t.b, t.c})
            for (int k = 0; k < 3; ++k) vertices[i].normal[k] += face[k];
    }
    for (VertexTNV& v : vertices) normalise(v.normal);
}

bool qMeshTNV::buildTangents() {
    const size_t n = vertices.size();
    tangents.resize(n, Vec3{0, 0, 0});
    binormals.resize(n, Vec3{0, 0, 0});
    Vec3 tangent = {0, 0, 0}, binormal = {0, 0, 0};
    for (const Triangle& t : triangles) {
        if (t.a >= n || t.b >= n || t.c >= n) continue;
        const VertexTNV &a = vertices[t.a], &b = vertices[t.b], &c = vertices[t.c];
        computeTriangleTangent(a.position, b.position, c.position, a, b, c, tangent, binormal);
        for (uint16_t i : {t.a, t.b, t.c}) {
            tangents[i] = tangent;
            binormals[i] = binormal;
        }
    }
    if (drawsFromBuffers()) {
        // The lists go to their buffers (the same names again on a later call) and are emptied.
        tangentBuffer = uploadArray(GL_ARRAY_BUFFER, tangents.data(), tangents.size() * sizeof(Vec3), tangentBuffer);
        binormalBuffer =
            uploadArray(GL_ARRAY_BUFFER, binormals.data(), binormals.size() * sizeof(Vec3), binormalBuffer);
        tangents.clear();
        binormals.clear();
    }
    hasTangents = true;
    return true;
}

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

void computeTriangleTangent(const Vec3& p0, const Vec3& p1, const Vec3& p2, const VertexTNV& v0, const VertexTNV& v1,
                            const VertexTNV& v2, Vec3& tangent, Vec3& binormal) {
    const Vec3 e1 = minus(p1, p0), e2 = minus(p2, p0);
    const float ds1 = v1.s - v0.s, dt1 = v1.t - v0.t, ds2 = v2.s - v0.s, dt2 = v2.t - v0.t;
    const float d = dt1 * ds2 - ds1 * dt2;
    if (d == 0) return;
    const float r = 1 / d;
    for (int k = 0; k < 3; ++k) {
        tangent[k] = (dt1 * e2[k] - dt2 * e1[k]) * r;
        binormal[k] = (ds1 * e2[k] - ds2 * e1[k]) * r;
    }
    normalise(tangent);
    normalise(binormal);
}

// Generated shapes.

namespace {

void lathe(std::vector<VertexNV>& out, int rings, int segments, const qParameter& profile, const qParameter* lift) {
    out.clear();
    if (rings <= 0 || segments <= 0) return;
    const float step = 1.0f / static_cast<float>(rings);
    std::vector<float> t(static_cast<size_t>(rings) + 2), r(t.size());
    float at = 0;
    for (size_t k = 0; k < t.size(); ++k, at += step) {
        t[k] = at;
        r[k] = profile.evaluate(at);
    }
    // -step / dr; a flat stretch of the profile (dr = 0) gives 0, a radial normal.
    const auto slope = [](float rise, float dr) { return dr == 0 ? 0.0f : -rise / dr; };
    out.resize(static_cast<size_t>(rings) * static_cast<size_t>(segments) * 4);
    float e = slope(step, r[1] - r[0]);
    for (int i = 0; i < rings; ++i) {
        const float u = slope(2 * step, r[i + 2] - r[i]);
        const float h = std::sqrt(1 + e * e), w = std::sqrt(1 + u * u);
        const float raise = lift ? lift->evaluate(t[i + 2]) : 0.0f;
        const auto same = [raise](float v) { return Vec3{v + raise, v + raise, v + raise}; };
        float angle = 0;
        for (int j = 0; j < segments; ++j) {
            VertexNV* q = &out[(static_cast<size_t>(i) * segments + j) * 4];
            if (j == 0) {
                q[0] = {{1, 0, 0}, same(r[i])};
                q[1] = {{1, 0, 0}, same(r[i + 1])};
            } else {
                q[0] = q[-2];
                q[1] = q[-1];
            }
            angle += 1.0f / static_cast<float>(segments);
            const float c = std::cos(angle), s = std::sin(angle);
            q[2] = {{c / h, s / h, e / h}, same(c * r[i])};
            q[3] = {{c / (h * w), s / (h * w), u / w}, same(c * r[i + 1])};
        }
        e = u;
    }
}

}  // namespace

void buildLathe(std::vector<VertexNV>& out, int rings, int segments, const qParameter& profile) {
    lathe(out, rings, segments, profile, nullptr);
}

void buildLathe4(std::vector<VertexNV>& out, int rings, int segments, const qParameter& a, const qParameter& b,
                 const qParameter&, const qParameter&) {
    lathe(out, rings, segments, a, &b);
}

std::string formatTriangle(const Triangle& triangle) {
    return formatText("%u %u %u", unsigned(triangle.a), unsigned(triangle.b), unsigned(triangle.c));
}
