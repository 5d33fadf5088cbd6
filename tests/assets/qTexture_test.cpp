/*
 * Tests the texture image helpers and decoder, then qTexture's loading, parsing and saving. The
 * textureImage functions are called directly: power-of-two rounding, row flipping, widening grey
 * to RGB or RGBA, reading a declared size, and decoding each format from in-memory bytes built by
 * the encoders below. Broken, truncated and oversized inputs must fail decode, and they fail
 * readSize too except where a readable header survives; readSize still reports the declared size
 * when it refuses. The TextureArchive fixture opens one archive of bad files for the whole suite.
 * The qTexture tests expect loading them to end the process, to report a fatal ending through
 * catchFatal, or to return false with nothing cached.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <turbojpeg.h>
#include <stb_image.h>

#include <filesystem>
#include <tuple>

#include "core/globals.h"
#include "support/FatalTrap.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"

namespace {

using namespace testsupport;

// powerOfTwoBelow rounds down to a power of two and keeps exact powers: 3 gives 2, 511 gives 256,
// 513 gives 512 and 1025 gives 1024, while 0 gives 0.
TEST(TextureImage, PowerOfTwoSides) {
    const std::pair<int, int> cases[] = {{1, 1}, {2, 2}, {3, 2}, {480, 256}, {511, 256}, {512, 512},
                                         {513, 512}, {640, 512}, {1024, 1024}, {1025, 1024}, {0, 0}};
    // Streaming the side into the failure message names the input that failed.
    for (auto [side, expected] : cases) EXPECT_EQ(textureImage::powerOfTwoBelow(side), expected) << side;
}

TEST(TextureImage, FlipExchangesRows) {
    // Three rows of two RGB pixels: the middle row stays, the outer ones swap.
    std::vector<unsigned char> px = {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 6};
    // Arguments are width, height and channels, so each row is 2 * 3 = 6 bytes and the 18 bytes
    // form three rows; the expected result swaps 6-byte rows, not 9-byte ones.
    textureImage::flipRows(px.data(), 2, 3, 3);
    EXPECT_EQ(px, (std::vector<unsigned char>{5, 5, 5, 6, 6, 6, 3, 3, 3, 4, 4, 4, 1, 1, 1, 2, 2, 2}));
    std::vector<unsigned char> one = {9, 8, 7, 6};
    // A single row has nothing to swap with, so the pixel's four bytes stay as they are.
    textureImage::flipRows(one.data(), 1, 1, 4);
    EXPECT_EQ(one, (std::vector<unsigned char>{9, 8, 7, 6}));
    std::vector<unsigned char> four = {1, 2, 3, 4};
    // Four one-byte rows reverse completely; with an even row count no middle row stays put.
    textureImage::flipRows(four.data(), 1, 4, 1);
    EXPECT_EQ(four, (std::vector<unsigned char>{4, 3, 2, 1}));
}

TEST(TextureImage, GreyImagesWidenToRgbAndRgba) {
    const unsigned char grey[] = {10, 20};
    // One grey channel widens to three by copying the value into each, so 10 becomes 10, 10, 10.
    EXPECT_EQ(textureImage::expandedChannels(1), 3);
    EXPECT_EQ(textureImage::expand(grey, 2, 1, 1), (std::vector<unsigned char>{10, 10, 10, 20, 20, 20}));
    const unsigned char greyAlpha[] = {10, 99, 20, 77};
    EXPECT_EQ(textureImage::expandedChannels(2), 4);
    // Grey with alpha widens to four channels: the grey repeats three times and the alpha, 99 then
    // 77, keeps the last place.
    EXPECT_EQ(textureImage::expand(greyAlpha, 1, 2, 2), (std::vector<unsigned char>{10, 10, 10, 99, 20, 20, 20, 77}));
    const unsigned char rgb[] = {1, 2, 3};
    // Three-channel input comes back unchanged.
    EXPECT_EQ(textureImage::expand(rgb, 1, 1, 3), (std::vector<unsigned char>{1, 2, 3}));
}

// A PNG written by libpng itself, for the kinds stb_image_write does not
// write: a palette (with transparency) and 16-bit channels.
std::string encodePngWithLibpng(int width, int height, png_uint_32 format, const void* pixels,
                                const unsigned char* colormap = nullptr, int colors = 0) {
    // Zero-initialised so the simplified-API fields not set below, such as opaque and flags, start
    // cleared as libpng requires.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = format;
    // Only colormap formats use this; callers with other formats leave colors at 0.
    image.colormap_entries = static_cast<png_uint_32>(colors);
    png_alloc_size_t size = 0;
    // The first pass only measures the encoded size; the first 0 declines conversion to 8 bit and
    // the second means packed rows. Failure returns an empty string, which the decode test rejects
    // with ASSERT_FALSE.
    if (!png_image_write_get_memory_size(image, size, 0, pixels, 0, colormap)) return {};
    std::string out(size, '\0');
    // The second pass writes into the buffer sized by the first and sets size to the bytes
    // actually written, hence the resize below.
    if (!png_image_write_to_memory(&image, &out[0], &size, 0, pixels, 0, colormap)) return {};
    out.resize(size);
    return out;
}

// stb_image_write's JPEG writer always writes colour.
std::string encodeGreyJpeg(const Image& img) {
    // Grey pixels with grey subsampling at quality 100; a pitch of 0 lets the library take the
    // width times the pixel size.
    tjhandle h = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    std::string bytes;
    // On failure bytes stays empty, so the decode test's ASSERT_FALSE catches it.
    if (tjCompress2(h, img.pixels.data(), img.width, 0, img.height, TJPF_GRAY, &out, &size, TJSAMP_GRAY, 100, 0) == 0)
        bytes.assign(reinterpret_cast<const char*>(out), size);
    tjFree(out);
    tjDestroy(h);
    return bytes;
}

// Every channel of every pixel is value, and the file is collected in the returned string through
// the appendTo callback.
std::string encodeHdr(int width, int height, float value) {
    std::string out;
    const std::vector<float> light(static_cast<size_t>(width) * height * 3, value);
    stbi_write_hdr_to_func(appendTo, &out, width, height, 3, light.data());
    return out;
}

// One decode expectation: the encoded bytes, the size that both readSize and decode must report,
// and the pixels decode must return.
struct DecodeCase {
    const char* name;
    std::string bytes;
    textureImage::ImageSize size;
    std::vector<unsigned char> pixels;
    // Allowed difference per byte; only the two JPEG cases use a nonzero value.
    int tolerance;  // lossy formats
};

std::vector<DecodeCase> decodeCases() {
    // Pixel values differ across channels and rows, so a swapped channel order or row order shows
    // up as a mismatch.
    const Image rgb{2, 2, 3, {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30}};
    const Image rgba{2, 1, 4, {255, 0, 0, 128, 1, 2, 3, 255}};
    const Image grey{2, 1, 1, {10, 200}};
    const Image greyAlpha{1, 2, 2, {50, 128, 60, 255}};
    // A flat colour keeps JPEG's block error small, within the jpeg_colour tolerance of 4.
    const Image flat = solidImage(16, 16, {200, 40, 90});
    const unsigned char palette[] = {255, 0, 0, 0, 0, 255, 0, 255};  // RGBA entries
    // Indices 0, 1, 1, 0 pick the two entries, so the expected RGBA output is entry 0, entry 1,
    // entry 1, entry 0; the palette PNG decodes to four channels because its palette carries
    // alpha.
    const unsigned char indices[] = {0, 1, 1, 0};
    // The Radiance case expects a value of 1.0 in every channel to decode to 255 in every byte,
    // and grey JPEG keeps one channel with a tolerance of 2.
    std::vector<DecodeCase> cases = {
        {"png_rgb", encodePng(rgb), {2, 2, 3}, rgb.pixels, 0},
        {"png_rgba", encodePng(rgba), {2, 1, 4}, rgba.pixels, 0},
        {"png_grey", encodePng(grey), {2, 1, 1}, grey.pixels, 0},
        {"png_grey_alpha", encodePng(greyAlpha), {1, 2, 2}, greyAlpha.pixels, 0},
        {"png_palette_alpha", encodePngWithLibpng(2, 2, PNG_FORMAT_RGBA_COLORMAP, indices, palette, 2), {2, 2, 4},
         {255, 0, 0, 0, 0, 255, 0, 255, 0, 255, 0, 255, 255, 0, 0, 0}, 0},
        {"bmp", encodeBmp(rgb), {2, 2, 3}, rgb.pixels, 0},
        {"tga_rle", encodeTga(rgba), {2, 1, 4}, rgba.pixels, 0},
        {"jpeg_colour", encodeJpeg(flat), {16, 16, 3}, flat.pixels, 4},
        {"radiance", encodeHdr(16, 2, 1.0f), {16, 2, 3}, std::vector<unsigned char>(16 * 2 * 3, 255), 0},
        {"jpeg_grey", encodeGreyJpeg(solidImage(8, 8, {77})), {8, 8, 1}, solidImage(8, 8, {77}).pixels, 2},
    };
    return cases;
}

// readSize and decode run on the same bytes and must agree on width, height and channels; pixels
// are then compared byte by byte within the case's tolerance.
TEST(TextureDecode, EachFormatGivesItsSizeAndPixels) {
    for (const DecodeCase& c : decodeCases()) {
        // SCOPED_TRACE puts the case name into every failure inside the loop.
        SCOPED_TRACE(c.name);
        // An encoder that failed returns no bytes, which is reported here rather than as a size
        // mismatch later.
        ASSERT_FALSE(c.bytes.empty());
        const auto* bytes = reinterpret_cast<const unsigned char*>(c.bytes.data());
        textureImage::ImageSize declared;
        ASSERT_TRUE(textureImage::readSize(bytes, c.bytes.size(), declared));
        EXPECT_EQ(std::make_tuple(declared.width, declared.height, declared.channels),
                  std::make_tuple(c.size.width, c.size.height, c.size.channels));
        textureImage::ImageSize size;
        std::vector<unsigned char> pixels = textureImage::decode(bytes, c.bytes.size(), size);
        EXPECT_EQ(std::make_tuple(size.width, size.height, size.channels),
                  std::make_tuple(c.size.width, c.size.height, c.size.channels));
        ASSERT_EQ(pixels.size(), c.pixels.size());
        for (size_t i = 0; i < pixels.size(); ++i)
            EXPECT_NEAR(pixels[i], c.pixels[i], c.tolerance) << "byte " << i;
    }
}

// Each case says whether readSize should still succeed: a PNG cut inside its data keeps a readable
// header, while decode must refuse every case.
TEST(TextureDecode, BrokenBytesDoNotDecode) {
    const std::string png = encodePng(solidImage(8, 8, {1, 2, 3}));
    const std::string jpeg = encodeJpeg(solidImage(16, 16, {1, 2, 3}));
    const struct {
        const char* what;
        std::string bytes;
        bool sizeReads;
    } cases[] = {
        {"text", "this is not an image", false},
        {"empty", "", false},
        {"png signature only", png.substr(0, 8), false},
        {"png cut inside its data", png.substr(0, png.size() - 20), true},
        {"png cut before its data", png.substr(0, 40), false},
        {"jpeg markers only", jpeg.substr(0, 2), false},
    };
    for (const auto& c : cases) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(c.bytes.data());
        textureImage::ImageSize size;
        EXPECT_EQ(textureImage::readSize(bytes, c.bytes.size(), size), c.sizeReads) << c.what;
        // decode is called even where readSize failed, so it must cope on its own with input
        // readSize rejects.
        EXPECT_TRUE(textureImage::decode(bytes, c.bytes.size(), size).empty()) << c.what;
    }
    textureImage::ImageSize size;
    // A null pointer with a nonzero length is refused rather than read.
    EXPECT_FALSE(textureImage::readSize(nullptr, 10, size));
}

// A run-length TGA of 21 bytes that declares 10768 x 5648 pixels: the decoder
// reads the missing data as zeros, 1.2 GB of them before this was refused.
std::string tgaClaimingTenThousandPixelsWide() {
    const unsigned char header[18] = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0x2A, 0x10, 0x16, 24, 0};
    // Only three data bytes follow the header, far fewer than the declared size needs.
    return std::string(reinterpret_cast<const char*>(header), 18) + std::string("\xFF\x10\x20", 3);
}

// Each input declares a size its bytes cannot fill: readSize must return false yet still fill in
// the declared width and height, and decode must return nothing.
TEST(TextureDecode, SizesTheDataCannotGiveAreRefusedUndecoded) {
    // A valid 2 x 2 BMP whose header is then patched to a size far beyond its data.
    std::string bmp = encodeBmp(solidImage(2, 2, {1, 2, 3}));
    bmp[18] = 0x30;  // width 30000
    bmp[19] = 0x75;
    bmp[22] = 0x30;  // height 30000
    bmp[23] = 0x75;
    // Run-length scanlines cut short: the decoder once read zero-length runs
    // past the end for ever.
    const std::string hdr = encodeHdr(16, 4, 0.5f);
    const struct {
        const char* what;
        std::string bytes;
        int width, height;
    } cases[] = {
        {"tga, 21 bytes", tgaClaimingTenThousandPixelsWide(), 10768, 5648},
        {"bmp, 70 bytes", bmp, 30000, 30000},
        {"radiance, last scanline cut", hdr.substr(0, hdr.size() - 3), 16, 4},
    };
    for (const auto& c : cases) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(c.bytes.data());
        textureImage::ImageSize size;
        EXPECT_FALSE(textureImage::readSize(bytes, c.bytes.size(), size)) << c.what;
        // Width and height are compared after readSize has failed, so the declared size must be
        // written even on refusal.
        EXPECT_EQ(std::make_pair(size.width, size.height), std::make_pair(c.width, c.height)) << c.what;
        EXPECT_TRUE(textureImage::decode(bytes, c.bytes.size(), size).empty()) << c.what;
    }
}

TEST(TextureDecode, InputsThatBrokeTheDecodersBefore) {
    // The fuzz target's kept reproducers: JPEGs that made the old decoder
    // index past its Huffman tables, a 21-byte TGA of 10768 x 5648 pixels, a
    // Radiance file whose runs end early (it read zeros for ever), a PSD whose
    // matte removal overflowed. Each decodes to its declared size or not at all.
    const std::string dir = std::string(MORVANE_SOURCE_DIR) + "/tests/fuzz/regressions/image";
    // Counting files makes an empty or misplaced directory fail the final check instead of passing
    // with nothing tested.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string bytes = readFile(entry.path().string());
        const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
        textureImage::ImageSize size;
        std::vector<unsigned char> pixels = textureImage::decode(data, bytes.size(), size);
        // An empty result is an accepted refusal; any decoded result must hold exactly width *
        // height * channels bytes.
        if (!pixels.empty()) {
            EXPECT_EQ(pixels.size(), static_cast<size_t>(size.width) * size.height * size.channels) << entry.path();
        }
        ++files;
    }
    // At least the four reproducers described above must be present.
    EXPECT_GE(files, 4);
}

// formatOf looks only at leading bytes: JPEG and PNG are named, BMP falls under Other, and a null
// pointer with zero length is Unknown.
TEST(TextureDecode, FormatsBySignature) {
    const auto format = [](const std::string& b) {
        return textureImage::formatOf(reinterpret_cast<const unsigned char*>(b.data()), b.size());
    };
    EXPECT_EQ(format(encodeJpeg(solidImage(8, 8, {1}))), textureImage::ImageFormat::Jpeg);
    EXPECT_EQ(format(encodePng(solidImage(1, 1, {1}))), textureImage::ImageFormat::Png);
    EXPECT_EQ(format(encodeBmp(solidImage(1, 1, {1, 2, 3}))), textureImage::ImageFormat::Other);
    // A truncated PNG signature is not enough to be named PNG.
    EXPECT_EQ(format("\x89PN"), textureImage::ImageFormat::Other);
    EXPECT_EQ(textureImage::formatOf(nullptr, 0), textureImage::ImageFormat::Unknown);
}

// The archive is opened once for the suite, so these four files exist in every test below; any
// other name counts as missing.
class TextureArchive : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string png = encodePng(solidImage(4, 4, {1, 2, 3}));
        // Archive entries use forward slashes, while the tests ask for the same files by backslash
        // names.
        openArchive({{"data/broken.jpg", "this is not an image"},
                     {"data/truncated.png", png.substr(0, png.size() / 2)},
                     {"data/empty.png", ""},
                     {"data/big.tga", tgaClaimingTenThousandPixelsWide()}});
    }
};

TEST_F(TextureArchive, MissingFileEndsTheProgram) {
    qTexture t;
    t.name = "data\\missing.jpg";
    // The expected message is a regular expression, so the dot matches the backslash the name is
    // printed with; the process must exit with code 255.
    EXPECT_EXIT(t.load(true, true, false), ::testing::ExitedWithCode(255), "data.missing.jpg NOT FOUND!");
}

TEST_F(TextureArchive, UndecodableImagesEndTheProgram) {
    qTexture t;
    t.name = "data\\broken.jpg";
    // A file with no readable size reports 0 0 0 for width, height and channels before BAD
    // PARAMETERS.
    EXPECT_EXIT(t.load(true, true, false), ::testing::ExitedWithCode(255),
                "Morvane: 0 0 0 BAD PARAMETERS data.broken.jpg \n");
    t.name = "data\\truncated.png";
    // Different load flags still end the process for a truncated PNG; this pattern matches only
    // part of the message.
    EXPECT_EXIT(t.load(false, true, true), ::testing::ExitedWithCode(255), "BAD PARAMETERS data.truncated.png ");
}

TEST_F(TextureArchive, ImageClaimingMoreThanItsDataIsBadParameters) {
    qTexture t;
    t.name = "data\\big.tga";
    // catchFatal captures the fatal ending as a value carrying its text, so the test goes on to
    // check the message and the texture afterwards.
    auto ending = catchFatal([&] { t.load(true, true, false); });
    ASSERT_TRUE(ending);
    // The text carries the declared 10768 x 5648 size and 3 channels, followed by the name as
    // given, backslash included.
    EXPECT_EQ(ending->text, "10768 5648 3 BAD PARAMETERS data\\big.tga ");
    // No texture object was made for the refused image.
    EXPECT_EQ(t.id, 0u);
}

TEST_F(TextureArchive, EmptyFileLoadsNothing) {
    qTexture t;
    t.name = "data\\empty.png";
    // An empty file is not fatal: load returns false, id stays 0 and nothing is cached under the
    // name.
    EXPECT_FALSE(t.load(true, true, false));
    EXPECT_EQ(t.id, 0u);
    EXPECT_EQ(qTexture::findCached("data\\empty.png"), 0u);
}

// parse returns false only for null and for non-element nodes; elements with no name or an empty
// name return true but load nothing, so textureCache stays empty.
TEST(TextureParse, ElementWithoutNameOrCommentLoadsNothing) {
    TiXmlDocument doc;
    doc.Parse("<!-- c --><texture type=\"map\" other=\"x\"/><texture name=\"\"/>");
    TiXmlNode* comment = doc.FirstChild();
    // The comment must be the first child, or the non-element case would not be tested at all.
    ASSERT_TRUE(comment && comment->Type() == TiXmlNode::TINYXML_COMMENT);
    qTexture t;
    EXPECT_FALSE(t.parse(comment));
    EXPECT_FALSE(t.parse(nullptr));
    TiXmlNode* first = comment->NextSibling();
    EXPECT_TRUE(t.parse(first));
    EXPECT_EQ(t.type, "map");
    // parse keeps a pointer to the element it read.
    EXPECT_EQ(t.element, first->ToElement());
    EXPECT_TRUE(t.parse(first->NextSibling()));
    EXPECT_EQ(t.id, 0u);
    EXPECT_TRUE(textureCache.empty());
}

// save's second argument chooses TGA over BMP; each file is read back by stb_image and must match
// the RGBA input exactly, alpha included.
TEST(TextureSave, WritesBmpAndTgaThatReadBack) {
    TempDir dir;
    const unsigned char rgba[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 10, 20, 30, 255};
    for (bool tga : {false, true}) {
        std::string file = dir.file(tga ? "out.tga" : "out.bmp");
        ASSERT_TRUE(qTexture::save(file, tga, 2, 2, rgba));
        int w = 0, h = 0, c = 0;
        // Asking for 4 channels makes stbi_load return RGBA whatever the file stores; c receives
        // the file's own channel count.
        unsigned char* back = stbi_load(file.c_str(), &w, &h, &c, 4);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(w, 2);
        EXPECT_EQ(h, 2);
        EXPECT_EQ(std::vector<unsigned char>(back, back + 16), std::vector<unsigned char>(rgba, rgba + 16));
        // stbi_load allocates the pixels, so each read-back buffer is freed inside the loop.
        stbi_image_free(back);
    }
}

// Saving into a directory that does not exist must return false and print its prefixed message to
// stderr.
TEST(TextureSave, FailureAsksAndReturnsFalse) {
    const unsigned char rgba[4] = {};
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(qTexture::save("/nonexistent-dir/x.bmp", false, 1, 1, rgba));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Morvane: "), std::string::npos);
}

}  // namespace
