// Geometry objects and whole scenes with meshes, drawn on Mesa.
#include <gtest/gtest.h>
#include <epoxy/gl.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "SceneGL.h"
#include "SceneXml.h"
#include "assets/qGeomObject.h"
#include "assets/qMaterial.h"
#include "assets/qMesh.h"
#include "assets/qScene.h"
#include "core/globals.h"
#include "support/GLDraw.h"
#include "support/MeshBytes.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"

namespace {

using namespace scenexml;
using scenegl::rgb;
using testsupport::near;

// A quad in the plane z, facing +z, over [x0, x1] x [y0, y1].
std::string quadFile(float x0, float x1, float y0, float y1, float z = 0) {
    std::vector<VertexTNV> v = {{0, 0, {0, 0, 1}, {x0, y0, z}},
                                {1, 0, {0, 0, 1}, {x1, y0, z}},
                                {1, 1, {0, 0, 1}, {x1, y1, z}},
                                {0, 1, {0, 0, 1}, {x0, y1, z}}};
    return testsupport::meshFile<VertexTNV>(1, {{0, 1, 2}, {0, 2, 3}}, v, true);
}

// A cube of half size h about the origin, four vertices a face.
std::string cubeFile(float h) {
    std::vector<VertexTNV> v;
    std::vector<Triangle> t;
    const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vec3& n : normals) {
        // u x w = n
        Vec3 u = n[2] != 0 ? Vec3{n[2], 0, 0} : (n[0] != 0 ? Vec3{0, n[0], 0} : Vec3{0, 0, n[1]});
        Vec3 w = {n[1] * u[2] - n[2] * u[1], n[2] * u[0] - n[0] * u[2], n[0] * u[1] - n[1] * u[0]};
        const uint16_t base = static_cast<uint16_t>(v.size());
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& c : corners) {
            Vec3 p;
            for (int k = 0; k < 3; ++k) p[k] = h * (n[k] + c[0] * u[k] + c[1] * w[k]);
            v.push_back({(c[0] + 1) / 2, (c[1] + 1) / 2, n, p});
        }
        t.push_back({base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2)});
        t.push_back({base, static_cast<uint16_t>(base + 2), static_cast<uint16_t>(base + 3)});
    }
    return testsupport::meshFile<VertexTNV>(1, t, v, true);
}

std::string object(const std::string& name, const std::string& ref, const std::string& mesh,
                   const std::string& children = "") {
    std::string s = "<geomobject name=\"" + name + "\"";
    if (!ref.empty()) s += " material_ref=\"" + ref + "\"";
    s += ">";
    if (!mesh.empty()) s += "<mesh filename=\"" + mesh + "\"/>";
    return s + children + "</geomobject>";
}

std::string material(const std::string& values) { return "<material>" + values + "</material>"; }

const char* const kGrey = "<ambient value=\"0,0,0\"/><diffuse value=\"0.5,0.5,0.5\"/><specular value=\"0,0,0\"/>";
const char* const kRed = "<ambient value=\"0,0,0\"/><diffuse value=\"1,0,0\"/><specular value=\"0,0,0\"/>";

std::string frontLight() { return light("Directional", "0,0,0", "0,0,1", "1,1,1"); }

// Everything the draws of one test record, in order.
std::vector<std::string> events;

// A mesh that records its draws and the modelview matrix it was drawn with.
class RecordingMesh : public qMesh {
public:
    explicit RecordingMesh(std::string label) : label(std::move(label)) {}
    void render() override {
        events.push_back("render " + label);
        glGetFloatv(GL_MODELVIEW_MATRIX, modelview.data());
    }
    bool buildTangents() override {
        events.push_back("tangents " + label);
        return true;
    }
    std::string label;
    Matrix4 modelview{};
};

// A material without an effect that records its begin and end.
class RecordingMaterial : public qMaterial {
public:
    explicit RecordingMaterial(std::string label, bool bump = false)
        : qMaterial(MaterialMapTable{}), label(std::move(label)) {
        hasBump = bump;
    }
    void begin() override { events.push_back("begin " + label); }
    void end() override { events.push_back("end " + label); }
    std::string label;
};

