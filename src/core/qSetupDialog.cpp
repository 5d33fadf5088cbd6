/*
 * Builds the start-up dialog's lists and turns the user's choices back into settings. fillModes
 * and fillSamples must run first, because preselectMode and start read the videoModes and
 * sampleCounts tables they leave behind. The item numbers the dialog passes are indexes into those
 * tables. Modes arrive through a callback, so these rules run without a real display.
 */
#include "core/qSetupDialog.h"

#include <cstdio>

// Gives the static constexpr array storage, which pre-C++17 builds need when it is indexed at run
// time, as in start.
constexpr int qSetupDialog::textureSizes[3];

std::vector<std::string> qSetupDialog::fillModes(const std::function<bool(int, DisplayMode&)>& enumerate,
                                                 int colorBits) {
    videoModes.clear();
    std::vector<std::string> items;
    DisplayMode mode{};
    // Stops at the first index that enumerate rejects, or once 4096 modes are kept; skipped modes
    // do not count towards that limit.
    for (int index = 0; static_cast<int>(videoModes.size()) < maxVideoModes && enumerate(index, mode); ++index) {
        // Both sides must be strictly larger: 800 x 600 is kept, while 640 x 480 and 1024 x 480
        // are dropped.
        if (mode.bitsPerPel != colorBits || mode.width <= 640 || mode.height <= 480) continue;
        if (!videoModes.empty()) {
            const VideoMode& last = videoModes.back();
            // Only a repeat of the entry kept last is dropped; equal modes with a different mode
            // between them are both listed.
            if (last.width == mode.width && last.height == mode.height && last.frequency == mode.frequency) continue;
        }
        VideoMode taken{mode.width, mode.height, mode.frequency};
        videoModes.push_back(taken);
        items.push_back(modeText(taken));
    }
    return items;
}

std::string qSetupDialog::modeText(const VideoMode& mode) {
    char buffer[500];
    std::snprintf(buffer, sizeof buffer, "%d x %d %d Hz", mode.width, mode.height, mode.frequency);
    return buffer;
}

int qSetupDialog::preselectMode(int width, int height, int hz, int screenWidth, int screenHeight,
                                bool& fullscreen) const {
    for (size_t i = 0; i < videoModes.size(); ++i) {
        const VideoMode& m = videoModes[i];
        if (m.width == width && m.height == height && m.frequency == hz) return static_cast<int>(i);
    }
    for (size_t i = 0; i < videoModes.size(); ++i) {
        const VideoMode& m = videoModes[i];
        // The fallback looks only for the screen's own size at 60 Hz. Only this match sets
        // fullscreen; the exact match above leaves the flag as it was.
        if (m.width == screenWidth && m.height == screenHeight && m.frequency == 60) {
            fullscreen = true;
            return static_cast<int>(i);
        }
    }
    return videoModes.empty() ? -1 : 0;
}

int qSetupDialog::textureItem(int texture) {
    for (int i = 0; i < 3; ++i)
        if (textureSizes[i] == texture) return i;
    return -1;
}

std::vector<std::string> qSetupDialog::fillSamples(int maxSamples) {
    std::vector<std::string> items;
    // Entry 0 is 0 (no multisampling), so sampleCounts[k] is k, and list item i stands for i + 1
    // samples.
    sampleCounts.assign(1, 0);
    for (int n = 1; n <= maxSamples; ++n) {
        sampleCounts.push_back(n);
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%d x", n);
        items.push_back(buffer);
    }
    return items;
}

int qSetupDialog::sampleItem(int multisample, int maxSamples) {
    if (multisample < 1 || multisample > maxSamples) return -1;
    // The list starts at "1 x", so a count of 4 selects item 3.
    return multisample - 1;
}

void qSetupDialog::start(const SetupChoices& choices, SetupSettings& settings) const {
    settings.vsync = choices.vsync;
    settings.fullscreen = choices.fullscreen;
    // A selection outside the table leaves width, height and hz as they were; an unknown texture
    // item likewise leaves texture.
    if (choices.modeItem >= 0 && choices.modeItem < static_cast<int>(videoModes.size())) {
        const VideoMode& m = videoModes[static_cast<size_t>(choices.modeItem)];
        settings.width = m.width;
        settings.height = m.height;
        settings.hz = m.frequency;
    }
    if (choices.textureItem >= 0 && choices.textureItem < 3) settings.texture = textureSizes[choices.textureItem];
    // No selection (-1) gives index 0 and count 0, and item 2 gives count 3. Below -1, or past the
    // table, gives 0.
    size_t sample = static_cast<size_t>(choices.sampleItem + 1);
    settings.multisample = (choices.sampleItem >= -1 && sample < sampleCounts.size()) ? sampleCounts[sample] : 0;
}
