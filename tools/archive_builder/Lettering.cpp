/*
 * Builds a solid mesh of a word: each letter's outline is read from a TrueType font, its curves
 * cut into straight segments, and all contours are laid side by side along x and centred. GLU's
 * tessellator fills the contours with triangles under the non-zero rule, and those triangles
 * become the front face at y = -depth/2 and the back face at +depth/2. Each contour edge then
 * becomes a wall quad whose outward side is found by testing a point just beside the edge against
 * the same non-zero rule, with normals averaged across shallow corners.
 */
#include "Lettering.h"

#include <GL/glu.h>
#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <fstream>
#include <iterator>
#include <limits>
#include <vector>

namespace {

// The font's y axis becomes z, since the letters stand in the x-z plane.
struct Point {
    double x, z;
};
using Contour = std::vector<Point>;

// Point at t on a quadratic curve from a to b with control point c.
Point bezier(const Point& a, const Point& c, const Point& b, double t) {
    const double u = 1 - t;
    return {u * u * a.x + 2 * u * t * c.x + t * t * b.x, u * u * a.z + 2 * u * t * c.z + t * t * b.z};
}

// Point at t on a cubic curve from a to b with control points c0 and c1.
Point bezier(const Point& a, const Point& c0, const Point& c1, const Point& b, double t) {
    const double u = 1 - t;
    return {u * u * u * a.x + 3 * u * u * t * c0.x + 3 * u * t * t * c1.x + t * t * t * b.x,
            u * u * u * a.z + 3 * u * u * t * c0.z + 3 * u * t * t * c1.z + t * t * t * b.z};
}

// Points within 1e-9 on both axes count as one.
bool same(const Point& a, const Point& b) { return std::fabs(a.x - b.x) < 1e-9 && std::fabs(a.z - b.z) < 1e-9; }

// The outlines of one letter, curves flattened, scaled and moved along x.
void addGlyph(const stbtt_fontinfo& font, int codepoint, double scale, double dx, int steps,
              std::vector<Contour>& out) {
    stbtt_vertex* v = nullptr;
    // A move starts a new contour and lines or curves extend the latest one; a curve adds steps
    // points from t = 1/steps to 1, starting from the previous end point, so with 6 steps a
    // quadratic becomes six segments.
    const int n = stbtt_GetCodepointShape(&font, codepoint, &v);
    const size_t first = out.size();
    Point at{0, 0};
    auto place = [&](double x, double y) { return Point{x * scale + dx, y * scale}; };
    for (int i = 0; i < n; ++i) {
        const stbtt_vertex& e = v[i];
        const Point to = place(e.x, e.y);
        if (e.type == STBTT_vmove) {
            out.emplace_back();
            out.back().push_back(to);
        } else if (out.size() > first) {
            Contour& c = out.back();
            if (e.type == STBTT_vline) {
                c.push_back(to);
            } else if (e.type == STBTT_vcurve) {
                const Point control = place(e.cx, e.cy);
                for (int s = 1; s <= steps; ++s) c.push_back(bezier(at, control, to, static_cast<double>(s) / steps));
            } else if (e.type == STBTT_vcubic) {
                const Point c0 = place(e.cx, e.cy), c1 = place(e.cx1, e.cy1);
                for (int s = 1; s <= steps; ++s) c.push_back(bezier(at, c0, c1, to, static_cast<double>(s) / steps));
            }
        }
        // at keeps the end of the last segment in placed coordinates, which is the start of the
        // next curve.
        at = to;
    }
    stbtt_FreeShape(&font, v);
    // Closed loops without repeated points.
    for (size_t k = first; k < out.size(); ++k) {
        Contour& c = out[k];
        Contour clean;
        for (const Point& p : c)
            if (clean.empty() || !same(clean.back(), p)) clean.push_back(p);
        while (clean.size() > 1 && same(clean.front(), clean.back())) clean.pop_back();
        c = std::move(clean);
    }
    // Fewer than three distinct points enclose no area.
    out.erase(std::remove_if(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
                             [](const Contour& c) { return c.size() < 3; }),
              out.end());
}

// Non-zero winding of all contours around p: inside the filled letters.
bool inside(const std::vector<Contour>& contours, const Point& p) {
    // An edge crossing p's height upward with p on its left adds one, and one crossing downward
    // with p on its right subtracts one; the <= and > tests count a vertex lying exactly at p's
    // height on only one of its two edges.
    int winding = 0;
    for (const Contour& c : contours)
        for (size_t i = 0; i < c.size(); ++i) {
            const Point& a = c[i];
            const Point& b = c[(i + 1) % c.size()];
            const double side = (b.x - a.x) * (p.z - a.z) - (p.x - a.x) * (b.z - a.z);
            if (a.z <= p.z) {
                if (b.z > p.z && side > 0) ++winding;
            } else if (b.z <= p.z && side < 0) {
                --winding;
            }
        }
    return winding != 0;
}

// Filling the outlines with GLU's tessellator: triangles over the points.
struct Fill {
    // xyz is what GLU reads; index is the node's position in nodes and the vertex number the
    // triangles use.
    struct Node {
        GLdouble xyz[3];
        int index;
    };
    std::deque<Node> nodes;  // stable addresses for the tessellator
    std::vector<int> triangles;
    bool failed = false;

