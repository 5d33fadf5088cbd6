#include "ShowScenes.h"

#include <cmath>
#include <cstdio>

#include "Image.h"
#include "Lettering.h"
#include "SceneMeshes.h"
#include "Scenes.h"

namespace {

const float kPi = 3.14159265358979f;

float fract(float x) { return x - std::floor(x); }

// Closeness to the nearest line of a family spaced 1 apart: 1 on it, 0 from
// `width` away.
float onLine(float x, float width) {
    float d = std::fabs(fract(x + 0.5f) - 0.5f);
    return 1 - smoothstep(0, width, d);
}

// Part one's henger

// Open tube about the Z axis: radius, height, texture shift and repeat around.
SceneMesh tube(float radius, float height, float sShift, float sRepeat) {
    SceneMesh m = gridMesh(64, 16,
                           [=](float u, float v) {
                               float a = u * 2 * kPi;
                               return Vec3f{radius * std::cos(a), radius * std::sin(a), (v - 0.5f) * height};
                           },
                           sRepeat, 1);
    for (MeshVertex& v : m.vertices) v.s += sShift;
    return m;
}

// The henger: two walls, so that the inner one shows through the outer one.
SceneMesh hengerMesh() {
    SceneMesh m = tube(6, 36, 0, 2);
    appendMesh(m, tube(4.4f, 33, 0.37f, 1));
    return m;
}

// Its skin, for drawing added onto the frame: black is clear. Columns of lit
// data cells between thin rules, ring lines and bright rims.
Image hengerMap() {
    return paintSquare(512, [](float u, float v) {
        Rgb c{0.01f, 0.012f, 0.025f};
        const float columns = 24, rows = 48;
        int cx = static_cast<int>(u * columns), cy = static_cast<int>(v * rows);
        float fx = u * columns - static_cast<float>(cx), fy = v * rows - static_cast<float>(cy);
        // Cells light in runs down a column, as if data streamed through it.
        int run = cy / 3;
        if (hash2(cx, run, 71) < 0.45f && fx > 0.14f && fx < 0.86f && fy > 0.18f && fy < 0.82f) {
            float b = 0.35f + 0.65f * hash2(cx, cy, 72);
            Rgb cell = hash2(cx, run, 73) < 0.15f ? Rgb{1.0f, 0.5f, 0.12f} : Rgb{0.15f, 0.75f, 1.0f};
            c = c + cell * (b * 0.85f);
        }
        c = c + Rgb{0.1f, 0.45f, 0.7f} * (onLine(u * columns, 0.04f) * 0.6f);
        c = c + Rgb{0.3f, 0.7f, 1.0f} * (onLine(v * 6, 0.012f) * 0.8f);
        float rim = 1 - smoothstep(0.02f, 0.05f, std::fmin(v, 1 - v));
        c = c + Rgb{0.8f, 0.95f, 1.0f} * rim;
        return c;
    });
}

// Part six's scene

// A ring about the Y axis at `centre`: major radius R, tube r, normals out.
SceneMesh ringMesh(Vec3f centre, float R, float r) {
    return gridMesh(32, 8,
                    [=](float u, float v) {
                        float a = -u * 2 * kPi, b = v * 2 * kPi;
                        float ring = R + r * std::cos(b);
                        return Vec3f{centre.x + ring * std::cos(a), centre.y + r * std::sin(b),
                                     centre.z + ring * std::sin(a)};
                    },
                    6, 1);
}

// Rotation of p about the unit axis by angle (radians).
Vec3f rotate(Vec3f p, Vec3f axis, float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    float d = axis.x * p.x + axis.y * p.y + axis.z * p.z;
    Vec3f x{axis.y * p.z - axis.z * p.y, axis.z * p.x - axis.x * p.z, axis.x * p.y - axis.y * p.x};
    return {p.x * c + x.x * s + axis.x * d * (1 - c), p.y * c + x.y * s + axis.y * d * (1 - c),
            p.z * c + x.z * s + axis.z * d * (1 - c)};
}

// A flat-shaded crystal: a double pyramid `length` long and `width` across,
// turned about `axis` and placed at `centre`. Each face maps the whole
// texture triangle (0, 0), (1, 0), (0.5, 1), its tip at t = 1.
SceneMesh crystalMesh(Vec3f centre, float length, float width, Vec3f axis, float angle) {
    const Vec3f tips[2] = {{0, 0, length * 0.5f}, {0, 0, -length * 0.5f}};
    const Vec3f ring[4] = {{width, 0, 0}, {0, width, 0}, {-width, 0, 0}, {0, -width, 0}};
    SceneMesh m;
    for (const Vec3f& tip : tips)
        for (int k = 0; k < 4; ++k) {
            Vec3f a = ring[k], b = ring[(k + 1) % 4];
            Vec3f e1{b.x - a.x, b.y - a.y, b.z - a.z}, e2{tip.x - a.x, tip.y - a.y, tip.z - a.z};
            Vec3f n{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
            float l = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
            // Outwards: away from the crystal's centre.
            float side = n.x * (a.x + tip.x) + n.y * (a.y + tip.y) + n.z * (a.z + tip.z) < 0 ? -1.0f : 1.0f;
            n = {n.x / l * side, n.y / l * side, n.z / l * side};
            const uint16_t base = static_cast<uint16_t>(m.vertices.size());
            const Vec3f corners[3] = {a, b, tip};
            const float st[3][2] = {{0, 0}, {1, 0}, {0.5f, 1}};
            for (int i = 0; i < 3; ++i) {
                Vec3f p = rotate(corners[i], axis, angle);
                m.vertices.push_back(
                    {st[i][0], st[i][1], rotate(n, axis, angle), {p.x + centre.x, p.y + centre.y, p.z + centre.z}});
            }
            if (side > 0)
                m.indices.insert(m.indices.end(), {base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2)});
            else
                m.indices.insert(m.indices.end(), {base, static_cast<uint16_t>(base + 2), static_cast<uint16_t>(base + 1)});
        }
    return m;
}

// Neon ring skin: dashes along the ring (u) with a bright line on the
// tube's outer side (v = 0) and fainter ones at its top and bottom.
Image ringMap(Rgb hue) {
    return paintSquare(256, [=](float u, float v) {
        float dash = smoothstep(0.05f, 0.15f, fract(u * 8)) * (1 - smoothstep(0.65f, 0.75f, fract(u * 8)));
        float outer = std::pow(std::fmax(0.0f, std::cos(v * 2 * kPi)), 8.0f);
        float edges = onLine(v * 2 + 0.5f, 0.05f) * 0.5f;
        Rgb c = hue * (0.22f + 0.8f * dash * outer + edges * (0.5f + 0.5f * dash));
        return c + Rgb{1, 1, 1} * (0.6f * dash * std::pow(outer, 4.0f));
    });
}

// Crystal face: dim ice, bright along the edges of the face's triangle.
Image crystalMap() {
    return paintSquare(256, [](float u, float v) {
        float s = u, t = 1 - v;  // the picture is turned upright on upload
        float d = std::fmin(t, std::fmin(2 * s - t, 2 * (1 - s) - t) / 2.236f);
        if (d < 0) return Rgb{0, 0, 0};
        float edge = 1 - smoothstep(0.0f, 0.06f, d);
        Rgb ice = mix(Rgb{0.1f, 0.2f, 0.4f}, Rgb{0.45f, 0.75f, 1.0f}, t);
        return ice * 0.8f + Rgb{0.8f, 0.95f, 1.0f} * edge;
    });
}

const int kRings = 36;
const int kCrystals = 72;
const float kFirstY = -1150;
const float kRingSpacing = 48;

Vec3f ringCentre(int k) {
    float a = static_cast<float>(k) * 0.45f;
    return {9 * std::sin(a), kFirstY + kRingSpacing * static_cast<float>(k), 7 * std::cos(a)};
}

float ringRadius(int k) { return 56 + 9 * std::sin(static_cast<float>(k) * 0.8f); }

struct Crystal {
    Vec3f centre;
    float length, width;
    Vec3f axis;
    float angle;
};

Crystal crystal(int k) {
    auto h = [k](int salt) { return hash2(k, salt, 91); };
    float around = h(1) * 2 * kPi;
    // Inside the rings and well outside them, never on them.
    float radius = h(2) < 0.5f ? 14 + 26 * h(3) : 78 + 60 * h(3);
    Vec3f axis{h(4) - 0.5f, h(5) - 0.5f, h(6) - 0.5f};
    float l = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    axis = l > 0 ? Vec3f{axis.x / l, axis.y / l, axis.z / l} : Vec3f{0, 0, 1};
    return {{radius * std::cos(around), kFirstY + 24 * static_cast<float>(k) + 20 * h(7), radius * std::sin(around)},
            10 + 16 * h(8),
            2 + 2.5f * h(9),
            axis,
            h(10) * 2 * kPi};
}

std::string number(int k) {
    char text[12];
    std::snprintf(text, sizeof text, "%02d", k);
    return text;
}

std::string value(const char* tag, const std::string& v) { return "<" + std::string(tag) + " value=\"" + v + "\"/>"; }

std::string light(const char* name, const char* type, const char* position, const char* axis, const char* colour) {
    return std::string("  <lightobject name=\"") + name + "\">\n    " + value("light_type", type) + "\n    <tm>" +
           value("inherit_position", "0,0,0") + value("inherit_rotation", "0,0,0") + value("inherit_scale", "0,0,0") +
           value("row0", "1,0,0") + value("row1", "0,1,0") + value("row2", "0,0,1") + value("row3", position) +
           value("position", position) + value("rotation_axis", axis) + value("rotation_angle", "0") +
           value("scale", "1,1,1") + "</tm>\n    <lightsettings>" + value("color", colour) +
           "</lightsettings>\n  </lightobject>\n";
}

std::string map(const char* channel, const std::string& bitmap) {
    return std::string("    <map_") + channel + " name=\"" + channel + "\">" + value("bitmap", bitmap) +
           value("uoffset", "0") + value("voffset", "0") + value("utiling", "1") + value("vtiling", "1") +
           value("angle", "0") + "</map_" + channel + ">\n";
}

// A lit material whose map also glows, so that it reads on black.
std::string material(int id, const char* name, const std::string& bitmap, const char* ambient) {
    return "  <material name=\"" + std::string(name) + "\" id=\"" + std::to_string(id) + "\" class=\"Standard\">\n    " +
           value("ambient", ambient) + value("diffuse", "1,1,1") + value("specular", "1,1,1") +
           value("shine", "0.4") + value("shinestrength", "0.7") + value("shading", "Blinn") +
           value("twosided", "true") + "\n" + map("diffuse", bitmap) + map("glow", bitmap) + "  </material>\n";
}

}  // namespace

