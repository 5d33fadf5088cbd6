#pragma once
// Images made in the test, and the global archive opened on them.
#include <stb_image_write.h>
#include <unzip.h>

#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/qFileSystem.h"
#include "support/TestSupport.h"

namespace testsupport {

// Pixels of width x height x channels, top row first.
struct Image {
    int width = 0, height = 0, channels = 0;
    std::vector<unsigned char> pixels;
    unsigned char* at(int x, int y) {
        return pixels.data() + (static_cast<size_t>(y) * width + x) * channels;
    }
};

inline Image solidImage(int width, int height, std::initializer_list<unsigned char> colour) {
    Image img{width, height, static_cast<int>(colour.size()), {}};
    for (int i = 0; i < width * height; ++i) img.pixels.insert(img.pixels.end(), colour);
    return img;
}

// Top half one colour, bottom half the other.
inline Image twoBandImage(int width, int height, std::initializer_list<unsigned char> top,
                          std::initializer_list<unsigned char> bottom) {
    Image img{width, height, static_cast<int>(top.size()), {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) img.pixels.insert(img.pixels.end(), y < height / 2 ? top : bottom);
    return img;
}

inline void appendTo(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

inline std::string encodePng(const Image& img) {
    std::string out;
    stbi_write_png_to_func(appendTo, &out, img.width, img.height, img.channels, img.pixels.data(),
                           img.width * img.channels);
    return out;
}

inline std::string encodeBmp(const Image& img) {
    std::string out;
    stbi_write_bmp_to_func(appendTo, &out, img.width, img.height, img.channels, img.pixels.data());
    return out;
}

// Run-length encoded, as stb_image_write writes TGA files by default.
inline std::string encodeTga(const Image& img) {
    std::string out;
    stbi_write_tga_to_func(appendTo, &out, img.width, img.height, img.channels, img.pixels.data());
    return out;
}

inline std::string encodeJpeg(const Image& img, int quality = 100) {
    std::string out;
    stbi_write_jpg_to_func(appendTo, &out, img.width, img.height, img.channels, img.pixels.data(), quality);
    return out;
}

// Writes "data.dat" of the entries into a fresh folder and opens the global
// file system on it; the folder lives until the process ends.
inline void openArchive(const std::map<std::string, std::string>& entries) {
    static std::unique_ptr<TempDir> dir;
    if (fileSystem.archive) {
        unzClose(fileSystem.archive);
        fileSystem.archive = nullptr;
    }
    dir = std::make_unique<TempDir>();
    writeZip(dir->file("data.dat"), entries);
    ScopedChdir cd(dir->path());
    fileSystem.open();
}

}  // namespace testsupport
