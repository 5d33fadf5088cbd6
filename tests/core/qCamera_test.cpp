/*
 * Checks qCamera's letterbox arithmetic in resize and its attribute parsing in readParameters,
 * with no GL context. Each Letterbox row gives a picture ratio and a window size together with the
 * viewport and aspect expected. The other tests cover defaults kept on bad values, which members
 * are published to floatRegistry, and the refusal of non-positive ratios.
 */
#include <gtest/gtest.h>

#include "core/qCamera.h"

namespace {

struct Letterbox {
    int ratioX, ratioY, width, height;
    int x, y, w, h;
    double aspect;
};

TEST(CameraResize, LetterboxTable) {
    // The rows follow integer steps: box height = width / ratioX * ratioY, y = (height - box
    // height) / 2. For example, 1366 / 4 = 341, times 3 is 1023, and (768 - 1023) / 2 = -127.
    const Letterbox cases[] = {
        {4, 3, 800, 600, 0, 0, 800, 600, 4.0 / 3.0},      // exactly the picture's ratio
        {4, 3, 1280, 1024, 0, 32, 1280, 960, 4.0 / 3.0},  // taller: bars above and below
        {4, 3, 1366, 768, 0, -127, 1366, 1023, 4.0 / 3.0},  // wider: remainder lost, box taller than the window
        {4, 3, 1281, 1025, 0, 32, 1281, 960, 4.0 / 3.0},  // odd spare height rounds toward zero
        {16, 9, 1920, 1080, 0, 0, 1920, 1080, 16.0 / 9.0},
        {16, 9, 1280, 1024, 0, 152, 1280, 720, 16.0 / 9.0},
        {4, 3, 640, 0, 0, -239, 640, 480, 4.0 / 3.0},     // height 0 counts as 1
    };
    for (const Letterbox& c : cases) {
        qCamera cam(nullptr);
        cam.pictureRatio[0] = c.ratioX;
        cam.pictureRatio[1] = c.ratioY;
        cam.resize(c.width, c.height);
        SCOPED_TRACE(::testing::Message() << c.ratioX << ":" << c.ratioY << " " << c.width << "x" << c.height);
        EXPECT_EQ(cam.viewport[0], c.x);
        EXPECT_EQ(cam.viewport[1], c.y);
        EXPECT_EQ(cam.viewport[2], c.w);
        EXPECT_EQ(cam.viewport[3], c.h);
        EXPECT_DOUBLE_EQ(cam.aspect, c.aspect);
    }
}

TEST(CameraResize, AspectFollowsTheRatioOnlyFromTheFirstResize) {
    qCamera cam(nullptr);
    // Reading a 16:9 ratio leaves aspect at 4/3 until resize computes it from the ratio.
    cam.attributes["viewport"] = "16,9";
    cam.readParameters();
    EXPECT_DOUBLE_EQ(cam.aspect, 4.0 / 3.0);
    cam.resize(1600, 900);
    EXPECT_DOUBLE_EQ(cam.aspect, 16.0 / 9.0);
    EXPECT_EQ(cam.viewport[3], 900);
}

TEST(CameraSettings, ReadsAttributesAndKeepsDefaultsOnBadValues) {
    qCamera cam(nullptr);
    // A one-part viewport and a two-part position are both rejected, and "bad" for zNear keeps its
    // 0.1 default.
    cam.attributes = {{"fovy", "45"}, {"zNear", "bad"}, {"zFar", "100"}, {"goldPruning", "no"},
                      {"viewport", "5"}, {"position", "1,2"}};
    cam.readParameters();
    EXPECT_DOUBLE_EQ(cam.fovy, 45);
    EXPECT_DOUBLE_EQ(cam.zNear, 0.1);
    EXPECT_DOUBLE_EQ(cam.zFar, 100);
    EXPECT_FALSE(cam.goldPruning);
    EXPECT_EQ(cam.pictureRatio[0], 4);
    EXPECT_EQ(cam.pictureRatio[1], 3);
    EXPECT_FLOAT_EQ(cam.position[0], 0);
}

TEST(CameraSettings, PublishesPositionOnly) {
    qCamera cam(nullptr);
    cam.path = "test.cameraPublish";
    cam.attributes = {{"position", "1,2,3"}, {"fovy", "30"}};
    cam.readParameters();
    EXPECT_FLOAT_EQ(cam.position[2], 3);
    // Each position component is published under the camera's path as a pointer to the member
    // itself; fovy is not published.
    ASSERT_TRUE(floatRegistry.count("test.cameraPublish.position.y"));
    EXPECT_EQ(floatRegistry["test.cameraPublish.position.y"], &cam.position[1]);
    EXPECT_FALSE(floatRegistry.count("test.cameraPublish.fovy"));
    // Drops every registry entry that points into this camera before it is destroyed, so later
    // tests find no pointers into freed stack memory.
    floatRegistryRemoveRange(&cam, &cam + 1);
}

TEST(CameraSettings, ARatioWithAZeroIsRefused) {
    // A zero or negative part keeps the 4:3 default, so an 800x600 window still gets a viewport
    // 600 high.
    for (const char* ratio : {"0,3", "4,0", "-4,3"}) {
        qCamera cam(nullptr);
        cam.attributes["viewport"] = ratio;
        cam.readParameters();
        cam.resize(800, 600);
        EXPECT_EQ(cam.pictureRatio[0], 4) << ratio;
        EXPECT_EQ(cam.viewport[3], 600) << ratio;
    }
}

}  // namespace