std::string partSixSceneXml() {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!-- Part six's scene, made by the archive builder: a twisting tunnel of neon rings\n"
        "     about the Y axis with crystals inside and around it, from y = -1150 to about 600.\n"
        "     The part slides it along Y at 100 units a second past its camera. -->\n"
        "<scene>\n  <scene>" +
        value("firstframe", "0") + value("lastframe", "100") + value("framespeed", "30") +
        value("ticksperframe", "160") + value("background_static", "0,0,0") + value("ambient_static", "0.1,0.1,0.1") +
        "</scene>\n";
    xml += light("key", "Directional", "60,-200,160", "0.3,-0.5,0.8", "0.9,0.85,1");
    xml += light("fill", "Omni", "-80,0,-40", "0,0,1", "0.4,0.3,0.6");
    xml += material(0, "cyan ring", "maps\\ring_cyan.jpg", "0.3,0.3,0.3");
    xml += material(1, "magenta ring", "maps\\ring_magenta.jpg", "0.3,0.3,0.3");
    xml += material(2, "crystal", "maps\\crystal.jpg", "0.4,0.4,0.4");
    for (int k = 0; k < kRings; ++k)
        xml += "  <geomobject name=\"ring " + number(k) + "\" material_ref=\"" + std::to_string(k % 2) +
               "\"><mesh filename=\"part6\\ring_" + number(k) + ".mesh\" static=\"true\"/></geomobject>\n";
    for (int k = 0; k < kCrystals; ++k)
        xml += "  <geomobject name=\"crystal " + number(k) +
               "\" material_ref=\"2\"><mesh filename=\"part6\\crystal_" + number(k) +
               ".mesh\" static=\"true\"/></geomobject>\n";
    return xml + "</scene>\n";
}

