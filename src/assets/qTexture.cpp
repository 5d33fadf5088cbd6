/*
 * Turns image files into GL textures, keeping each one in an in-memory cache by name and keeping
 * the driver's finished mipmap levels in a disk cache. On the first load, load checks the image
 * size, decodes it, widens grey images, scales it to powers of two, flips the rows, uploads it,
 * then reads the levels back and stores them. A later run with the same file bytes, flags and
 * driver finds the entry and uploads the stored levels directly. The rest of qTexture covers
 * render targets, full-screen and tiled drawing, filter and wrap settings, and saving RGBA pixels
 * to TGA or BMP.
 */
#include "assets/qTexture.h"

#include <epoxy/gl.h>
#include <GL/glu.h>
#include <stb_image.h>  // stbi_failure_reason, for save
#include <stb_image_write.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "assets/qMesh.h"
#include "platform/cache/DiskCache.h"
#include "platform/cache/Fields.h"
#include "core/globals.h"
#include "core/messages.h"

namespace {

// For this openGL.vendor value, load turns compression off and caps each scaled side at
// kIntelMaxSide.
constexpr int kIntelVendor = 3;
constexpr int kIntelMaxSide = 512;

// Tightly packed rows for every pixel transfer: the loader's buffers have no row padding.
class PackedPixelStore {
public:
    // The client pixel-store state is pushed, so the destructor gives the caller back its own
    // values.
    PackedPixelStore() {
        glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
        for (GLenum mode : {GL_UNPACK_ALIGNMENT, GL_PACK_ALIGNMENT}) glPixelStorei(mode, 1);
        for (GLenum mode : {GL_UNPACK_ROW_LENGTH, GL_UNPACK_SKIP_ROWS, GL_UNPACK_SKIP_PIXELS, GL_PACK_ROW_LENGTH,
                            GL_PACK_SKIP_ROWS, GL_PACK_SKIP_PIXELS, GL_UNPACK_SWAP_BYTES, GL_PACK_SWAP_BYTES,
                            GL_UNPACK_LSB_FIRST, GL_PACK_LSB_FIRST})
            glPixelStorei(mode, 0);
    }
    ~PackedPixelStore() { glPopClientAttrib(); }
    PackedPixelStore(const PackedPixelStore&) = delete;
    PackedPixelStore& operator=(const PackedPixelStore&) = delete;
};

// Whether GL can hold the image at its decoded size, at which the loader
// uploads it when scaling fails: no side past GL's limit, and a proxy texture
// of that size accepted. Without a current context there is nothing to ask.
bool glCanHold(const textureImage::ImageSize& size, int& maxSide) {
    maxSide = 0;
    // maxSide stays 0 in this case, and the image is accepted.
    if (!wglGetCurrentContext()) return true;
    GLint limit = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
    maxSide = limit;
    if (size.width > limit || size.height > limit) return false;
    // The proxy uses the format that the upload will use: a one-channel grey image widens to 3
    // channels and is tested as GL_RGB.
    const GLenum format = textureImage::expandedChannels(size.channels) == 3 ? GL_RGB : GL_RGBA;
    glTexImage2D(GL_PROXY_TEXTURE_2D, 0, static_cast<GLint>(format), size.width, size.height, 0, format,
                 GL_UNSIGNED_BYTE, nullptr);
    GLint width = 0;
    glGetTexLevelParameteriv(GL_PROXY_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    // The driver reports a width of 0 for a proxy it cannot store.
    return width != 0;
}

void drawScreenQuad() {
    // Without a screen quad, the callers bind and draw nothing.
    if (demo.screenQuad) demo.screenQuad->render();
}

// ---- Textures kept on disk (platform/cache) ----

// One mipmap level as the driver holds it.
struct KeptLevel {
    int width = 0, height = 0;
    bool compressed = false;
    // This is the internal format as the driver reports it for the level, which is then passed
    // back unchanged on upload.
    GLint internal = 0;
    // A view into KeptTexture::storage or into a disk cache entry, valid only while that owner
    // lives.
    std::string_view bytes;
};

// The levels of an uploaded image, with its channel count (3 or 4); their
// bytes lie in `storage` or in a disk cache entry.
struct KeptTexture {
    int channels = 0;
    std::vector<KeptLevel> levels;
    std::vector<std::string> storage;
};

const char* glText(GLenum name) {
    const GLubyte* text = glGetString(name);
    // A null query result adds an empty field to the key instead of a null pointer.
    return text ? reinterpret_cast<const char*>(text) : "";
}

// Everything that shapes the levels of an image: its bytes, the loader's
// flags, the decoders and GLU's scaling, the driver that compressed and
// mipmapped them.
diskcache::Key keptKey(const qFileBuffer& file, bool compress, bool mipmap, bool clampToEdge) {
    // Every added field is part of the key, so a change in any of them, such as a new driver
    // version or other file bytes, looks up a different entry and never reads one made the other
    // way.
    diskcache::Key key("texture");
    key.add("layout 2")
        .add(diskcache::programIdentity({"libturbojpeg", "libjpeg", "libpng", "libGLU", "_dri.so", "libgallium"}))
        .add(glText(GL_VENDOR))
        .add(glText(GL_RENDERER))
        .add(glText(GL_VERSION))
        .add(static_cast<long long>(openGL.vendor))
        .add(epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc") ? "s3tc" : "")
        .add(epoxy_has_gl_extension("GL_SGIS_generate_mipmap") ? "generate_mipmap" : "")
        .add(std::string(compress ? "c" : "-") + (mipmap ? "m" : "-") + (clampToEdge ? "e" : "-"))
        .add(file.data, file.size);
    return key;
}

size_t levelSize(const KeptLevel& level, int channels) {
    const size_t w = static_cast<size_t>(level.width), h = static_cast<size_t>(level.height);
    // DXT5 stores 16 bytes per 4x4 block: a 5x3 level needs 2*1*16 = 32 bytes, while the same
    // level uncompressed in RGB needs 45.
    return level.compressed ? ((w + 3) / 4) * ((h + 3) / 4) * 16 : w * h * static_cast<size_t>(channels);
}

// An entry: the channel count, the number of levels and each level's size
// and format as fields, then the levels' bytes one after the other.
bool storeKept(const diskcache::Key& key, const KeptTexture& t) {
    diskcache::FieldWriter w;
    w.put(std::to_string(t.channels)).put(std::to_string(t.levels.size()));
    for (const KeptLevel& l : t.levels)
        w.put(std::to_string(l.width))
            .put(std::to_string(l.height))
            .put(l.compressed ? "1" : "0")
            .put(std::to_string(l.internal));
    // The field header comes first, then the level bytes in level order, which is the order
    // readKept slices them in.
    std::vector<std::string_view> pieces = {w.bytes()};
    for (const KeptLevel& l : t.levels) pieces.push_back(l.bytes);
    return diskcache::store(key, pieces);
}

bool readNumber(diskcache::FieldReader& r, int& v, int lo, int hi) {
    std::string_view field;
    // Only digits are allowed, at most 10 of them, so stoll cannot throw or overflow, and a '-'
    // sign fails here.
    if (!r.get(field) || field.empty() || field.size() > 10 ||
        field.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    const long long n = std::stoll(std::string(field));
    // Both bounds are inclusive.
    if (n < lo || n > hi) return false;
    v = static_cast<int>(n);
    return true;
}

// False when the entry is not a whole set of levels that GL can take: each
// level half the one before, its bytes the size its format gives.
bool readKept(std::string_view payload, KeptTexture& t) {
    GLint maxSide = 0;
    // The sides are checked against the current driver's limit, so an entry with larger levels is
    // refused.
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    diskcache::FieldReader r(payload);
    int count = 0;
    if (!readNumber(r, t.channels, 3, 4) || !readNumber(r, count, 1, 32)) return false;
    for (int k = 0; k < count; ++k) {
        KeptLevel l;
        int compressed = 0;
        if (!readNumber(r, l.width, 1, maxSide) || !readNumber(r, l.height, 1, maxSide) ||
            !readNumber(r, compressed, 0, 1) || !readNumber(r, l.internal, 1, 0xFFFF))
            return false;
        l.compressed = compressed == 1;
        // Only DXT5 is accepted as compressed, because levelSize counts 16-byte blocks.
        if (l.compressed && l.internal != GL_COMPRESSED_RGBA_S3TC_DXT5_EXT) return false;
        // Each side must halve, with 1 as the floor: 5x3 must be followed by 2x1, then 1x1.
        if (k > 0 && (l.width != std::max(1, t.levels.back().width / 2) ||
                      l.height != std::max(1, t.levels.back().height / 2)))
            return false;
        t.levels.push_back(l);
    }
    std::string_view bytes = r.rest();
    for (KeptLevel& l : t.levels) {
        const size_t size = levelSize(l, t.channels);
        // A short payload is refused before any bytes are sliced.
        if (bytes.size() < size) return false;
        l.bytes = bytes.substr(0, size);
        bytes.remove_prefix(size);
    }
    // Trailing bytes also make the entry invalid.
    return bytes.empty();
}

// The levels of the bound texture as the driver made them.
KeptTexture readBack(int channels) {
    KeptTexture t;
    t.channels = channels;
    const GLenum format = channels == 3 ? GL_RGB : GL_RGBA;
    // There are never more than 32 levels, so emplace_back never reallocates and moves strings
    // that earlier l.bytes views point into.
    t.storage.reserve(32);
    for (GLint level = 0; level < 32; ++level) {
        KeptLevel l;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &l.width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &l.height);
        // A level past the last one reports a size of 0 and ends the loop.
        if (l.width <= 0 || l.height <= 0) break;
        GLint compressed = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_COMPRESSED, &compressed);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_INTERNAL_FORMAT, &l.internal);
        l.compressed = compressed != 0;
        std::string& bytes = t.storage.emplace_back(levelSize(l, channels), '\0');
        if (l.compressed) {
            GLint size = 0;
            glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_COMPRESSED_IMAGE_SIZE, &size);
            // On any mismatch the result is empty, and load then stores nothing.
            if (l.internal != GL_COMPRESSED_RGBA_S3TC_DXT5_EXT || size <= 0 || static_cast<size_t>(size) != bytes.size())
                return {};
            glGetCompressedTexImage(GL_TEXTURE_2D, level, &bytes[0]);
        } else {
            glGetTexImage(GL_TEXTURE_2D, level, format, GL_UNSIGNED_BYTE, &bytes[0]);
        }
        l.bytes = bytes;
        t.levels.push_back(l);
        // The chain ends at 1x1 even if the driver reports more levels.
        if (l.width == 1 && l.height == 1) break;
    }
    return t;
}

