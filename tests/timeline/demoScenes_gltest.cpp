// The demo's shared scenes: what its initialisation takes from them, with and
// without materials, and the shared cube drawn either way.
#include <gtest/gtest.h>
#include <epoxy/gl.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "assets/qGeomObject.h"
#include "assets/qMaterial.h"
#include "assets/qMesh.h"
#include "assets/qScene.h"
#include "core/globals.h"
#include "support/MeshBytes.h"
#include "support/ShowArchive.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"

namespace {

// A quad facing +z over [-1, 1]^2.
std::string quadFile() {
    std::vector<VertexTNV> v = {{0, 0, {0, 0, 1}, {-1, -1, 0}},
                                {1, 0, {0, 0, 1}, {1, -1, 0}},
                                {1, 1, {0, 0, 1}, {1, 1, 0}},
                                {0, 1, {0, 0, 1}, {-1, 1, 0}}};
    return testsupport::meshFile<VertexTNV>(1, {{0, 1, 2}, {0, 2, 3}}, v, false);
}

const char* const kSharedScene =
    "<scene><material><diffuse value=\"0,0,1\"/></material>"
    "<geomobject name=\"first\" material_ref=\"0\"><mesh filename=\"quad.msh\"/></geomobject>"
    "<geomobject name=\"second\" material_ref=\"0\"/></scene>";

class DemoScenesGL : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        auto entries = testsupport::showArchive(testsupport::showXml("<music enable=\"0\"/>"));
        entries["data/material.cgfx"] =
            testsupport::readFile(std::string(MORVANE_SOURCE_DIR) + "/content/data/material.cgfx");
        entries["data/scenes/quad.msh"] = quadFile();
        for (const char* s : {"data/scenes/part1.xml", "data/scenes/part41.xml"}) entries[s] = kSharedScene;
        testsupport::openArchive(entries);
        xml = entries["data/demo.xml"];
        gl = new testsupport::GLContext(64, 64);
    }
    static void TearDownTestSuite() {
        delete gl;
        gl = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(gl->ok()); }

    // A demo bound to the archive's demo element and initialised.
    struct InitDemo {
        InitDemo() {
            EXPECT_TRUE(doc.loadBuffer(xml.size(), xml.data()));
            d.element = doc.FirstChildElement("engine")->FirstChildElement("part");
            d.readAttributes();
            d.readParameterElements();
            loaded = d.init();
        }
        qXmlDocument doc;
        qDemo d;
        bool loaded = false;
    };

    // The shared cube drawn in red, as a part draws it, onto a cleared frame.
    std::vector<int> drawCube(qDemo& d) {
        glViewport(0, 0, 64, 64);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glColor3f(1, 0, 0);
        if (d.cubeMaterial) d.cubeMaterial->begin();
        d.cubeObject->update(0);
        if (d.cubeMaterial) d.cubeMaterial->end();
        return gl->pixel(32, 32);
    }

    static std::string xml;
    static testsupport::GLContext* gl;
};

std::string DemoScenesGL::xml;
testsupport::GLContext* DemoScenesGL::gl = nullptr;

TEST_F(DemoScenesGL, FirstObjectsAreTakenWithTheirMaterials) {
    shaderManager.enable = true;
    InitDemo i;
    ASSERT_TRUE(i.loaded);
    qDemo& d = i.d;
    ASSERT_TRUE(d.part1Scene && d.part41Scene && d.part42Scene);
    EXPECT_EQ(d.cubeObject, d.part1Scene->objects[0]);
    EXPECT_TRUE(d.cubeObject->transformEnabled);
    EXPECT_EQ(d.cubeObject->material, nullptr);
    ASSERT_NE(d.cubeMaterial, nullptr);
    EXPECT_EQ(d.cubeMaterial, d.part1Scene->materials[0]);
    // Only the first object gives its material up.
    EXPECT_EQ(d.part1Scene->objects[1]->material, d.cubeMaterial);

    EXPECT_EQ(d.part41Object, d.part41Scene->objects[0]);
    EXPECT_FALSE(d.part41Object->transformEnabled);
    EXPECT_EQ(d.part41Object->material, nullptr);
    EXPECT_EQ(d.part41Material, d.part41Scene->materials[0]);

    // The cube takes the current colour through its material (blue diffuse, no light: its ambient).
    auto px = drawCube(d);
    EXPECT_GT(px[0], 0);
    EXPECT_EQ(px[1], 0);
}

TEST_F(DemoScenesGL, WithoutMaterialsTheCubeDrawsWithoutOne) {
    shaderManager.enable = false;
    InitDemo i;
    ASSERT_TRUE(i.loaded);
    qDemo& d = i.d;
    EXPECT_TRUE(d.part1Scene->materials.empty());
    EXPECT_EQ(d.cubeMaterial, nullptr);
    EXPECT_EQ(d.part41Material, nullptr);
    ASSERT_NE(d.cubeObject, nullptr);
    auto px = drawCube(d);
    EXPECT_EQ(px, (std::vector<int>{255, 0, 0, 255}));
    shaderManager.enable = true;
}

}  // namespace
