// Drawing meshes: client arrays from memory, or buffer objects for static
// meshes when GL has them.
#include "assets/qMesh.h"

#include <epoxy/gl.h>

#include <algorithm>

#include "assets/qMeshBuffers.h"
#include "platform/window/GLLoader.h"

// Buffer objects need OpenGL 1.5.
bool meshBuffers::available() { return glLoaderHasVersion(1, 5); }

unsigned meshBuffers::upload(unsigned target, const void* bytes, size_t size, unsigned buffer) {
    // A buffer of 0 gets a new name; for an existing name, glBufferData replaces its contents and
    // size.
    if (!buffer) glGenBuffers(1, &buffer);
    glBindBuffer(target, buffer);
    glBufferData(target, static_cast<GLsizeiptr>(size), bytes, GL_STATIC_DRAW);
    glBindBuffer(target, 0);
    return buffer;
}

namespace {

// A draw runs with exactly the client arrays it enables: every array is off
// and no buffer is bound when it starts, and the caller's client state comes
// back when it ends.
class ClientArrays {
public:
    ClientArrays() {
        // This push saves the client array state that the destructor pops.
        glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
        // Unbinding makes array pointers plain memory addresses; this runs only when buffer
        // objects exist.
        if (meshBuffers::available()) {
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        }
        for (GLenum array : {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY, GL_INDEX_ARRAY, GL_EDGE_FLAG_ARRAY,
                             GL_SECONDARY_COLOR_ARRAY, GL_FOG_COORD_ARRAY})
            glDisableClientState(array);
        GLint units = 1;
        glGetIntegerv(GL_MAX_TEXTURE_COORDS, &units);
        // The loop turns off every texture-coordinate unit and ends on unit 0.
        for (GLint unit = units - 1; unit >= 0; --unit) {
            glClientActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
    }
    ~ClientArrays() {
        // Both texture selectors are left on unit 0 before the client state is restored.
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
    // Binding the buffer (or 0) decides whether the pointer below is an offset in that buffer or a
    // memory address.
    if (meshBuffers::available()) glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(size, GL_FLOAT, stride, buffer ? nullptr : pointer);
}

}  // namespace

void qMesh::render() {
    // There is nothing to draw without data or without vertices.
    if (!data || vertexCount <= 0) return;
    ClientArrays arrays;
    // A stride of 0 means the records of the format lie back to back in data.
    glInterleavedArrays(format, 0, data);
    glDrawArrays(mode, 0, vertexCount);
}

void qMesh::drawElements(const void* indices) const {
    // glDrawRangeElements, from GL 1.2, tells GL that every index lies in 0..highestIndex.
    if (glLoaderHasVersion(1, 2))
        glDrawRangeElements(GL_TRIANGLES, 0, highestIndex, drawableIndexCount(), GL_UNSIGNED_SHORT, indices);
    else
        glDrawElements(GL_TRIANGLES, drawableIndexCount(), GL_UNSIGNED_SHORT, indices);
}

void qMeshNV::render() {
    // A count of 0 also guards the vertices[0] reads below on an empty list.
    if (drawableIndexCount() == 0) return;
    ClientArrays arrays;
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(VertexNV), vertices[0].position.data());
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(GL_FLOAT, sizeof(VertexNV), vertices[0].normal.data());
    drawElements(triangles.data());
}

void qMeshTCNV::render() {
    // Without triangles the vertices are drawn in order as triangles, so 9 vertices give 3
    // triangles; with triangles whose counts disagree, nothing is drawn.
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

void qMeshTNV::uploadVertices() {
    const size_t n = vertices.size();
    // The interleaved records are split into three tightly packed arrays, so each buffer is read
    // with stride 0.
    std::vector<float> texcoords(n * 2), normals(n * 3), positions(n * 3);
    for (size_t i = 0; i < n; ++i) {
        const VertexTNV& v = vertices[i];
        texcoords[i * 2] = v.s;
        texcoords[i * 2 + 1] = v.t;
        std::copy(v.normal.begin(), v.normal.end(), &normals[i * 3]);
        std::copy(v.position.begin(), v.position.end(), &positions[i * 3]);
    }
    texcoordBuffer =
        meshBuffers::upload(GL_ARRAY_BUFFER, texcoords.data(), texcoords.size() * sizeof(float), texcoordBuffer);
    normalBuffer = meshBuffers::upload(GL_ARRAY_BUFFER, normals.data(), normals.size() * sizeof(float), normalBuffer);
    positionBuffer =
        meshBuffers::upload(GL_ARRAY_BUFFER, positions.data(), positions.size() * sizeof(float), positionBuffer);
}

bool qMeshTNV::drawsFromBuffers() const {
    // Non-static meshes never get buffers, so they always draw from their lists.
    return isStatic && positionBuffer && normalBuffer && texcoordBuffer && indexBuffer && meshBuffers::available();
}

void qMeshTNV::render() {
    const int count = drawableIndexCount();
    if (count == 0) return;
    ClientArrays arrays;
    const bool buffers = drawsFromBuffers();
    // A non-zero count means highestIndex is below the vertex count, so the list has at least one
    // entry.
    const VertexTNV& first = vertices[0];
    if (buffers) glBindBuffer(GL_ARRAY_BUFFER, positionBuffer);
    glEnableClientState(GL_VERTEX_ARRAY);
    // With buffers, the pointer is offset 0 in the bound buffer and the stride is 0.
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
        // Tangents go on texture unit 1 and binormals on unit 2; when neither a full list nor a
        // buffer exists, that unit stays off.
        for (const auto& set : sets) {
            if (set.list.size() == vertices.size())
                texcoordArray(set.unit, 3, 0, set.list.data(), 0);
            else if (set.buffer)
                texcoordArray(set.unit, 3, set.buffer, nullptr, 0);
        }
    }
    if (buffers) {
        // With the index buffer bound, the null pointer means offset 0 in it.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
        glDrawRangeElements(GL_TRIANGLES, 0, highestIndex, count, GL_UNSIGNED_SHORT, nullptr);
    } else {
        // The client path draws with the triangle list in memory.
        drawElements(triangles.data());
    }
}
