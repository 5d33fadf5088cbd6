#include "ToneMp3.h"

#include <lame.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace testsupport {

std::string toneMp3(int rate, int channels, long frames, double frequency, double amplitude) {
    lame_global_flags* lame = lame_init();
    if (!lame) throw std::runtime_error("lame_init failed");
    lame_set_in_samplerate(lame, rate);
    lame_set_out_samplerate(lame, rate);
    lame_set_num_channels(lame, channels);
    lame_set_mode(lame, channels == 1 ? MONO : JOINT_STEREO);
    lame_set_brate(lame, 128);
    lame_set_quality(lame, 7);
    lame_set_bWriteVbrTag(lame, 1);
    if (lame_init_params(lame) < 0) {
        lame_close(lame);
        throw std::runtime_error("lame_init_params failed");
    }
    const double pi = std::acos(-1.0);
    std::vector<short> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
    for (long i = 0; i < frames; ++i) {
        double v = amplitude * std::sin(2.0 * pi * frequency * static_cast<double>(i) / rate);
        left[static_cast<size_t>(i)] = right[static_cast<size_t>(i)] = static_cast<short>(std::lround(v * 32767.0));
    }
    std::vector<unsigned char> out(static_cast<size_t>(1.25 * frames + 7200) + 16384);
    std::string mp3;
    const long chunk = 4096;
    for (long at = 0; at < frames; at += chunk) {
        int n = static_cast<int>(std::min(chunk, frames - at));
        int got = lame_encode_buffer(lame, left.data() + at, right.data() + at, n, out.data(),
                                     static_cast<int>(out.size()));
        if (got < 0) throw std::runtime_error("lame_encode_buffer failed");
        mp3.append(reinterpret_cast<char*>(out.data()), static_cast<size_t>(got));
    }
    int got = lame_encode_flush(lame, out.data(), static_cast<int>(out.size()));
    if (got > 0) mp3.append(reinterpret_cast<char*>(out.data()), static_cast<size_t>(got));
    // The info frame at the start carries the encoder delay and padding.
    std::vector<unsigned char> tag(4096);
    size_t tagSize = lame_get_lametag_frame(lame, tag.data(), tag.size());
    if (tagSize > 0 && tagSize <= mp3.size()) mp3.replace(0, tagSize, reinterpret_cast<char*>(tag.data()), tagSize);
    lame_close(lame);
    return mp3;
}

}  // namespace testsupport