// Reports the upload step and makes a new texture, bound on unit 0 with
// texturing on, with the loader's wrap modes and filters.
GLuint startUpload(const std::string& file, bool mipmap, bool clampToEdge) {
    progressScreen.step("upload texture:%s", file.c_str());
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    // GL_CLAMP_TO_EDGE needs GL 1.2; on older GL the default wrap is kept.
    if (clampToEdge && epoxy_gl_version() >= 12) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Without a mipmap chain a mipmapping filter would leave the texture incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmap ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    return texture;
}

// The bound compressed texture's levels, each replaced by the texels it
// holds: the same picture, which a software renderer samples without
// decoding blocks at every fetch.
void keepDecoded(bool mipmap) {
    std::vector<std::vector<unsigned char>> levels;
    std::vector<std::pair<GLint, GLint>> sizes;
    for (GLint level = 0; level < 32; ++level) {
        GLint w = 0, h = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
        if (w <= 0 || h <= 0) break;
        // Every level is read as 4 bytes per texel, whatever its compressed format.
        levels.emplace_back(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
        sizes.emplace_back(w, h);
        glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, levels.back().data());
        if (w == 1 && h == 1) break;
    }
    const bool generates = mipmap && epoxy_has_gl_extension("GL_SGIS_generate_mipmap");
    // Level 0 given anew must not make the others again.
    if (generates) glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_FALSE);
    // Re-specifying each level replaces its storage with uncompressed GL_RGBA8.
    for (size_t level = 0; level < levels.size(); ++level)
        glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), GL_RGBA8, sizes[level].first, sizes[level].second, 0,
                     GL_RGBA, GL_UNSIGNED_BYTE, levels[level].data());
    if (generates) glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
}

