#pragma once
// MP3 test music made with libmp3lame from generated tones.
#include <string>

namespace testsupport {

// An MP3 of `frames` sample frames at `rate` Hz: a sine of `frequency` Hz at
// `amplitude` (0..1) of full scale, `channels` 1 or 2, constant bit rate.
std::string toneMp3(int rate, int channels, long frames, double frequency, double amplitude = 0.5);

}  // namespace testsupport
