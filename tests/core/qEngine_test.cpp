/*
 * Checks the process-wide engine tree and qEngine::load. The globals test fixes the tags and order
 * of the engine's first eight children and the demo part. The load tests write a data.dat zip into
 * a temporary directory and open it as the global fileSystem. They check that XML children bind to
 * nodes by tag, that attributes reach readParameters and floatRegistry, and that parse failures
 * end with exit code 255.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/globals.h"
#include "support/TestSupport.h"

using testsupport::ScopedChdir;
using testsupport::TempDir;

TEST(Globals, EngineChildrenInConstructionOrder) {
    std::vector<qXmlNode*> expected = {&debugStats, &progressScreen, &mainWindow,    &openGL,
                                       &freeCamera, &camera,         &shaderManager, &music};
    ASSERT_GE(engine.children.size(), expected.size());
    // Only the first eight children are fixed; more may follow them.
    EXPECT_EQ(std::vector<qXmlNode*>(engine.children.begin(), engine.children.begin() + 8), expected);
    EXPECT_EQ(engine.tag, "engine");
    EXPECT_EQ(engine.path, "engine");
    const char* tags[] = {"debug", "progress", "window", "opengl", "fps", "camera", "shader", "music"};
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(expected[i]->tag, tags[i]);
    EXPECT_EQ(demo.tag, "part");
    EXPECT_EQ(demo.path, "part");
    EXPECT_EQ(demo.name, "demo");
}

namespace {

// A node with one published float, to watch the engine's tree walk.
struct Probe : qXmlNode {
    Probe(const std::string& tag, qXmlNode* parent) : qXmlNode(tag, parent) {}
    // speed is read from the node's attributes, and the load test below finds it in floatRegistry
    // under the node's path.
    void readParameters() override { getFloat(attributes, "speed", speed, true); }
    float speed = 1;
};

struct EngineLoad : ::testing::Test {
    TempDir dir;
    void SetUp() override { setenv("MORVANE_ANSWER", "yes", 1); }
    // Opens a fresh archive in the process-wide file system.
    void open(const std::map<std::string, std::string>& entries) {
        testsupport::writeZip(dir.file("data.dat"), entries);
        // data.dat is opened relative to the working directory, and clearing the cache first keeps
        // entries from an earlier archive from being served.
        ScopedChdir cd(dir.path());
        fileSystem.cache.clear();
        fileSystem.open();
    }
};

}  // namespace

TEST_F(EngineLoad, BindsNodesByTag) {
    open({{"data/demo.xml", "<?xml version='1.0'?>\r\n<!-- c -->\r\n<engine name='show' type='t'>\r\n"
                            "  <window speed='2'/>\r\n  <part name='demo'/>\r\n</engine>\r\n"}});
    qEngine e;
    Probe window("window", &e), camera("camera", &e);
    // The backslash path is requested while the archive stores a forward slash, and load still
    // finds the entry.
    ASSERT_TRUE(e.load("data\\demo.xml"));
    ASSERT_NE(e.element, nullptr);
    EXPECT_EQ(e.element->ValueStr(), "engine");
    EXPECT_EQ(e.name, "show");
    EXPECT_EQ(e.type, "t");
    EXPECT_EQ(window.path, "engine.window");
    EXPECT_EQ(window.speed, 2);
    // A node whose tag has no element in the XML keeps its bare path and a null element.
    EXPECT_EQ(camera.path, "camera");
    EXPECT_EQ(camera.element, nullptr);
    auto it = floatRegistry.find("engine.window.speed");
    ASSERT_NE(it, floatRegistry.end());
    EXPECT_EQ(it->second, &window.speed);
    // The entry points at a stack object, so it is erased before the Probe goes away.
    floatRegistry.erase(it);
}

TEST_F(EngineLoad, FailuresAreFatal) {
    struct Case {
        const char* xml;
        const char* message;
    };
    // Each message names the file, the parser's error text, and the row and column.
    const Case cases[] = {
        {"", "^Morvane: data\\\\demo\\.xml parser error! Error document empty\\. row:0 col:0 \n$"},
        {"<other/>", "^Morvane: root node is not found!\n$"},
        {"<engine>\n  <window>\n</engine>\n",
         "^Morvane: data\\\\demo\\.xml parser error! Error reading end tag\\. row:3 col:1 \n$"},
    };
    for (const Case& c : cases) {
        open({{"data/demo.xml", c.xml}});
        EXPECT_EXIT(
            {
                qEngine e;
                e.load("data\\demo.xml");
            },
            ::testing::ExitedWithCode(255), c.message)
            << c.xml;
    }
}
