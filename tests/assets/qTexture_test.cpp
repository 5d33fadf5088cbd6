#include <gtest/gtest.h>
#include <stb_image.h>

#include "core/globals.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"

namespace {

using namespace testsupport;

TEST(TextureImage, PowerOfTwoSides) {
    const std::pair<int, int> cases[] = {{1, 1}, {2, 2}, {3, 2}, {480, 256}, {511, 256}, {512, 512},
                                         {513, 512}, {640, 512}, {1024, 1024}, {1025, 1024}, {0, 0}};
    for (auto [side, expected] : cases) EXPECT_EQ(textureImage::powerOfTwoBelow(side), expected) << side;
}

TEST(TextureImage, FlipExchangesRows) {
    // Three rows of two RGB pixels: the middle row stays, the outer ones swap.
    std::vector<unsigned char> px = {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 6};
    textureImage::flipRows(px.data(), 2, 3, 3);
    EXPECT_EQ(px, (std::vector<unsigned char>{5, 5, 5, 6, 6, 6, 3, 3, 3, 4, 4, 4, 1, 1, 1, 2, 2, 2}));
    std::vector<unsigned char> one = {9, 8, 7, 6};
    textureImage::flipRows(one.data(), 1, 1, 4);
    EXPECT_EQ(one, (std::vector<unsigned char>{9, 8, 7, 6}));
    std::vector<unsigned char> four = {1, 2, 3, 4};
    textureImage::flipRows(four.data(), 1, 4, 1);
    EXPECT_EQ(four, (std::vector<unsigned char>{4, 3, 2, 1}));
}

TEST(TextureImage, GreyImagesWidenToRgbAndRgba) {
    const unsigned char grey[] = {10, 20};
    EXPECT_EQ(textureImage::expandedChannels(1), 3);
    EXPECT_EQ(textureImage::expand(grey, 2, 1, 1), (std::vector<unsigned char>{10, 10, 10, 20, 20, 20}));
    const unsigned char greyAlpha[] = {10, 99, 20, 77};
    EXPECT_EQ(textureImage::expandedChannels(2), 4);
    EXPECT_EQ(textureImage::expand(greyAlpha, 1, 2, 2), (std::vector<unsigned char>{10, 10, 10, 99, 20, 20, 20, 77}));
    const unsigned char rgb[] = {1, 2, 3};
    EXPECT_EQ(textureImage::expand(rgb, 1, 1, 3), (std::vector<unsigned char>{1, 2, 3}));
}

class TextureArchive : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string png = encodePng(solidImage(4, 4, {1, 2, 3}));
        openArchive({{"data/broken.jpg", "this is not an image"},
                     {"data/truncated.png", png.substr(0, png.size() / 2)},
                     {"data/empty.png", ""}});
    }
};

TEST_F(TextureArchive, MissingFileEndsTheProgram) {
    qTexture t;
    t.name = "data\\missing.jpg";
    EXPECT_EXIT(t.load(true, true, false), ::testing::ExitedWithCode(255), "data.missing.jpg NOT FOUND!");
}

TEST_F(TextureArchive, UndecodableImagesEndTheProgram) {
    qTexture t;
    t.name = "data\\broken.jpg";
    EXPECT_EXIT(t.load(true, true, false), ::testing::ExitedWithCode(255),
                "Morvane: 0 0 0 BAD PARAMETERS data.broken.jpg \n");
    t.name = "data\\truncated.png";
    EXPECT_EXIT(t.load(false, true, true), ::testing::ExitedWithCode(255), "BAD PARAMETERS data.truncated.png ");
}

TEST_F(TextureArchive, EmptyFileLoadsNothing) {
    qTexture t;
    t.name = "data\\empty.png";
    EXPECT_FALSE(t.load(true, true, false));
    EXPECT_EQ(t.id, 0u);
    EXPECT_EQ(qTexture::findCached("data\\empty.png"), 0u);
}

TEST(TextureParse, ElementWithoutNameOrCommentLoadsNothing) {
    TiXmlDocument doc;
    doc.Parse("<!-- c --><texture type=\"map\" other=\"x\"/><texture name=\"\"/>");
    TiXmlNode* comment = doc.FirstChild();
    ASSERT_TRUE(comment && comment->Type() == TiXmlNode::TINYXML_COMMENT);
    qTexture t;
    EXPECT_FALSE(t.parse(comment));
    EXPECT_FALSE(t.parse(nullptr));
    TiXmlNode* first = comment->NextSibling();
    EXPECT_TRUE(t.parse(first));
    EXPECT_EQ(t.type, "map");
    EXPECT_EQ(t.element, first->ToElement());
    EXPECT_TRUE(t.parse(first->NextSibling()));
    EXPECT_EQ(t.id, 0u);
    EXPECT_TRUE(textureCache.empty());
}

TEST(TextureSave, WritesBmpAndTgaThatReadBack) {
    TempDir dir;
    const unsigned char rgba[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 10, 20, 30, 255};
    for (bool tga : {false, true}) {
        std::string file = dir.file(tga ? "out.tga" : "out.bmp");
        ASSERT_TRUE(qTexture::save(file, tga, 2, 2, rgba));
        int w = 0, h = 0, c = 0;
        unsigned char* back = stbi_load(file.c_str(), &w, &h, &c, 4);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(w, 2);
        EXPECT_EQ(h, 2);
        EXPECT_EQ(std::vector<unsigned char>(back, back + 16), std::vector<unsigned char>(rgba, rgba + 16));
        stbi_image_free(back);
    }
}

TEST(TextureSave, FailureAsksAndReturnsFalse) {
    const unsigned char rgba[4] = {};
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(qTexture::save("/nonexistent-dir/x.bmp", false, 1, 1, rgba));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Morvane: "), std::string::npos);
}

}  // namespace
