// Image files decoded from memory: JPEG with libjpeg-turbo, PNG with libpng,
// BMP, TGA, PSD and Radiance HDR with stb_image, whose implementation is built
// into this unit (with the sanitizers when the build has them).
#include "assets/qTexture.h"

#include <png.h>
#include <turbojpeg.h>

#include <cstring>
#include <memory>
#include <new>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_NO_STDIO
#define STBI_NO_JPEG
#define STBI_NO_PNG
#define STBI_NO_GIF
#define STBI_NO_PNM
#define STBI_NO_PIC
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#endif
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace {

using textureImage::ImageFormat;
using textureImage::ImageSize;

bool startsWith(const unsigned char* bytes, size_t size, const char* magic, size_t length) {
    return size >= length && std::memcmp(bytes, magic, length) == 0;
}

// ---- JPEG ----

struct JpegHandle {
    tjhandle handle = tjInitDecompress();
    ~JpegHandle() {
        if (handle) tjDestroy(handle);
    }
    JpegHandle() = default;
    JpegHandle(const JpegHandle&) = delete;
    JpegHandle& operator=(const JpegHandle&) = delete;
};

bool jpegSize(JpegHandle& jpeg, const unsigned char* bytes, size_t size, ImageSize& out) {
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    if (!jpeg.handle || size > 0xFFFFFFFFul ||
        tjDecompressHeader3(jpeg.handle, bytes, static_cast<unsigned long>(size), &width, &height, &subsampling,
                            &colorspace) != 0)
        return false;
    out = {width, height, colorspace == TJCS_GRAY ? 1 : 3};
    return width > 0 && height > 0;
}

std::vector<unsigned char> decodeJpeg(const unsigned char* bytes, size_t size, ImageSize& out) {
    JpegHandle jpeg;
    if (!jpegSize(jpeg, bytes, size, out)) return {};
    std::vector<unsigned char> pixels(static_cast<size_t>(out.width) * static_cast<size_t>(out.height) *
                                      static_cast<size_t>(out.channels));
    // Damaged data is only a warning (the rest of the picture is grey), as
    // with the decoder that came before; a flood of scans is refused.
    int result = tjDecompress2(jpeg.handle, bytes, static_cast<unsigned long>(size), pixels.data(), out.width, 0,
                               out.height, out.channels == 1 ? TJPF_GRAY : TJPF_RGB, TJFLAG_LIMITSCANS);
    if (result != 0 && tjGetErrorCode(jpeg.handle) != TJERR_WARNING) return {};
    return pixels;
}

// ---- PNG ----

struct PngImage {
    png_image image{};
    PngImage() { image.version = PNG_IMAGE_VERSION; }
    ~PngImage() { png_image_free(&image); }
    PngImage(const PngImage&) = delete;
    PngImage& operator=(const PngImage&) = delete;
};

// Channels as the file has them, 8 bits each: a palette gives RGB, or RGBA
// with transparency; grey stays grey.
png_uint_32 pngOutputFormat(png_uint_32 fileFormat) {
    return fileFormat & (PNG_FORMAT_FLAG_COLOR | PNG_FORMAT_FLAG_ALPHA);
}

bool pngSize(PngImage& png, const unsigned char* bytes, size_t size, ImageSize& out) {
    if (!png_image_begin_read_from_memory(&png.image, bytes, size)) return false;
    const png_uint_32 format = pngOutputFormat(png.image.format);
    if (png.image.width > 0x7FFFFFFFu || png.image.height > 0x7FFFFFFFu) return false;
    out = {static_cast<int>(png.image.width), static_cast<int>(png.image.height),
           static_cast<int>(PNG_IMAGE_PIXEL_CHANNELS(format))};
    return out.width > 0 && out.height > 0;
}

std::vector<unsigned char> decodePng(const unsigned char* bytes, size_t size, ImageSize& out) {
    PngImage png;
    if (!pngSize(png, bytes, size, out)) return {};
    png.image.format = pngOutputFormat(png.image.format);
    // 16-bit channels without gamma information are cut to 8 bits as they
    // are, not taken as linear light.
    png.image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(png.image));
    if (!png_image_finish_read(&png.image, nullptr, pixels.data(), 0, nullptr)) return {};
    return pixels;
}

// ---- BMP, TGA, PSD, HDR ----

// stb_image reads missing data as zeros, so a few bytes can claim any size:
// no image of these formats holds more pixels than its runs can give
// (128 pixels from two bytes at most, Radiance and PSD runs included).
constexpr uint64_t kMaxPixelsPerByte = 128;

