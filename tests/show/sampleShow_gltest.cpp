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
#include "support/TestSupport.h"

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

// The RGB bytes of the window's last frame.
std::vector<unsigned char> framePixels() {
    std::vector<unsigned char> px(static_cast<size_t>(mainWindow.width) * mainWindow.height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, mainWindow.width, mainWindow.height, GL_RGB, GL_UNSIGNED_BYTE, px.data());
    return px;
}

}  // namespace

TEST(SampleShowOffscreen, MemoryStaysFlatAndFramesAreDrawn) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    testsupport::ScopedChdir cd(std::string(MORVANE_BINARY_DIR) + "/sample");

    // The program's start-up sequence.
    fileSystem.open();
    ASSERT_TRUE(engine.load("data\\demo.xml"));
    mainWindow.dialog = false;
    // Free-running, so that frames the driver only queued would pile up by
    // hundreds of megabytes a second.
    openGL.vsync = false;
    mainWindow.create(SW_SHOWDEFAULT);
    openGL.createContext(mainWindow.hdc, static_cast<unsigned char>(mainWindow.colorBits));
    music.open();
    engine.children.push_back(&demo);
    demo.element = engine.element->FirstChildElement(demo.tag);
    ASSERT_NE(demo.element, nullptr);
    demo.init();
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
            frameA.pixels = framePixels();
        } else if (!frameA.pixels.empty() && music.time >= frameB.time) {
            frameB.pixels = framePixels();
            PostQuitMessage(0);
        }
    });

    ASSERT_FALSE(frameB.pixels.empty()) << "the show ended before " << frameB.time << " s";
    EXPECT_GT(frames, 30);
    EXPECT_LT(memoryTo.megabytes - memoryFrom.megabytes, 64.0)
        << memoryFrom.megabytes << " MB at " << memoryFrom.time << " s, " << memoryTo.megabytes << " MB at "
        << memoryTo.time << " s, " << frames << " frames";
    // The opening fade takes the loading picture down to black over its first seconds.
    EXPECT_NE(frameA.pixels, frameB.pixels) << "the frames at " << frameA.time << " s and " << frameB.time
                                            << " s look alike";
}
