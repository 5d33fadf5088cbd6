#pragma once
// One GL texture bound to an archive image, and the cache of uploaded images.
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "core/qXmlNode.h"

// Image file name -> GL texture name, for the whole run.
using TextureCache = std::map<std::string, unsigned int>;
extern TextureCache textureCache;

class qTexture : public qXmlNode {
public:
    qTexture();
    explicit qTexture(TiXmlNode* node);
    ~qTexture() override = default;

    bool parse(TiXmlNode* node) override;

    // Makes `id` the GL texture of the image named by `name`, decoding and
    // uploading it only when the cache does not know the name yet.
    bool load(bool compress, bool mipmap, bool clampToEdge);
    static unsigned int findCached(const std::string& file);
    static unsigned int upload(const std::string& file, int channels, int width, int height,
                               const unsigned char* pixels, bool compress, bool mipmap, bool clampToEdge);

    void createEmpty(unsigned width, unsigned height);
    void copyFromScreen(unsigned width, unsigned height);
    void drawFullScreen();
    void drawDebugTile(int n, int column, int row);

    void bind();
    void unbind();
    void setFilterNearest();
    void setFilterLinear();
    void setFilterMipmap();
    void setAnisotropy(float value);
    void setWrapRepeat();
    void setWrapClamp();
    void setWrapClampToEdge();
    void setWrapClampToBorder();
    void refresh() {}

    static bool save(const std::string& file, bool tga, int width, int height, const unsigned char* rgba);

    unsigned int id = 0;
};

// Pure image steps of the loader.
namespace textureImage {
enum class ImageFormat { Unknown, Jpeg, Png, Other };
struct ImageSize {
    int width = 0, height = 0, channels = 0;
};
// Jpeg and Png by their signatures; Other for any other bytes (BMP, TGA,
// PSD and Radiance HDR, or no image); Unknown for null.
ImageFormat formatOf(const unsigned char* bytes, size_t size);
// The size and channel count an image file declares, read without decoding
// it: false when the bytes are no image, or declare more pixels than their
// data can give (out then holds what was declared).
bool readSize(const unsigned char* bytes, size_t size, ImageSize& out);
// 8-bit pixels, top row first, out.channels (1 to 4) a pixel; empty when the
// image does not decode (out then holds what was read of its size).
std::vector<unsigned char> decode(const unsigned char* bytes, size_t size, ImageSize& out);

// Largest power of two not above the side (0 for 0).
int powerOfTwoBelow(int side);
// Grey becomes RGB and grey-alpha RGBA; other counts are returned unchanged.
int expandedChannels(int channels);
std::vector<unsigned char> expand(const unsigned char* pixels, int width, int height, int channels);
// Exchanges rows i and height-1-i in place.
void flipRows(unsigned char* pixels, int width, int height, int channels);
}  // namespace textureImage