class GeomObjectGL : public scenegl::SceneFixture {
protected:
    static void SetUpTestSuite() {
        std::map<std::string, std::string> entries = {
            {"data/scenes/meshes/left.msh", quadFile(-2, 0, -2, 2)},
            {"data/scenes/meshes/right.msh", quadFile(0, 2, -2, 2)},
            {"data/scenes/meshes/cube.msh", cubeFile(1)},
            {"data/scenes/meshes/badlayout.msh", testsupport::MeshBytes().header(7, 0).u32(0).u8(0).bytes},
            {"data/scenes/maps/sky.png", testsupport::encodePng(testsupport::solidImage(8, 8, {20, 200, 60}))},
            {"data/scenes/maps/flat.png", testsupport::encodePng(testsupport::solidImage(8, 8, {128, 128, 128}))},
        };
        auto add = [&](const std::string& name, const std::string& text) { entries["data/scenes/" + name] = text; };
        add("tree.xml", scene(frontLight() + material(kGrey) + material(kRed) +
                              object("parent", "1", "meshes\\left.msh", object("child", "", "meshes\\right.msh"))));
        add("nomaterial.xml", scene(frontLight() + material(kRed) + object("a", "0", "meshes\\left.msh") +
                                    object("b", "5", "meshes\\right.msh")));
        add("cube.xml", scene(material(kGrey) + object("cube", "0", "meshes\\cube.msh")));
        add("children.xml",
            scene(object("first", "", "meshes\\badlayout.msh") +
                  object("parent", "", "",
                         object("c0", "", "meshes\\left.msh") + object("bad", "", "meshes\\badlayout.msh") +
                             object("c2", "", "meshes\\right.msh"))));
        add("bump.xml", scene(frontLight() +
                              material(kGrey + map("map_bump", value("bitmap", "maps\\flat.png"))) +
                              object("top", "0", "meshes\\cube.msh", object("inner", "0", "meshes\\left.msh") +
                                                                           object("empty", "0", ""))));
        add("background.xml",
            scene(info("", map("map_env", value("bitmap", "maps\\sky.png"))) + object("none", "", "")));
        open(entries);
    }
    void SetUp() override {
        SceneFixture::SetUp();
        events.clear();
        glDisable(GL_CULL_FACE);
        // From (0, 0, 5) down -z: the plane z = 0 spans [-2.5, 2.5] across the view.
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glFrustum(-0.5, 0.5, -0.5, 0.5, 1, 100);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslatef(0, 0, -5);
    }
    std::unique_ptr<qScene> load(const std::string& file) { return SceneFixture::load("data\\scenes\\" + file); }
};

Matrix4 currentModelview() {
    Matrix4 m;
    glGetFloatv(GL_MODELVIEW_MATRIX, m.data());
    return m;
}

TEST_F(GeomObjectGL, MaterialWrapsOnlyTheObjectsOwnMesh) {
    // parent (mesh, m0) > child (mesh, m1), group (no mesh, m0) > leaf (mesh, no material)
    RecordingMaterial m0("m0"), m1("m1");
    qGeomObject parent;
    parent.mesh = new RecordingMesh("parent");
    parent.materialRef = 0;
    auto* child = new qGeomObject();
    child->mesh = new RecordingMesh("child");
    child->materialRef = 1;
    auto* group = new qGeomObject();
    group->materialRef = 0;
    auto* leaf = new qGeomObject();
    leaf->mesh = new RecordingMesh("leaf");
    group->childObjects.push_back(leaf);
    parent.childObjects = {child, group};
    ASSERT_TRUE(parent.linkMaterials({&m0, &m1}));
    EXPECT_EQ(group->material, &m0);
    EXPECT_EQ(leaf->material, nullptr);

    const Matrix4 before = currentModelview();
    parent.update(0);
    EXPECT_EQ(events, (std::vector<std::string>{"begin m0", "render parent", "end m0", "begin m1", "render child",
                                                "end m1", "render leaf"}));
    EXPECT_EQ(currentModelview(), before);
}

