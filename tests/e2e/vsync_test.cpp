// Vertical sync under Xvfb, which refuses a swap interval: with vsync on the
// window layer paces the frames to the window's refresh rate, with it off the
// show runs free. The rate is set so low that a free-running show of black
// frames outruns it many times over even on a slow, loaded machine: only the
// order of magnitude is checked.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <regex>
#include <string>
#include <thread>

#include "support/ProgramRunner.h"
#include "support/ShowArchive.h"

using namespace testsupport;

namespace {

constexpr int kHz = 2;

// CPU seconds the process has used, its threads included; -1 when unknown.
double cpuSeconds(int pid) {
    std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (!f) return -1;
    char line[2048] = {};
    bool read = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    // Fields after the parenthesised name: state is field 3, utime 14 and stime 15.
    const char* rest = read ? std::strrchr(line, ')') : nullptr;
    unsigned long user = 0, system = 0;
    if (!rest || std::sscanf(rest + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &user, &system) != 2)
        return -1;
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct Pace {
    int framesPerSecond = -1;  // the debug title's last measurement
    double cores = -1;         // CPU use over the same seconds
};

// An unchanging show (no music, black frames after the opening fade) with
// the frame rate in its title, measured after it has run a few seconds.
Pace measure(bool vsync) {
    ProgramRunner p;
    p.writeArchive(showArchive(showXml("<window hz=\"" + std::to_string(kHz) + "\"/><opengl vsync=\"" +
                                       (vsync ? "1" : "0") + "\"/><music enable=\"0\"/><debug title=\"fps\"/>")));
    Pace pace;
    if (!p.start()) return pace;
    std::string window = p.waitForProgramWindow(30);
    if (window.empty()) return pace;
    std::this_thread::sleep_for(std::chrono::seconds(8));  // past the opening fade
    auto wallFrom = std::chrono::steady_clock::now();
    double cpuFrom = cpuSeconds(p.pid());
    std::this_thread::sleep_for(std::chrono::seconds(3));
    double cpuTo = cpuSeconds(p.pid());
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallFrom).count();
    std::smatch act;
    std::string title = ProgramRunner::windowTitle(window);
    if (std::regex_search(title, act, std::regex("act=([0-9]+)"))) pace.framesPerSecond = std::stoi(act[1].str());
    if (cpuFrom >= 0 && cpuTo >= 0) pace.cores = (cpuTo - cpuFrom) / wall;
    return pace;
}

}  // namespace

TEST(Vsync, OnPacesFramesToTheRefreshRate) {
    Pace pace = measure(true);
    ASSERT_GT(pace.framesPerSecond, 0) << "no frame rate in the title";
    EXPECT_LE(pace.framesPerSecond, kHz * 3 / 2);
    EXPECT_LT(pace.cores, 1.0) << pace.framesPerSecond << " frames per second";
}

TEST(Vsync, OffRunsFree) {
    Pace pace = measure(false);
    ASSERT_GT(pace.framesPerSecond, 0) << "no frame rate in the title";
    EXPECT_GT(pace.framesPerSecond, kHz * 3);
}