// A texture made of kept levels, left as qTexture::upload leaves its own.
GLuint uploadKept(const std::string& file, const KeptTexture& kept, bool mipmap, bool clampToEdge) {
    const GLuint texture = startUpload(file, mipmap, clampToEdge);
    PackedPixelStore store;
    const GLenum format = kept.channels == 3 ? GL_RGB : GL_RGBA;
    GLint level = 0;
    for (const KeptLevel& l : kept.levels) {
        // Compressed levels are passed back byte for byte in the format they were read in.
        if (l.compressed)
            glCompressedTexImage2D(GL_TEXTURE_2D, level, static_cast<GLenum>(l.internal), l.width, l.height, 0,
                                   static_cast<GLsizei>(l.bytes.size()), l.bytes.data());
        else
            glTexImage2D(GL_TEXTURE_2D, level, l.internal, l.width, l.height, 0, format, GL_UNSIGNED_BYTE,
                         l.bytes.data());
        ++level;
    }
    // As the upload leaves it, set after the levels so that they are not made again.
    if (mipmap && epoxy_has_gl_extension("GL_SGIS_generate_mipmap")) {
        glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
        glHint(GL_GENERATE_MIPMAP_HINT, GL_NICEST);
    }
    // The texture is left unbound with texturing off, as upload leaves its own.
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

}  // namespace

