/*
 * Builds the shared scenes' mesh files and JPEG maps and appends them to an archive entry list.
 * addSceneContent builds every mesh first, then passes each to addMesh. addMesh regroups the index
 * list into triangles and flattens each vertex into texture, normal, position order before writing
 * it as a file. The first mesh that fails to write stops the run, and the entries already appended
 * stay in the list. The maps are painted per texel by the helpers in the unnamed namespace, all
 * 256 square, then encoded at fixed qualities.
 */
#include "Scenes.h"

#include <cmath>

#include "Image.h"
#include "MeshWriter.h"
#include "SceneMeshes.h"

namespace {

const float kPi = 3.14159265358979f;

// Distance to the nearest edge of the unit square.
float edgeDistance(float u, float v) { return std::fmin(std::fmin(u, 1 - u), std::fmin(v, 1 - v)); }

// The cube's face: brushed grey panel with a bevelled rim and four rivets.
Image panel() {
    return paintSquare(256, [](float u, float v) {
        float grain = fbm2(u * 40, v * 3, 4, 31) * 0.12f;
        Rgb base = Rgb{0.72f, 0.73f, 0.76f} * (0.9f + grain);
        float e = edgeDistance(u, v);
        // Within 0.02 of the edge the grey drops to 0.55 of itself, and it rises smoothly to full
        // by 0.09, which makes the bevel.
        base = base * (0.55f + 0.45f * smoothstep(0.02f, 0.09f, e));
        for (float cx : {0.17f, 0.83f})
            for (float cy : {0.17f, 0.83f}) {
                float d = std::hypot(u - cx, v - cy);
                // Inside radius 0.035 a rivet replaces the panel, fading from 0.9 at its centre to
                // about 0.59 at its rim (0.9 × 0.65).
                if (d < 0.035f) base = Rgb{0.9f, 0.9f, 0.92f} * (1.0f - d * 10);
            }
        return base;
    });
}

// Where the cube glows: a thin line inside its rim and a small square in the middle.
Image panelGlow() {
    return paintSquare(256, [](float u, float v) {
        float e = edgeDistance(u, v);
        // The rising edge at 0.02–0.035 times the falling edge at 0.05–0.065 is 1 only between
        // 0.035 and 0.05 from the edge.
        float rim = smoothstep(0.02f, 0.035f, e) * (1 - smoothstep(0.05f, 0.065f, e));
        // The larger axis distance makes the core square rather than round.
        float centre = std::fmax(std::fabs(u - 0.5f), std::fabs(v - 0.5f));
        float core = 1 - smoothstep(0.07f, 0.09f, centre);
        float g = std::fmax(rim, core);
        return Rgb{g, g, g};
    });
}

// The knot's stripes, along the tube.
Image knotStripes() {
    return paintSquare(256, [](float u, float v) {
        // Four stripes across u, swayed by up to 0.8 radians as v goes round, so they wave.
        float band = 0.5f + 0.5f * std::sin(u * 2 * kPi * 4 + std::sin(v * 2 * kPi) * 0.8f);
        Rgb gold{0.95f, 0.72f, 0.32f}, dark{0.35f, 0.12f, 0.08f};
        Rgb c = mix(dark, gold, smoothstep(0.3f, 0.7f, band));
        return c * (0.85f + 0.3f * fbm2(u * 16, v * 16, 4, 41));
    });
}

// A sphere map of a sky over dark ground, for the knot's reflections.
Image chrome() {
    return paintSquare(256, [](float u, float v) {
        float x = u * 2 - 1, y = 1 - v * 2;
        float r = std::hypot(x, y);
        // Outside the unit disc of the sphere map the texel is black.
        if (r > 1) return Rgb{0, 0, 0};
        Rgb sky = mix(Rgb{0.9f, 0.95f, 1.0f}, Rgb{0.2f, 0.35f, 0.8f}, clamp01(y));
        Rgb ground = mix(Rgb{0.25f, 0.2f, 0.18f}, Rgb{0.05f, 0.04f, 0.04f}, clamp01(-y));
        Rgb c = y > 0 ? sky : ground;
        // A warm horizon line: the full colour at y = 0, but only about 0.14 of it at y = 0.1.
        return c + Rgb{1, 0.9f, 0.7f} * std::exp(-y * y * 200);
    });
}

// Skin of the head: warm, mottled.
Image skin() {
    return paintSquare(256, [](float u, float v) {
        float n = fbm2(u * 12, v * 12, 5, 51);
        Rgb c = mix(Rgb{0.78f, 0.55f, 0.45f}, Rgb{0.95f, 0.78f, 0.66f}, n);
        return c * (0.9f + 0.1f * hash2(static_cast<int>(u * 256), static_cast<int>(v * 256), 52));
    });
}

}  // namespace

bool addMesh(std::vector<ArchiveEntry>& entries, const std::string& name, const SceneMesh& mesh, std::string& error) {
    std::vector<MeshTriangle> triangles;
    // The `i + 2` test drops a trailing partial triple, so 7 indices give two triangles.
    for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3)
        triangles.push_back({mesh.indices[i], mesh.indices[i + 1], mesh.indices[i + 2]});
    std::vector<MeshVertexTNV> vertices;
    for (const MeshVertex& v : mesh.vertices)
        vertices.push_back({v.s, v.t, v.normal.x, v.normal.y, v.normal.z, v.position.x, v.position.y, v.position.z});
    std::string bytes;
    if (!writeMeshFile(triangles, vertices, true, bytes, error)) {
        error = name + ": " + error;
        return false;
    }
    entries.push_back({name, std::move(bytes), false});
    return true;
}

bool addSceneContent(std::vector<ArchiveEntry>& entries, std::string& error) {
    const std::string meshes = "data/scenes/meshes/";
    const std::pair<const char*, SceneMesh> made[] = {
        {"cube.mesh", cubeMesh(0.275f)},
        {"knot.mesh", torusKnotMesh(2, 3, 14, 2.6f, 256, 16)},
        {"skull.mesh", headSkull()},
        {"neck.mesh", headNeck()},
        {"jaw_closed.mesh", headJawAndBrows(false)},
        {"jaw_open.mesh", headJawAndBrows(true)},
        {"eyes_narrow.mesh", headEyes(false)},
        {"eyes_wide.mesh", headEyes(true)},
    };
    for (const auto& m : made)
        if (!addMesh(entries, meshes + m.first, m.second, error)) return false;

    const std::string maps = "data/scenes/maps/";
    entries.push_back({maps + "panel.jpg", panel().encodeJpeg(92), false});
    entries.push_back({maps + "panel_glow.jpg", panelGlow().encodeJpeg(92), false});
    entries.push_back({maps + "knot.jpg", knotStripes().encodeJpeg(90), false});
    entries.push_back({maps + "chrome.jpg", chrome().encodeJpeg(90), false});
    entries.push_back({maps + "skin.jpg", skin().encodeJpeg(90), false});
    return true;
}