    Node* add(double x, double z) {
        // The index equals the node's position, so it matches the order in which letteringMesh
        // later emits face vertices from nodes.
        nodes.push_back({{x, z, 0}, static_cast<int>(nodes.size())});
        return &nodes.back();
    }

    // GLU passes the node handed to gluTessVertex as data and the polygon data given to
    // gluTessBeginPolygon as self.
    static void GLAPIENTRY vertex(void* data, void* self) {
        static_cast<Fill*>(self)->triangles.push_back(static_cast<Node*>(data)->index);
    }
    // Where edges cross, a new node is appended after the original points, and its pointer is
    // handed back to GLU.
    static void GLAPIENTRY combine(GLdouble coords[3], void*[4], GLfloat[4], void** out, void* self) {
        *out = static_cast<Fill*>(self)->add(coords[0], coords[1]);
    }
    static void GLAPIENTRY edgeFlag(GLboolean, void*) {}  // asks for plain triangles
    // Any tessellation error only sets the flag; fill reports it once the polygon is done.
    static void GLAPIENTRY error(GLenum, void* self) { static_cast<Fill*>(self)->failed = true; }
};

// All contour points are added as nodes first, in contour order, so node k is the k-th point
// overall and next walks that same sequence while passing them to GLU.
bool fill(const std::vector<Contour>& contours, Fill& f) {
    GLUtesselator* tess = gluNewTess();
    if (!tess) return false;
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(&Fill::vertex));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(&Fill::combine));
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<_GLUfuncptr>(&Fill::edgeFlag));
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<_GLUfuncptr>(&Fill::error));
    // Non-zero winding fills the union when the outlines of neighbouring letters overlap.
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
    // The tessellator sees each point as (x, z, 0), so the normal is the third axis; giving it
    // spares GLU from estimating the plane.
    gluTessNormal(tess, 0, 0, 1);
    for (const Contour& c : contours)
        for (const Point& p : c) f.add(p.x, p.z);
    gluTessBeginPolygon(tess, &f);
    size_t next = 0;
    for (const Contour& c : contours) {
        gluTessBeginContour(tess);
        for (size_t i = 0; i < c.size(); ++i, ++next) gluTessVertex(tess, f.nodes[next].xyz, &f.nodes[next]);
        gluTessEndContour(tess);
    }
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);
    // Success needs no error, a whole number of triangles and at least one triangle.
    return !f.failed && f.triangles.size() % 3 == 0 && !f.triangles.empty();
}

Vec3f unit(double x, double z) {
    const double l = std::hypot(x, z);
    // A zero-length vector gives a zero normal.
    return l > 0 ? Vec3f{static_cast<float>(x / l), 0, static_cast<float>(z / l)} : Vec3f{0, 0, 0};
}

}  // namespace