TEST_F(GeomObjectGL, OwnTransformIsTranslateRotateZYXThenScale) {
    qGeomObject o;
    auto* mesh = new RecordingMesh("o");
    o.mesh = mesh;
    o.pos = {1, 2, 3};
    o.rot = {30, 45, 60};
    o.scale = {2, 3, 4};
    glLoadIdentity();
    o.update(0);
    EXPECT_EQ(mesh->modelview, currentModelview()) << "without its switch the transform is not applied";

    o.transformEnabled = true;
    o.update(0);
    glPushMatrix();
    glTranslatef(1, 2, 3);
    glRotatef(30, 0, 0, 1);
    glRotatef(45, 0, 1, 0);
    glRotatef(60, 1, 0, 0);
    glScalef(2, 3, 4);
    const Matrix4 expected = currentModelview();
    glPopMatrix();
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(mesh->modelview[i], expected[i], 1e-5) << i;

    // A parent's transform moves its children too.
    qGeomObject parent;
    parent.transformEnabled = true;
    parent.pos = {10, 0, 0};
    auto* child = new qGeomObject();
    auto* childMesh = new RecordingMesh("child");
    child->mesh = childMesh;
    parent.childObjects.push_back(child);
    parent.update(0);
    EXPECT_FLOAT_EQ(childMesh->modelview[12], 10);
}

TEST_F(GeomObjectGL, LinkingResolvesTheWholeTreeAndBuildsTangentsForBumps) {
    RecordingMaterial plain("plain"), bumpy("bumpy", true);
    qGeomObject top;
    top.materialRef = 1;
    top.mesh = new RecordingMesh("top");
    auto* noMesh = new qGeomObject();
    noMesh->materialRef = 1;
    auto* outOfRange = new qGeomObject();
    outOfRange->materialRef = 2;
    outOfRange->material = &plain;
    outOfRange->mesh = new RecordingMesh("out");
    auto* negative = new qGeomObject();
    negative->materialRef = -1;
    negative->material = &plain;
    top.childObjects = {noMesh, outOfRange, negative};
    top.linkMaterials({&plain, &bumpy});
    EXPECT_EQ(top.material, &bumpy);
    EXPECT_EQ(noMesh->material, &bumpy);
    EXPECT_EQ(outOfRange->material, nullptr);
    EXPECT_EQ(negative->material, &plain);  // a negative reference leaves it
    EXPECT_EQ(events, (std::vector<std::string>{"tangents top"}));

    // Through a scene file: the real meshes of bump-mapped objects get tangents.
    auto s = load("bump.xml");
    ASSERT_EQ(s->objects.size(), 1u);
    qGeomObject* o = s->objects[0];
    ASSERT_EQ(o->childObjects.size(), 2u);
    EXPECT_TRUE(o->material->hasBump);
    EXPECT_TRUE(o->mesh->hasTangents);
    EXPECT_TRUE(o->childObjects[0]->mesh->hasTangents);
    EXPECT_EQ(o->childObjects[1]->mesh, nullptr);
    EXPECT_EQ(o->childObjects[1]->material, o->material);
}

TEST_F(GeomObjectGL, ObjectsWhoseMeshFailsAreLeftOut) {
    ::testing::internal::CaptureStderr();
    auto s = load("children.xml");
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("7 MESH SCHEMA NOT SUPPORTED"), std::string::npos) << err;
    ASSERT_EQ(s->objects.size(), 1u);
    EXPECT_EQ(s->objects[0]->name, "parent");
    ASSERT_EQ(s->objects[0]->childObjects.size(), 2u);
    EXPECT_EQ(s->objects[0]->childObjects[0]->name, "c0");
    EXPECT_EQ(s->objects[0]->childObjects[1]->name, "c2");
}

// The parent's quad (left) is red through its material; the child's (right)
// is drawn after that material ended, with the fixed-function defaults.
TEST_F(GeomObjectGL, SceneDrawsObjectsInTheirMaterials) {
    auto s = load("tree.xml");
    ASSERT_EQ(s->materials.size(), 2u);
    s->update(0);
    EXPECT_TRUE(near(at(16, 32), 255, 0, 0, 4)) << rgb(at(16, 32));
    EXPECT_TRUE(near(at(48, 32), 214, 214, 214, 4)) << rgb(at(48, 32));
}

