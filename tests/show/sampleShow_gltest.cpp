// The sample show started in this process as the program starts it, on SDL's
// offscreen driver, where a buffer swap presents nothing. It configures the
// process-wide objects from build/sample/data.dat.
#include <gtest/gtest.h>

#include <epoxy/gl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/globals.h"
#include "platform/memory/AddressSanitizer.h"
#include "show/SampleShow.h"
#include "support/PrivateDisplay.h"

namespace {

// Resident memory of this process in MB.
double residentMegabytes() {
    long pages = 0, resident = 0;
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return -1;
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = -1;
    std::fclose(f);
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

}  // namespace

TEST(SampleShowOffscreen, MemoryStaysFlatAndFramesAreDrawn) {
    ASSERT_TRUE(showtest::startSampleShow());
    // The clock counts frames: 6.5 s of show are 66 frames on any machine.
    testsupport::ScopedEnv stepped("MORVANE_FRAME_STEP", "0.1");
    music.play();
    progressScreen.step("START DEMO");

    // Nothing reads the frames while memory is measured: the show's own swaps
    // alone must get its drawing to the driver. Then two frames are read.
    struct Sample {
        float time;
        double megabytes = 0;
        std::vector<unsigned char> pixels;
    };
    Sample memoryFrom{0.0f, 0, {}}, memoryTo{4.5f, 0, {}}, frameA{4.5f, 0, {}}, frameB{6.5f, 0, {}};
    int frames = 0;
    runMessageLoop(mainWindow.msg, [&] {
        mainWindow.frame();
        ++frames;
        if (memoryFrom.megabytes == 0 && music.time >= memoryFrom.time) {
            memoryFrom.megabytes = residentMegabytes();
        } else if (memoryTo.megabytes == 0 && music.time >= memoryTo.time) {
            memoryTo.megabytes = residentMegabytes();
            frameA.pixels = showtest::windowPixels();
        } else if (!frameA.pixels.empty() && music.time >= frameB.time) {
            frameB.pixels = showtest::windowPixels();
            PostQuitMessage(0);
        }
    });

    ASSERT_FALSE(frameB.pixels.empty()) << "the show ended before " << frameB.time << " s";
    EXPECT_GT(frames, 30);
    // AddressSanitizer holds freed memory back for a while: resident memory
    // then says nothing of what the show keeps.
    if (!sanitizers::kAddressSanitizer) {
        EXPECT_LT(memoryTo.megabytes - memoryFrom.megabytes, 64.0)
            << memoryFrom.megabytes << " MB at " << memoryFrom.time << " s, " << memoryTo.megabytes << " MB at "
            << memoryTo.time << " s, " << frames << " frames";
    }
    // The opening fade takes the loading picture down to black over its first seconds.
    EXPECT_NE(frameA.pixels, frameB.pixels) << "the frames at " << frameA.time << " s and " << frameB.time
                                            << " s look alike";
}