// A Radiance file whose run-length scanlines end before the image does
// would keep stb_image reading zero-length runs for ever: walk them as it
// reads them and refuse the file when a read falls past the data.
bool radianceScanlinesComplete(const unsigned char* bytes, size_t size, int width, int height) {
    size_t at = 0;
    const auto line = [&] {
        const unsigned char* end = static_cast<const unsigned char*>(std::memchr(bytes + at, '\n', size - at));
        size_t length = end ? static_cast<size_t>(end - (bytes + at)) : size - at;
        at += end ? length + 1 : length;
        return length;
    };
    line();                                    // the identifier
    while (at < size && line() > 0) {          // settings, up to an empty line
    }
    line();                                    // the resolution
    if (width < 8 || width >= 32768) return true;  // flat pixels: a read past the end is only zeros
    for (int row = 0; row < height; ++row) {
        if (size - at < 4) return false;
        if (bytes[at] != 2 || bytes[at + 1] != 2 || (bytes[at + 2] & 0x80)) return true;  // flat from here
        if ((bytes[at + 2] << 8 | bytes[at + 3]) != width) return true;  // refused by the decoder
        at += 4;
        for (int component = 0; component < 4; ++component) {
            for (int x = 0; x < width;) {
                if (at >= size) return false;
                int count = bytes[at++];
                const bool run = count > 128;
                if (run) count -= 128;
                if (count > width - x) return true;  // refused by the decoder
                const size_t data = run ? 1 : static_cast<size_t>(count);
                if (size - at < data) return false;
                at += data;
                x += count;
            }
        }
    }
    return true;
}

bool stbSize(const unsigned char* bytes, size_t size, ImageSize& out) {
    if (size > 0x7FFFFFFF) return false;
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(bytes, static_cast<int>(size), &width, &height, &channels)) return false;
    out = {width, height, channels};
    return width > 0 && height > 0 && channels > 0;
}

struct StbFree {
    void operator()(unsigned char* p) const { stbi_image_free(p); }
};

std::vector<unsigned char> decodeStb(const unsigned char* bytes, size_t size, ImageSize& out) {
    if (!stbSize(bytes, size, out)) return {};
    ImageSize decoded;
    std::unique_ptr<unsigned char, StbFree> pixels(stbi_load_from_memory(
        bytes, static_cast<int>(size), &decoded.width, &decoded.height, &decoded.channels, 0));
    if (!pixels || decoded.width != out.width || decoded.height != out.height || decoded.channels <= 0) return {};
    out = decoded;
    const size_t n = static_cast<size_t>(out.width) * static_cast<size_t>(out.height) *
                     static_cast<size_t>(out.channels);
    return std::vector<unsigned char>(pixels.get(), pixels.get() + n);
}

}  // namespace

namespace textureImage {

ImageFormat formatOf(const unsigned char* bytes, size_t size) {
    if (!bytes) return ImageFormat::Unknown;
    if (startsWith(bytes, size, "\xFF\xD8\xFF", 3)) return ImageFormat::Jpeg;
    if (startsWith(bytes, size, "\x89PNG\r\n\x1A\n", 8)) return ImageFormat::Png;
    return ImageFormat::Other;
}

bool readSize(const unsigned char* bytes, size_t size, ImageSize& out) {
    out = {};
    ImageSize s;
    bool ok = false;
    switch (formatOf(bytes, size)) {
    case ImageFormat::Jpeg: {
        JpegHandle jpeg;
        ok = jpegSize(jpeg, bytes, size, s);
        break;
    }
    case ImageFormat::Png: {
        PngImage png;
        ok = pngSize(png, bytes, size, s);
        break;
    }
    case ImageFormat::Other:
        ok = stbSize(bytes, size, s) &&
             static_cast<uint64_t>(s.width) * static_cast<uint64_t>(s.height) <= kMaxPixelsPerByte * size &&
             (!startsWith(bytes, size, "#?", 2) || radianceScanlinesComplete(bytes, size, s.width, s.height));
        break;
    case ImageFormat::Unknown: break;
    }
    out = s;
    return ok;
}

std::vector<unsigned char> decode(const unsigned char* bytes, size_t size, ImageSize& out) {
    out = {};
    ImageSize s;
    if (!readSize(bytes, size, s)) return {};
    std::vector<unsigned char> pixels;
    try {
        switch (formatOf(bytes, size)) {
        case ImageFormat::Jpeg: pixels = decodeJpeg(bytes, size, s); break;
        case ImageFormat::Png: pixels = decodePng(bytes, size, s); break;
        case ImageFormat::Other: pixels = decodeStb(bytes, size, s); break;
        case ImageFormat::Unknown: break;
        }
    } catch (const std::bad_alloc&) {
        pixels.clear();
    }
    out = s;
    return pixels;
}

}  // namespace textureImage
