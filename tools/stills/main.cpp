// Stills of the sample show: show_stills <folder> <width>x<height> [seconds...]
// draws the sample show (build/sample/data.dat) in this process on SDL's
// offscreen driver and writes the frame at each show time as
// <folder>/<part>_<seconds>.png, the same picture for the same time on every
// run (see support/ShowFrames.h). Without times: two a part, a third and two
// thirds into its window, away from the cross-fades. Prints each file written.
#include <stb_image_write.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/globals.h"
#include "platform/cg/CgCompiler.h"
#include "support/SampleShowStart.h"
#include "support/ShowFrames.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: show_stills <folder> <width>x<height> [seconds...]\n");
    return 2;
}

std::string stillName(const qPart* part, float time) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%06.2f", static_cast<double>(time));
    return std::string(part ? part->name : "between") + "_" + seconds + ".png";
}

// Top row first, as PNG files store them.
bool writePng(const std::string& path, int width, int height, const showframes::Pixels& bottomUp) {
    std::vector<unsigned char> rows(bottomUp.size());
    const size_t row = static_cast<size_t>(width) * 3;
    for (int y = 0; y < height; ++y)
        std::copy(bottomUp.begin() + static_cast<std::ptrdiff_t>(row * static_cast<size_t>(height - 1 - y)),
                  bottomUp.begin() + static_cast<std::ptrdiff_t>(row * static_cast<size_t>(height - y)),
                  rows.begin() + static_cast<std::ptrdiff_t>(row * static_cast<size_t>(y)));
    return stbi_write_png(path.c_str(), width, height, 3, rows.data(), static_cast<int>(row)) != 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    // As the program does: compiles fork their workers from small processes.
    cgx::startCompiler();
    const std::string folder = argv[1];
    int width = 0, height = 0;
    if (std::sscanf(argv[2], "%dx%d", &width, &height) != 2 || width < 16 || height < 16 || width > 4096 ||
        height > 4096)
        return usage();
    std::vector<float> times;
    for (int i = 3; i < argc; ++i) {
        char* end = nullptr;
        const float t = std::strtof(argv[i], &end);
        if (!end || *end || !(t >= 0)) return usage();
        times.push_back(t);
    }

    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const std::string error = testsupport::startSampleShow([&] {
        mainWindow.width = width;
        mainWindow.height = height;
    });
    if (!error.empty()) {
        std::fprintf(stderr, "show_stills: %s\n", error.c_str());
        return 1;
    }
    if (times.empty())
        for (const qPart* part : demo.parts)
            for (float share : {1 / 3.0f, 2 / 3.0f}) times.push_back(part->start + (part->end - part->start) * share);

    for (float t : times) {
        const showframes::Pixels px = showframes::still(t);
        const std::string path = folder + "/" + stillName(showframes::partAt(t), t);
        if (!writePng(path, width, height, px)) {
            std::fprintf(stderr, "show_stills: cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("%s\n", path.c_str());
        std::fflush(stdout);
    }
    return 0;
}