namespace textureImage {

// Gives the largest power of two not above side: 600 gives 512 (p doubles while p <= 300, stopping
// at 512), 512 stays 512, 1 gives 1, and 0 or less gives 0.
int powerOfTwoBelow(int side) {
    if (side <= 0) return 0;
    int p = 1;
    while (p <= side / 2) p *= 2;
    return p;
}

int expandedChannels(int channels) {
    // Grey becomes RGB and grey with alpha becomes RGBA; any other count is left as it is.
    if (channels == 1) return 3;
    if (channels == 2) return 4;
    return channels;
}

std::vector<unsigned char> expand(const unsigned char* pixels, int width, int height, int channels) {
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    const int out = expandedChannels(channels);
    std::vector<unsigned char> result(count * static_cast<size_t>(out));
    // Without widening, the pixels are copied as they are.
    if (out == channels) {
        std::memcpy(result.data(), pixels, result.size());
        return result;
    }
    for (size_t i = 0; i < count; ++i) {
        const unsigned char* src = pixels + i * static_cast<size_t>(channels);
        unsigned char* dst = result.data() + i * static_cast<size_t>(out);
        // The grey value fills the red, green and blue channels.
        dst[0] = dst[1] = dst[2] = src[0];
        if (channels == 2) dst[3] = src[1];
    }
    return result;
}

void flipRows(unsigned char* pixels, int width, int height, int channels) {
    if (height <= 1) return;
    const size_t row = static_cast<size_t>(width) * static_cast<size_t>(channels);
    std::vector<unsigned char> line(row);
    // Rows are swapped from the outside in; with an odd height, the middle row stays in place.
    for (int i = 0; i < height / 2; ++i) {
        unsigned char* top = pixels + row * static_cast<size_t>(i);
        unsigned char* bottom = pixels + row * static_cast<size_t>(height - 1 - i);
        std::memcpy(line.data(), top, row);
        std::memcpy(top, bottom, row);
        std::memcpy(bottom, line.data(), row);
    }
}

}  // namespace textureImage

qTexture::qTexture() : qXmlNode("texture") {}

qTexture::qTexture(TiXmlNode* node) : qXmlNode("texture") { parse(node); }

bool qTexture::parse(TiXmlNode* node) {
    // Comments and nodes that are not elements are refused.
    if (!node || node->Type() == TiXmlNode::TINYXML_COMMENT) return false;
    element = node->ToElement();
    if (!element) return false;
    for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
        if (std::strcmp(a->Name(), "name") == 0) name = a->Value();
        else if (std::strcmp(a->Name(), "type") == 0) type = a->Value();
    }
    // An element with a name is loaded as compressed, mipmapped and not clamped; parse returns
    // true even when that load fails.
    if (!name.empty()) load(true, true, false);
    return true;
}

unsigned int qTexture::findCached(const std::string& file) {
    auto it = textureCache.find(file);
    // 0 means the name is not cached; GL never gives 0 as a texture name.
    return it == textureCache.end() ? 0 : it->second;
}