SceneMesh letteringMesh(const std::string& ttfPath, const std::string& word, const LetteringStyle& style,
                        std::string& error) {
    std::ifstream in(ttfPath, std::ios::binary);
    std::vector<unsigned char> ttf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    stbtt_fontinfo font;
    const int offset = ttf.empty() ? -1 : stbtt_GetFontOffsetForIndex(ttf.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&font, ttf.data(), offset)) {
        error = "cannot read the font " + ttfPath;
        return {};
    }
    int x0 = 0, y0 = 0, x1 = 0, capTop = 0;
    // The top of the capital H's box sets the scale, so a capital comes out capHeight tall: capTop
    // 1400 and capHeight 60 give a scale of about 0.043.
    if (!stbtt_GetCodepointBox(&font, 'H', &x0, &y0, &x1, &capTop) || capTop <= 0) {
        error = ttfPath + " has no capital H to measure its letters by";
        return {};
    }
    const double scale = style.capHeight / capTop;

    std::vector<Contour> contours;
    double pen = 0;
    for (size_t i = 0; i < word.size(); ++i) {
        // Bytes are read as unsigned, so values above 127 become code points 128..255.
        const int cp = static_cast<unsigned char>(word[i]);
        // A single letter the font lacks fails the whole word.
        if (stbtt_FindGlyphIndex(&font, cp) == 0) {
            error = ttfPath + " has no letter '" + word.substr(i, 1) + "'";
            return {};
        }
        addGlyph(font, cp, scale, pen, style.curveSteps, contours);
        int advance = 0, bearing = 0;
        stbtt_GetCodepointHMetrics(&font, cp, &advance, &bearing);
        // The kerning pair with the next letter is added to this letter's advance; both are in
        // font units, so the pen moves by their sum times scale.
        const int kern =
            i + 1 < word.size() ? stbtt_GetCodepointKernAdvance(&font, cp, static_cast<unsigned char>(word[i + 1])) : 0;
        pen += (advance + kern) * scale;
    }
    // A word made only of letters without outlines, such as spaces, reaches this point with no
    // contours.
    if (contours.empty()) {
        error = "the word \"" + word + "\" has no outlines in " + ttfPath;
        return {};
    }

    // Centred on the origin.
    double minX = std::numeric_limits<double>::max(), maxX = -minX, minZ = minX, maxZ = -minX;
    for (const Contour& c : contours)
        for (const Point& p : c) {
            minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
            minZ = std::min(minZ, p.z), maxZ = std::max(maxZ, p.z);
        }
    const double cx = (minX + maxX) / 2, cz = (minZ + maxZ) / 2;
    for (Contour& c : contours)
        for (Point& p : c) p.x -= cx, p.z -= cz;
    // minX and minZ are shifted with the points because the face texture coordinates below count
    // from them.
    minX -= cx, minZ -= cz;

    Fill faces;
    if (!fill(contours, faces)) {
        error = "the outlines of \"" + word + "\" cannot be filled";
        return {};
    }

    // Each face node is used twice (front and back) and each contour edge adds four wall vertices;
    // indices are 16-bit, so the total must fit in 65535.
    size_t needed = faces.nodes.size() * 2;
    for (const Contour& c : contours) needed += c.size() * 4;
    if (needed > 65535) {
        error = "the lettering of \"" + word + "\" needs more than 65535 vertices";
        return {};
    }

    SceneMesh m;
    const float h = style.capHeight, half = style.depth / 2;
    // Returns the new vertex's index; the count check above keeps it within 16 bits.
    auto vertex = [&](double x, double z, float y, Vec3f normal, float s, float t) {
        m.vertices.push_back({s, t, normal, {static_cast<float>(x), y, static_cast<float>(z)}});
        return static_cast<uint16_t>(m.vertices.size() - 1);
    };
    // Front and back faces.
    for (float side : {-1.0f, 1.0f}) {
        // Both copies reuse one triangle list, so base offsets its indices into the copy being
        // added; face s and t measure from the box's left and bottom edges in cap heights.
        const uint16_t base = static_cast<uint16_t>(m.vertices.size());
        for (const Fill::Node& n : faces.nodes)
            vertex(n.xyz[0], n.xyz[1], side * half, {0, side, 0}, static_cast<float>((n.xyz[0] - minX) / h),
                   static_cast<float>((n.xyz[1] - minZ) / h));
        for (size_t i = 0; i + 2 < faces.triangles.size(); i += 3)
            addTriangle(m, static_cast<uint16_t>(base + faces.triangles[i]),
                        static_cast<uint16_t>(base + faces.triangles[i + 1]),
                        static_cast<uint16_t>(base + faces.triangles[i + 2]));
    }
    // Walls: each edge a quad, shaded smoothly across corners flatter than 35 degrees.
    const double smooth = std::cos(35 * 3.14159265358979 / 180);
    // A probe one thousandth of a cap height beside the edge stays clear of neighbouring outlines.
    const double probe = 1e-3 * h;
    for (const Contour& c : contours) {
        const size_t n = c.size();
        std::vector<Vec3f> normals(n);
        for (size_t i = 0; i < n; ++i) {
            const Point& a = c[i];
            const Point& b = c[(i + 1) % n];
            // The edge direction turned a quarter; flipped below when it points into the letter,
            // so holes and outer loops both get outward normals whichever way they run.
            Vec3f out = unit(-(b.z - a.z), b.x - a.x);
            const Point mid{(a.x + b.x) / 2 + out.x * probe, (a.z + b.z) / 2 + out.z * probe};
            if (inside(contours, mid)) out = {-out.x, 0, -out.z};
            normals[i] = out;
        }
        // For a corner sharper than 35 degrees the edge keeps its own normal; otherwise both edges
        // share the normalised average, so two edges meeting at 20 degrees shade as one rounded
        // surface.
        auto corner = [&](size_t edge, size_t other) {
            const Vec3f& e = normals[edge];
            const Vec3f& o = normals[other];
            if (e.x * o.x + e.z * o.z < smooth) return e;
            return unit(e.x + o.x, e.z + o.z);
        };
        // Running length around the contour, so the wall texture continues from one edge to the
        // next.
        double along = 0;
        for (size_t i = 0; i < n; ++i) {
            const Point& a = c[i];
            const Point& b = c[(i + 1) % n];
            const double length = std::hypot(b.x - a.x, b.z - a.z);
            if (length <= 0) continue;
            const Vec3f na = corner(i, (i + n - 1) % n), nb = corner(i, (i + 1) % n);
            const float s0 = static_cast<float>(along / h), s1 = static_cast<float>((along + length) / h);
            // t spans the depth in cap heights, as s spans the length.
            const float t1 = style.depth / h;
            // p and q lie on the front face plane (y = -half) and r and s on the back; the two
            // triangles split the quad along p-r.
            const uint16_t p = vertex(a.x, a.z, -half, na, s0, 0);
            const uint16_t q = vertex(b.x, b.z, -half, nb, s1, 0);
            const uint16_t r = vertex(b.x, b.z, half, nb, s1, t1);
            const uint16_t s = vertex(a.x, a.z, half, na, s0, t1);
            addTriangle(m, p, q, r);
            addTriangle(m, p, r, s);
            along += length;
        }
    }
    return m;
}
