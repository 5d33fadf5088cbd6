/*
 * Checks qSkyBox without drawing. It checks the defaults, including that the box is a qScene. It
 * checks that init fails on an empty first face before uploading a texture or recording a list. It
 * also checks that a face missing from the archive, or never named, ends the process with code 255
 * and a NOT FOUND message that shows the path with forward slashes.
 */
#include <gtest/gtest.h>

#include <memory>

#include "assets/qSkyBox.h"
#include "support/TestImages.h"

TEST(SkyBox, Defaults) {
    auto sky = std::make_unique<qSkyBox>();
    EXPECT_EQ(sky->tag, "skybox");
    EXPECT_EQ(sky->qXmlNode::path, "skybox");  // the node's path, not the scene loader's directory
    EXPECT_NE(dynamic_cast<qScene*>(sky.get()), nullptr);
    EXPECT_EQ(sky->size, 1000.0f);
    EXPECT_EQ(sky->list.tag, "displaylist");
    EXPECT_EQ(sky->list.first, 0u);
    for (const std::string* name : {&sky->upFile, &sky->leftFile, &sky->forwardFile, &sky->rightFile, &sky->backFile,
                                    &sky->downFile})
        EXPECT_TRUE(name->empty());
}

TEST(SkyBox, AnEmptyFirstFaceFailsBeforeAnythingIsRecorded) {
    testsupport::openArchive({{"data/empty.jpg", ""}});
    auto sky = std::make_unique<qSkyBox>();
    sky->upFile = "data\\empty.jpg";
    // The up face is tried first, and its empty data makes init fail at once.
    EXPECT_FALSE(sky->init());
    EXPECT_EQ(sky->upTexture.id, 0u);
    EXPECT_EQ(sky->list.first, 0u);
}

TEST(SkyBoxDeath, AMissingOrUnnamedFaceEndsTheProgram) {
    testsupport::openArchive({{"data/empty.jpg", ""}});
    EXPECT_EXIT(
        {
            qSkyBox sky;
            sky.upFile = "data\\sky\\missing.jpg";
            sky.init();
        },
        ::testing::ExitedWithCode(255), "Morvane: data/sky/missing.jpg NOT FOUND!");
    // An empty name still goes to the lookup, so the message has nothing between its prefix and
    // NOT FOUND.
    EXPECT_EXIT(
        {
            qSkyBox sky;  // no face named
            sky.init();
        },
        ::testing::ExitedWithCode(255), "Morvane:  NOT FOUND!");
}
