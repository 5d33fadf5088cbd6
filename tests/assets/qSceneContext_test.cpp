/*
 * Entering a scene path stores in qScene::path everything up to and including the path's last
 * backslash, and sceneFileName puts that directory in front of a relative name. Forward slashes do
 * not count as separators, so a path with no backslash leaves the directory empty.
 */
#include "assets/qSceneContext.h"

#include <gtest/gtest.h>

#include "assets/qScene.h"

namespace {

TEST(SceneContext, FileNamesAreRelativeToTheLastSceneDirectory) {
    struct Case {
        const char* scene;
        const char* directory;
        const char* named;  // what "maps\\a.jpg" becomes
    };
    const Case cases[] = {
        {"data\\scenes\\part1.xml", "data\\scenes\\", "data\\scenes\\maps\\a.jpg"},
        {"part1.xml", "", "maps\\a.jpg"},
        {"data\\scenes\\", "data\\scenes\\", "data\\scenes\\maps\\a.jpg"},
        {"data/scenes/part1.xml", "", "maps\\a.jpg"},  // only backslashes separate
        {"\\x.xml", "\\", "\\maps\\a.jpg"},
        {"", "", "maps\\a.jpg"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sceneDirectory(c.scene), c.directory) << c.scene;
        enterScenePath(c.scene);
        EXPECT_EQ(qScene::path, c.directory) << c.scene;
        EXPECT_EQ(sceneFileName("maps\\a.jpg"), c.named) << c.scene;
    }
    // The directory is shared state, so it is cleared here to keep the last case's directory out
    // of later tests.
    qScene::path.clear();
    EXPECT_EQ(qScene::current, nullptr);
}

}  // namespace