TEST_F(GeomObjectGL, WithoutMaterialsObjectsDrawInTheCurrentState) {
    // material_ref 5 of a scene with one material: none.
    auto s = load("nomaterial.xml");
    s->update(0);
    EXPECT_TRUE(near(at(16, 32), 255, 0, 0, 4)) << rgb(at(16, 32));
    EXPECT_TRUE(near(at(48, 32), 214, 214, 214, 4)) << rgb(at(48, 32));

    // With the shader node disabled no material loads and everything draws without one.
    shaderManager.enable = false;
    glClear(GL_COLOR_BUFFER_BIT);
    auto plain = load("tree.xml");
    EXPECT_TRUE(plain->materials.empty());
    ASSERT_EQ(plain->objects.size(), 1u);
    EXPECT_EQ(plain->objects[0]->material, nullptr);
    plain->update(0);
    EXPECT_TRUE(near(at(16, 32), 214, 214, 214, 4)) << rgb(at(16, 32));
    EXPECT_TRUE(near(at(48, 32), 214, 214, 214, 4)) << rgb(at(48, 32));
}

// A lit cube seen from the front: its front face takes the whole light from a
// directional light along +z, and an omni light close in front shades it from
// the middle outwards.
TEST_F(GeomObjectGL, LitCubeUnderOmniAndDirectionalLights) {
    struct Case {
        const char* what;
        std::string light;
        std::vector<int> centre;
        std::vector<int> corner;  // near the face's corner
    } cases[] = {
        {"directional", light("Directional", "100,100,-100", "0,0,1", "1,1,1"), {128, 128, 128}, {128, 128, 128}},
        {"directional from the side", light("Directional", "0,0,0", "1,0,0", "1,1,1"), {0, 0, 0}, {0, 0, 0}},
        {"omni in front", light("Omni", "0,0,2", "0,0,1", "1,1,1"), {128, 128, 128}, {93, 93, 93}},
        {"omni behind", light("Omni", "0,0,-3", "0,0,1", "1,1,1"), {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = scene(c.light + material(kGrey) + object("cube", "0", "meshes\\cube.msh"));
        qScene::path = "data\\scenes\\";
        qScene s;
        ASSERT_TRUE(s.loadBuffer("cube.xml", reinterpret_cast<const unsigned char*>(text.data()), text.size()));
        glClear(GL_COLOR_BUFFER_BIT);
        s.update(0);
        // The front face, at z = 1, spans the middle half of the view; the pixel
        // (21, 21) sees its point (-0.66, -0.66), at an angle whose cosine is 0.73
        // from the omni light.
        EXPECT_TRUE(near(at(32, 32), c.centre[0], c.centre[1], c.centre[2], 4)) << rgb(at(32, 32));
        auto corner = at(21, 21);
        EXPECT_NEAR(corner[0], c.corner[0], 4) << rgb(corner);
        EXPECT_TRUE(near(at(3, 3), 0, 0, 0, 0)) << "outside the cube";
    }
}

TEST_F(GeomObjectGL, EnvironmentMapCoversTheFrame) {
    qMesh plane;
    plane.makePlane();
    qMesh* previous = demo.screenQuad;
    demo.screenQuad = &plane;
    camera.aspect = 1;
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    auto s = load("background.xml");
    ASSERT_NE(s->environmentMap, nullptr);
    glEnable(GL_LIGHTING);
    glColor3f(0, 0, 1);
    s->update(0);
    // (The map is uploaded compressed: its colour moves a little.)
    EXPECT_TRUE(near(at(2, 2), 20, 200, 60, 6)) << rgb(at(2, 2));
    EXPECT_TRUE(near(at(60, 61), 20, 200, 60, 6)) << rgb(at(60, 61));
    // The 2D view put back what it changed; the scene has no lights.
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    float colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[2], 1);

    // Without the demo's screen quad there is no background, and no crash.
    demo.screenQuad = nullptr;
    glClear(GL_COLOR_BUFFER_BIT);
    s->update(0);
    EXPECT_TRUE(near(at(2, 2), 255, 0, 0, 0));
    demo.screenQuad = previous;
    glClearColor(0, 0, 0, 1);
}

}  // namespace
