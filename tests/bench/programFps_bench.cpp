// The real program playing the sample show: BM_ProgramFps/<size>/<part> runs
// build/tramodine in a window of that size with vsync off through the part's
// whole window, as a viewer sees it, and averages the frames a second that
// its debug title counts ("act": the frames of the last whole second) from
// its second second on; against four and a half seconds of the same run with
// every part switched off (clear, title and swap: the program's bare frame).
// Counters: fps, bare_fps, ratio (the part's frame time over the bare one).
// Needs a display (scripts/bench runs it under xvfb-run when there is none).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <regex>
#include <string>
#include <thread>

#include "support/ProgramRunner.h"
#include "support/ShowParts.h"
#include "support/TestSupport.h"

namespace {

using testsupport::ProgramRunner;

const std::string kArchive = std::string(MORVANE_BINARY_DIR) + "/sample/data.dat";

struct Size {
    int width, height;
};

// demo.xml playing [from, to] at that size, vsync off, frames a second in the title.
std::string patched(std::string xml, const Size& size, double from, double to, bool parts) {
    auto replace = [&xml](const std::string& pattern, const std::string& with) {
        xml = std::regex_replace(xml, std::regex(pattern), with, std::regex_constants::format_first_only);
    };
    replace("width=\"[0-9]+\" height=\"[0-9]+\"",
            "width=\"" + std::to_string(size.width) + "\" height=\"" + std::to_string(size.height) + "\"");
    replace("vsync=\"[^\"]*\"", "vsync=\"0\"");
    replace("<debug title=\"[^\"]*\"", "<debug title=\"fps\"");
    replace("<music ", "<music start=\"" + std::to_string(from) + "\" ");
    replace("<part name=\"demo\" start=\"[^\"]*\" end=\"[^\"]*\"",
            "<part name=\"demo\" start=\"0\" end=\"" + std::to_string(to) + "\"");
    if (!parts) xml = std::regex_replace(xml, std::regex("enable=\"1\""), "enable=\"0\"");
    return xml;
}

// The mean of the "act" frames a second that the program's title shows,
// read four times a second from two seconds after it first showed one; 0
// when it showed none.
double runAndCount(const std::map<std::string, std::string>& entries) {
    ProgramRunner program;
    program.writeArchive(entries, true);
    if (!program.start()) return 0;
    const std::string window = program.waitForProgramWindow(60);
    static const std::regex act("act=([0-9]+)");
    double sum = 0;
    int readings = 0, skip = 8;
    while (!window.empty() && program.running()) {
        std::smatch m;
        const std::string title = ProgramRunner::windowTitle(window);
        if (std::regex_search(title, m, act) && skip-- <= 0) {
            sum += std::atof(m[1].str().c_str());
            ++readings;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    program.wait(30);
    return readings > 0 ? sum / readings : 0;
}

void programFps(benchmark::State& state, Size size, testsupport::PartWindow part) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("needs a display");
        return;
    }
    std::map<std::string, std::string> entries = testsupport::readZip(kArchive);
    const std::string xml = entries["data/demo.xml"];
    const double middle = (part.start + part.end) / 2;
    double fps = 0, bare = 0;
    for (auto _ : state) {
        entries["data/demo.xml"] = patched(xml, size, part.start, part.end, true);
        fps += runAndCount(entries);
        entries["data/demo.xml"] = patched(xml, size, middle - 2, middle + 2.5, false);
        bare += runAndCount(entries);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["fps"] = fps / n;
    state.counters["bare_fps"] = bare / n;
    state.counters["ratio"] = fps > 0 ? bare / fps : 0;
}

const bool registered = [] {
    if (access(kArchive.c_str(), R_OK) != 0) return false;
    const std::map<std::string, std::string> entries = testsupport::readZip(kArchive);
    auto xml = entries.find("data/demo.xml");
    if (xml == entries.end()) return false;
    for (const Size size : {Size{640, 480}, Size{800, 600}})
        for (const testsupport::PartWindow& part : testsupport::enabledParts(xml->second)) {
            const std::string name = "BM_ProgramFps/" + std::to_string(size.width) + "x" +
                                     std::to_string(size.height) + "/" + part.name;
            benchmark::RegisterBenchmark(name.c_str(), programFps, size, part)
                ->Iterations(1)
                ->Unit(benchmark::kSecond)
                ->UseRealTime();
        }
    return true;
}();

}  // namespace