bool qTexture::load(bool compress, bool mipmap, bool clampToEdge) {
    id = findCached(name);
    // A cached name returns at once, so the flags of the first load that cached it win.
    if (id) return true;
    if (!fileSystem.exists(name)) return false;
    qFileBuffer* buffer = fileSystem.readFile(name);
    // A missing or empty file returns false without any fatal error.
    if (!buffer || !buffer->data || buffer->size == 0) return false;

    progressScreen.step("load texture");
    // The size first: an image GL cannot hold is refused before it is decoded.
    textureImage::ImageSize size;
    if (!textureImage::readSize(buffer->data, buffer->size, size))
        fatalError("%d %d %d BAD PARAMETERS %s ", size.width, size.height, size.channels, name.c_str());
    int maxSide = 0;
    if (!glCanHold(size, maxSide))
        fatalError("IMAGE TOO LARGE %s: %d x %d, GL TAKES AT MOST %d x %d ", name.c_str(), size.width, size.height,
                   maxSide, maxSide);
    // This comes before the key is made, so the key records the flags that are actually used.
    if (openGL.vendor == kIntelVendor) compress = false;
    // The levels an earlier run made of the same bytes, the same way.
    const diskcache::Key key = keptKey(*buffer, compress, mipmap, clampToEdge);
    diskcache::Entry entry;
    KeptTexture kept;
    if (diskcache::load(key, entry) && readKept(entry.payload(), kept)) {
        // The two steps that a full load reports are reported here too, so both paths report the
        // same sequence.
        progressScreen.step("scale texture:%s", name.c_str());
        progressScreen.step("flip texture:%s", name.c_str());
        id = uploadKept(name, kept, mipmap, clampToEdge);
        textureCache.emplace(name, id);
        return true;
    }

    std::vector<unsigned char> decoded = textureImage::decode(buffer->data, buffer->size, size);
    int width = size.width, height = size.height, channels = size.channels;
    // fatalError is used here as it is for an unreadable size.
    if (decoded.empty() || width <= 0 || height <= 0 || channels <= 0)
        fatalError("%d %d %d BAD PARAMETERS %s ", width, height, channels, name.c_str());
    // The upload reads 3 or 4 bytes a pixel: grey images are widened first.
    std::vector<unsigned char> pixels;
    try {
        pixels = textureImage::expand(decoded.data(), width, height, channels);
    } catch (const std::bad_alloc&) {
        // When widening runs out of memory, the load fails without a fatal error.
        return false;
    }
    // The decoded copy is freed before scaling allocates another buffer.
    decoded = std::vector<unsigned char>();
    channels = textureImage::expandedChannels(channels);

    // Sides are scaled down to powers of two: a 600x300 image becomes 512x256, or at most 512x512
    // on the capped vendor.
    int newWidth = textureImage::powerOfTwoBelow(width);
    int newHeight = textureImage::powerOfTwoBelow(height);
    if (openGL.vendor == kIntelVendor) {
        newWidth = std::min(newWidth, kIntelMaxSide);
        newHeight = std::min(newHeight, kIntelMaxSide);
    }

    progressScreen.step("scale texture:%s", name.c_str());
    if (newWidth != width || newHeight != height) {
        try {
            std::vector<unsigned char> scaled(static_cast<size_t>(newWidth) * static_cast<size_t>(newHeight) *
                                              static_cast<size_t>(channels));
            const GLenum format = channels == 3 ? GL_RGB : GL_RGBA;
            PackedPixelStore store;
            if (gluScaleImage(format, width, height, GL_UNSIGNED_BYTE, pixels.data(), newWidth, newHeight,
                              GL_UNSIGNED_BYTE, scaled.data()) == 0) {
                pixels.swap(scaled);
                width = newWidth;
                height = newHeight;
            }
        } catch (const std::bad_alloc&) {
        }
    }

    progressScreen.step("flip texture:%s", name.c_str());
    try {
        // The flip's row buffer can run out of memory, which makes the load fail.
        textureImage::flipRows(pixels.data(), width, height, channels);
    } catch (const std::bad_alloc&) {
        return false;
    }

    // A 0 from upload fails the load and is not cached.
    id = upload(name, channels, width, height, pixels.data(), compress, mipmap, clampToEdge);
    if (!id) return false;
    textureCache.emplace(name, id);
    {
        glBindTexture(GL_TEXTURE_2D, id);
        // Reading back with packed rows makes each level exactly the size levelSize counts.
        PackedPixelStore store;
        kept = readBack(channels);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    // An empty read-back, after a size or format mismatch, writes no entry; a failed store is
    // ignored.
    if (!kept.levels.empty()) storeKept(key, kept);
    return true;
}


unsigned int qTexture::upload(const std::string& file, int channels, int width, int height,
                              const unsigned char* pixels, bool compress, bool mipmap, bool clampToEdge) {
    const GLenum format = channels == 3 ? GL_RGB : GL_RGBA;
    const GLuint texture = startUpload(file, mipmap, clampToEdge);
    PackedPixelStore store;

    // DXT5 is used only when compression is asked for and the driver has S3TC; otherwise the
    // internal format matches the pixel format.
    const GLint internal = (compress && epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc"))
                               ? GL_COMPRESSED_RGBA_S3TC_DXT5_EXT
                               : static_cast<GLint>(format);
    if (mipmap) {
        if (epoxy_has_gl_extension("GL_SGIS_generate_mipmap")) {
            // Level 0 in its final format, once: specified first uncompressed and then
            // again, the chain would be made twice, the first one for nothing.
            glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
            glHint(GL_GENERATE_MIPMAP_HINT, GL_NICEST);
        } else {
            // Every level in the final format, so a compressed level 0 does not leave the chain incomplete.
            gluBuild2DMipmaps(GL_TEXTURE_2D, internal, width, height, format, GL_UNSIGNED_BYTE, pixels);
        }
    }
    // With SGIS generation on, this upload of level 0 also makes the rest of the chain.
    glTexImage2D(GL_TEXTURE_2D, 0, internal, width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
    // Compressed levels are replaced by their decoded RGBA8 texels, so load then reads back and
    // stores uncompressed levels.
    if (internal == GL_COMPRESSED_RGBA_S3TC_DXT5_EXT) keepDecoded(mipmap);
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

void qTexture::createEmpty(unsigned width, unsigned height) {
    // A new name replaces id without deleting the old texture, and the texture is left bound.
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Level 0 gets RGBA8 storage with no data, for copyFromScreen to fill.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, nullptr);
}

void qTexture::copyFromScreen(unsigned width, unsigned height) {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, id);
    // The lower-left width x height pixels of the read buffer are copied into level 0 at its
    // origin; the texture must already have storage at least that large, such as from createEmpty.
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
}

void qTexture::drawFullScreen() {
    // All state under the pushed mask is restored after the 2D drawing.
    glPushAttrib(0xFFFFF);
    camera.begin2D();
    glDisable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, id);
    drawScreenQuad();
    camera.end2D();
    glPopAttrib();
}

void qTexture::drawDebugTile(int n, int column, int row) {
    // An n of 0 draws nothing, which avoids dividing by zero.
    if (n == 0) return;
    const float a = static_cast<float>(camera.aspect);
    const float fn = static_cast<float>(n);
    glPushAttrib(0xFFFFF);
    camera.begin2D();
    glScalef(1 / fn, 1 / fn, 1);
    // The translation is in scaled units: with n = 2, an aspect of 1, column 0 and row 0, it is
    // (-1, 1), which lands the tile's centre at (-0.5, 0.5), in the top-left quarter.
    glTranslatef(2 * a * static_cast<float>(column) - 2 * a / fn, 2 / fn - 2 * static_cast<float>(row), 0);
    glDisable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, id);
    drawScreenQuad();
    glDisable(GL_TEXTURE_2D);
    glColor3f(1, 1, 1);
    // A white outline is drawn around the tile's quad, from -aspect to aspect and from -1 to 1
    // before scaling.
    glBegin(GL_LINE_LOOP);
    glVertex2f(-a, -1);
    glVertex2f(a, -1);
    glVertex2f(a, 1);
    glVertex2f(-a, 1);
    glEnd();
    camera.end2D();
    glPopAttrib();
}