namespace {

// Part five's scenes

// The twisted jack: bright bands along its arms over dark steel, with fine
// rings across them, so that the wringing shows.
Image bands() {
    return paintSquare(256, [](float u, float v) {
        float along = 0.5f + 0.5f * std::cos(u * 2 * kPi * 2);
        float line = smoothstep(0.82f, 0.97f, along);
        float ring = smoothstep(0.9f, 1.0f, 0.5f + 0.5f * std::cos(v * 2 * kPi * 6));
        Rgb steel = Rgb{0.16f, 0.2f, 0.3f} * (0.8f + 0.4f * fbm2(u * 24, v * 6, 4, 61));
        Rgb glow{0.55f, 0.9f, 1.0f};
        return mix(mix(steel, glow, line), Rgb{0.9f, 0.6f, 1.0f}, ring * 0.6f);
    });
}

// The text scenes' surface: brushed metal, lighter towards the top.
Image lettering() {
    return paintSquare(256, [](float u, float v) {
        float grain = fbm2(u * 3, v * 60, 4, 71);
        return Rgb{1, 1, 1} * (0.7f + 0.2f * grain + 0.1f * (1 - v));
    });
}

}  // namespace

bool addShowSceneContent(std::vector<ArchiveEntry>& entries, const std::string& letteringFont, std::string& error) {
    if (!addMesh(entries, "data/scenes/meshes/henger.mesh", hengerMesh(), error)) return false;
    entries.push_back({"data/scenes/maps/henger.jpg", hengerMap().encodeJpeg(92), false});

    if (!addMesh(entries, "data/scenes/meshes/jack.mesh", jackMesh(130, 22, 24, 40), error)) return false;
    for (const char* word : {"code", "music", "2d", "3d"}) {
        SceneMesh text = letteringMesh(letteringFont, word, LetteringStyle{}, error);
        if (text.vertices.empty() ||
            !addMesh(entries, std::string("data/scenes/meshes/text_") + word + ".mesh", text, error))
            return false;
    }
    entries.push_back({"data/scenes/maps/bands.jpg", bands().encodeJpeg(90), false});
    entries.push_back({"data/scenes/maps/lettering.jpg", lettering().encodeJpeg(90), false});

    entries.push_back({"data/scenes/part6.xml", partSixSceneXml(), false});
    for (int k = 0; k < kRings; ++k)
        if (!addMesh(entries, "data/scenes/part6/ring_" + number(k) + ".mesh", ringMesh(ringCentre(k), ringRadius(k), 2.2f),
                     error))
            return false;
    for (int k = 0; k < kCrystals; ++k) {
        const Crystal c = crystal(k);
        if (!addMesh(entries, "data/scenes/part6/crystal_" + number(k) + ".mesh",
                     crystalMesh(c.centre, c.length, c.width, c.axis, c.angle), error))
            return false;
    }
    entries.push_back({"data/scenes/maps/ring_cyan.jpg", ringMap({0.2f, 0.85f, 1.0f}).encodeJpeg(92), false});
    entries.push_back({"data/scenes/maps/ring_magenta.jpg", ringMap({1.0f, 0.25f, 0.8f}).encodeJpeg(92), false});
    entries.push_back({"data/scenes/maps/crystal.jpg", crystalMap().encodeJpeg(92), false});
    return true;
}
