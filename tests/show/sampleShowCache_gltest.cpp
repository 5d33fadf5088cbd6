// The sample show loaded with nothing kept on disk, and again from what that
// load kept (compiled shader stages, texture levels): the frames are the same,
// pixel for pixel. Each load runs in a process of its own, this test program
// run again with MORVANE_SHOW_FRAMES naming the file for its frames.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "core/globals.h"
#include "platform/cache/DiskCache.h"
#include "platform/cg/CgCompiler.h"
#include "show/SampleShow.h"
#include "support/ProgramRunner.h"
#include "support/TestSupport.h"

namespace {

// In the run of its own: loads the show, draws frames at times spread over
// every part (in the order a viewer sees them) and writes one line a frame,
// the time and the digest of its pixels, then what came from where.
void writeFrames(const std::string& file) {
    std::ofstream out(file);
    if (!showtest::startSampleShow()) return;
    for (const qPart* part : demo.parts)
        for (float at : {0.3f, 0.8f}) {
            const float time = part->start + (part->end - part->start) * at;
            music.lastTime = time - 1.0f / 60;
            music.time = time;
            demo.update(time);
            const std::vector<unsigned char> pixels = showtest::windowPixels();
            const auto digest = diskcache::Sha256().update(pixels.data(), pixels.size()).finish();
            out << part->name << " " << time << " " << diskcache::hex(digest.data(), digest.size()) << "\n";
        }
    const diskcache::Counters kept = diskcache::counters();
    out << "compiled " << cgx::compileCount() << " found " << kept.found << " stored " << kept.stored << "\n";
}

std::string ownPath() {
    char buffer[4096] = {0};
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : "";
}

// The frames' lines and the last line of counts.
struct ShowRun {
    std::string frames, counts;
};

ShowRun runAgain(const std::string& cache, const std::string& file) {
    testsupport::ProgramRunner p(ownPath());
    p.arguments = {"--gtest_filter=SampleShowDiskCache.*"};
    p.setEnv("MORVANE_SHOW_FRAMES", file);
    p.setEnv("MORVANE_TEST_CACHE_HOME", cache);
    p.setEnv("XDG_CACHE_HOME", cache);
    const testsupport::ProgramResult r = p.run(300);
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    const std::string text = testsupport::readFile(file);
    const size_t last = text.rfind("compiled ");
    if (last == std::string::npos) return {text, ""};
    return {text.substr(0, last), text.substr(last)};
}

long count(const std::string& counts, const std::string& what) {
    std::istringstream in(counts);
    std::string word;
    long value = -1;
    while (in >> word)
        if (word == what && in >> value) return value;
    return -1;
}

}  // namespace

TEST(SampleShowDiskCache, FramesFromWhatWasKeptAreTheSame) {
    if (const char* file = std::getenv("MORVANE_SHOW_FRAMES")) {
        writeFrames(file);
        return;
    }
    testsupport::TempDir dir;
    const std::string cache = dir.file("cache");
    const ShowRun first = runAgain(cache, dir.file("first.txt"));
    const ShowRun later = runAgain(cache, dir.file("later.txt"));
    ASSERT_FALSE(first.frames.empty());
    EXPECT_EQ(later.frames, first.frames);
    // The first load kept what it made; the later one found it all and compiled nothing.
    EXPECT_GT(count(first.counts, "compiled"), 0) << first.counts;
    EXPECT_EQ(count(first.counts, "found"), 0) << first.counts;
    EXPECT_GT(count(first.counts, "stored"), 0) << first.counts;
    EXPECT_EQ(count(later.counts, "compiled"), 0) << later.counts;
    EXPECT_EQ(count(later.counts, "stored"), 0) << later.counts;
    EXPECT_GT(count(later.counts, "found"), 0) << later.counts;
}