void qTexture::bind() {
    // Texturing is turned on along with the binding; unbind turns it off.
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, id);
}

void qTexture::unbind() {
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
}

void qTexture::setFilterNearest() {
    // Each setter binds, changes only this texture and unbinds, which leaves unit 0 unbound with
    // texturing off.
    bind();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    unbind();
}

void qTexture::setFilterLinear() {
    bind();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    unbind();
}

void qTexture::setFilterMipmap() {
    bind();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    unbind();
}

void qTexture::setAnisotropy(float value) {
    bind();
    if (epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic")) {
        float maximum = 0;
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maximum);
        // The value is clamped to the driver's maximum; without the extension, nothing changes.
        float v = std::min(value, maximum);
        glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &v);
    }
    unbind();
}

void qTexture::setWrapRepeat() {
    bind();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    unbind();
}

void qTexture::setWrapClamp() {
    bind();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    unbind();
}

void qTexture::setWrapClampToEdge() {
    bind();
    // Below GL 1.2 the wrap mode is left as it is.
    if (epoxy_gl_version() >= 12) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    unbind();
}

void qTexture::setWrapClampToBorder() {
    bind();
    // Below GL 1.3 the wrap mode is left as it is.
    if (epoxy_gl_version() >= 13) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    }
    unbind();
}

bool qTexture::save(const std::string& file, bool tga, int width, int height, const unsigned char* rgba) {
    int ok = 0;
    if (rgba && width > 0 && height > 0)
        ok = tga ? stbi_write_tga(file.c_str(), width, height, 4, rgba)
                 : stbi_write_bmp(file.c_str(), width, height, 4, rgba);
    if (ok) return true;
    const char* reason = stbi_failure_reason();
    // The user is asked whether to go on, with stb's reason, or "(NULL)" when it gives none.
    askOrQuit("%s", reason ? reason : "(NULL)");
    return false;
}
