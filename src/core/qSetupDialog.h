#pragma once
// The start-up dialog's tables and rules, apart from any drawing: which display
// modes are listed, what is preselected, and what "start" writes back.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct VideoMode {
    int32_t width;
    int32_t height;
    int32_t frequency;
};

// One display mode as the system enumerates it.
struct DisplayMode {
    int width;
    int height;
    int bitsPerPel;
    int frequency;
};

// The settings the dialog starts from and writes back.
struct SetupSettings {
    int width = 640;
    int height = 480;
    int hz = 60;
    bool fullscreen = false;
    bool vsync = false;
    int texture = 256;
    int multisample = 0;
};

// What the user left in the controls; -1 is no selection.
struct SetupChoices {
    bool vsync = false;
    bool fullscreen = false;
    int modeItem = -1;
    int textureItem = -1;
    int sampleItem = -1;
};

class qSetupDialog {
public:
    static constexpr int maxVideoModes = 4096;
    static constexpr int textureSizes[3] = {256, 512, 1024};

    // Enumerates modes 0, 1, 2, ... until `enumerate` fails or the table is
    // full, keeping those of `colorBits` bits larger than 640 x 480 that do not
    // repeat the entry taken last. Returns the texts of the listed items.
    std::vector<std::string> fillModes(const std::function<bool(int, DisplayMode&)>& enumerate, int colorBits);
    // "%d x %d %d Hz"
    static std::string modeText(const VideoMode& mode);
    // The mode item to select: the configured mode, else the screen's size at
    // 60 Hz (which also sets fullscreen), else item 0; -1 for an empty list.
    int preselectMode(int width, int height, int hz, int screenWidth, int screenHeight, bool& fullscreen) const;
    // The item of the render-target size list, -1 for any other size.
    static int textureItem(int texture);
    // Items "%d x" for 1..maxSamples (none below 1); fills sampleCounts.
    std::vector<std::string> fillSamples(int maxSamples);
    // The item of the multisample list for a count, -1 for 0 or above maxSamples.
    static int sampleItem(int multisample, int maxSamples);
    // What "start" writes: the checks, the selected mode, size and count.
    void start(const SetupChoices& choices, SetupSettings& settings) const;

    std::vector<VideoMode> videoModes;
    std::vector<int> sampleCounts{0};
};
