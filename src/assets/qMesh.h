#pragma once
// Meshes: the drawable geometry of scene objects and of procedural shapes.
// qMesh draws one interleaved array that code describes (the screen quad, the
// generated shapes); qMeshNV, qMeshTNV and qMeshTCNV hold the vertices of the
// three layouts of mesh files and draw them with 16-bit indices.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/qMath.h"
#include "core/qXmlNode.h"

struct qFileBuffer;
class qParameter;

// Vertex records: tightly packed little-endian floats, the same bytes as the
// vertex blocks of mesh files.
struct VertexNV {  // GL_N3F_V3F
    Vec3 normal;
    Vec3 position;
};
struct VertexTNV {  // GL_T2F_N3F_V3F
    float s, t;
    Vec3 normal;
    Vec3 position;
};
struct VertexTCNV {  // GL_T2F_C4F_N3F_V3F
    float s, t;
    Vec4 color;
    Vec3 normal;
    Vec3 position;
};
struct Triangle {
    uint16_t a, b, c;
};
static_assert(sizeof(VertexNV) == 24 && sizeof(VertexTNV) == 32 && sizeof(VertexTCNV) == 48, "vertex records");
static_assert(sizeof(Triangle) == 6, "three 16-bit indices");

// Layout codes of mesh files.
enum MeshLayout : uint8_t { MeshLayoutTNV = 1, MeshLayoutNV = 2, MeshLayoutTCNV = 3 };

// Why a mesh file was refused, and the message that says so.
struct qMeshFileError {
    enum Kind {
        None,
        Empty,    // no bytes: no mesh, no message
        Layout,   // not a layout code: a question whether to go on without the mesh
        Striped,  // the rest are fatal
        Truncated,
        BlockSize,  // a packed block that does not inflate to its size
        Stream,     // a corrupt or too long zlib stream
        Index,      // an index at or past the vertex count
    };
    Kind kind = None;
    std::string text;
};

class qMesh : public qXmlNode {
public:
    qMesh();
    ~qMesh() override;

    // Reads the attribute "make": "plane" makes the screen quad.
    void readParameters() override;

    virtual bool buildTangents();
    virtual void computeNormals();
    virtual void render();
    // Reads the vertex count and block of a mesh file at the read position.
    virtual bool loadVertices(qFileBuffer& file, bool striped, qMeshFileError& error);

    // The mesh of a <mesh> element of the scene being loaded: its "filename"
    // relative to qScene::path, its "static" switch (default true). Null for a
    // missing node, a comment, a non-element or an empty file, and after the
    // question on an unknown layout; a missing file or a bad one is fatal.
    static qMesh* create(TiXmlNode* node);
    // Reads a mesh file from its first byte and reports a refused file as create does.
    static qMesh* load(qFileBuffer& file, bool isStatic);
    // Reads a mesh file from its first byte without any message and without
    // ending the program; never reads outside the buffer. Null, with `error`
    // set, for a refused file.
    static std::unique_ptr<qMesh> read(qFileBuffer& file, bool isStatic, qMeshFileError& error);

    // The screen quad: x from -aspect to +aspect (the camera's aspect at the
    // first call of the process), y from -1 to 1, t = 1 at the top.
    void makePlane();
    void makeCube();
    void makeTestShape1();

    inline static int meshCounter = 0;
    int id;
    std::vector<Triangle> triangles;
    unsigned format = 0;
    int vertexCount = 0;
    unsigned mode = 0;
    int stride = 0;
    const void* data = nullptr;  // not owned
    std::vector<Vec3> tangents;
    std::vector<Vec3> binormals;
    bool hasTangents = false;
    bool isStatic = true;
    uint32_t highestIndex = 0;
    int indexCount = 0;
    unsigned indexBuffer = 0;
    unsigned tangentBuffer = 0;
    unsigned binormalBuffer = 0;

protected:
    // Number of vertices in the layout's list (0 for the procedural mesh).
    virtual size_t listedVertices() const { return 0; }
    // Indices that a draw can send: none when the list and the counts disagree.
    int drawableIndexCount() const;
    // The indexed triangle draw of NV and TNV, with the bound element data.
    void drawElements(const void* indices) const;
    // Reads the vertex count and block into `vertices`, then checks every index against them.
    template <typename Vertex>
    bool readVertices(qFileBuffer& file, bool striped, const char* layoutName, std::vector<Vertex>& vertices,
                      qMeshFileError& error);

private:
    std::vector<VertexNV> generated;  // the test shape's vertices
};

class qMeshNV : public qMesh {
public:
    qMeshNV();
    ~qMeshNV() override;
    void render() override;
    bool loadVertices(qFileBuffer& file, bool striped, qMeshFileError& error) override;
    std::vector<VertexNV> vertices;

protected:
    size_t listedVertices() const override { return vertices.size(); }
};

class qMeshTNV : public qMesh {
public:
    qMeshTNV();
    ~qMeshTNV() override;
    bool buildTangents() override;
    void computeNormals() override;
    void render() override;
    bool loadVertices(qFileBuffer& file, bool striped, qMeshFileError& error) override;

    // Copies the geometry, tangents and counts of the source, no GL buffer,
    // name or id. The copy draws from client arrays, so its vertices may change.
    void copyFrom(const qMeshTNV& source);
    // Static, with OpenGL 1.5 and its buffers made at load.
    bool drawsFromBuffers() const;

    std::vector<VertexTNV> vertices;
    unsigned texcoordBuffer = 0;
    unsigned normalBuffer = 0;
    unsigned positionBuffer = 0;

protected:
    size_t listedVertices() const override { return vertices.size(); }

private:
    void uploadVertices();
};

class qMeshTCNV : public qMesh {
public:
    qMeshTCNV();
    ~qMeshTCNV() override;
    void render() override;
    bool loadVertices(qFileBuffer& file, bool striped, qMeshFileError& error) override;
    std::vector<VertexTCNV> vertices;

protected:
    size_t listedVertices() const override { return vertices.size(); }
};

// Tangent and binormal of one triangle from its positions and texture
// coordinates, each of unit length (a zero one stays zero). Texture
// coordinates without area leave both outputs as they were.
void computeTriangleTangent(const Vec3& p0, const Vec3& p1, const Vec3& p2, const VertexTNV& v0, const VertexTNV& v1,
                            const VertexTNV& v2, Vec3& tangent, Vec3& binormal);

// Lathe shapes: 4 x rings x segments vertices drawn as quads.
void buildLathe(std::vector<VertexNV>& out, int rings, int segments, const qParameter& profile);
// buildLathe with a profile a, each ring's positions raised by b at t + 2/rings.
void buildLathe4(std::vector<VertexNV>& out, int rings, int segments, const qParameter& a, const qParameter& b,
                 const qParameter& c, const qParameter& d);

// "a b c".
std::string formatTriangle(const Triangle& triangle);
