// Images: the size read first, then the decode and the loader's own steps
// on the pixels (widening, flipping, power-of-two sides).
#include <vector>

#include "FuzzSupport.h"
#include "assets/qTexture.h"

namespace {
// Larger images are correct input but cost more memory than one run should.
constexpr long long kMostPixels = 1 << 20;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    textureImage::ImageSize declared;
    if (!textureImage::readSize(data, size, declared)) return 0;
    if (static_cast<long long>(declared.width) * declared.height > kMostPixels) return 0;
    textureImage::ImageSize s;
    std::vector<unsigned char> decoded = textureImage::decode(data, size, s);
    if (decoded.empty()) return 0;
    if (s.width != declared.width || s.height != declared.height || s.channels < 1 || s.channels > 4 ||
        decoded.size() != static_cast<size_t>(s.width) * s.height * s.channels)
        __builtin_trap();  // the decode must give what the size promised
    std::vector<unsigned char> pixels = textureImage::expand(decoded.data(), s.width, s.height, s.channels);
    textureImage::flipRows(pixels.data(), s.width, s.height, textureImage::expandedChannels(s.channels));
    textureImage::powerOfTwoBelow(s.width);
    return 0;
}
