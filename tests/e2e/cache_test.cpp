// The real program and its disk cache: where it keeps its entries, that a
// later run uses them, and that it runs as well where nothing can be kept.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <set>
#include <string>

#include "support/ProgramRunner.h"
#include "support/TestSupport.h"

using testsupport::ProgramResult;
using testsupport::ProgramRunner;

namespace {

const std::string kSampleArchive = std::string(MORVANE_BINARY_DIR) + "/sample/data.dat";

// The sample show to its first frame with XDG_CACHE_HOME (and HOME) as given.
ProgramResult firstFrame(const std::string& cacheHome, const std::string& home = "") {
    ProgramRunner p;
    p.setEnv("MORVANE_FRAMES", "1");
    p.setEnv("MORVANE_GL_CHECK", "1");
    if (cacheHome.empty()) p.unsetEnv("XDG_CACHE_HOME");
    else p.setEnv("XDG_CACHE_HOME", cacheHome);
    if (!home.empty()) p.setEnv("HOME", home);
    EXPECT_EQ(symlink(kSampleArchive.c_str(), (p.workDir() + "/data.dat").c_str()), 0);
    return p.run(120);
}

// "kind/name" of every entry under a cache folder.
std::set<std::string> entriesUnder(const std::string& folder) {
    std::set<std::string> names;
    DIR* kinds = opendir(folder.c_str());
    if (!kinds) return names;
    while (const dirent* k = readdir(kinds)) {
        if (k->d_name[0] == '.') continue;
        if (DIR* d = opendir((folder + "/" + k->d_name).c_str())) {
            while (const dirent* e = readdir(d))
                if (e->d_name[0] != '.') names.insert(std::string(k->d_name) + "/" + e->d_name);
            closedir(d);
        }
    }
    closedir(kinds);
    return names;
}

size_t countOf(const std::set<std::string>& names, const std::string& kind) {
    size_t n = 0;
    for (const std::string& name : names) n += name.rfind(kind + "/", 0) == 0;
    return n;
}

}  // namespace

TEST(ProgramCache, KeptUnderXdgCacheHomeAndUsedByTheNextRun) {
    if (access(kSampleArchive.c_str(), R_OK) != 0) GTEST_SKIP() << "no sample archive " << kSampleArchive;
    testsupport::TempDir dir;
    const std::string cacheHome = dir.file("not/made/yet");
    ProgramResult first = firstFrame(cacheHome);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(first.err, "");
    const std::set<std::string> kept = entriesUnder(cacheHome + "/tramodine");
    EXPECT_GT(countOf(kept, "cg-stage"), 0u);
    EXPECT_GT(countOf(kept, "cg-preprocess"), 0u);
    EXPECT_GT(countOf(kept, "texture"), 0u);
    EXPECT_EQ(countOf(kept, "cg-stage") + countOf(kept, "cg-preprocess") + countOf(kept, "texture"), kept.size());

    // The next run finds every entry it needs: it writes none.
    ProgramResult next = firstFrame(cacheHome);
    ASSERT_EQ(next.exitCode, 0) << next.err;
    EXPECT_EQ(next.err, "");
    EXPECT_EQ(entriesUnder(cacheHome + "/tramodine"), kept);

    // Without XDG_CACHE_HOME the folder is ~/.cache/tramodine.
    const std::string home = dir.file("home");
    ProgramResult inHome = firstFrame("", home);
    ASSERT_EQ(inHome.exitCode, 0) << inHome.err;
    EXPECT_EQ(entriesUnder(home + "/.cache/tramodine").size(), kept.size());
}

TEST(ProgramCache, RunsWhereNothingCanBeKept) {
    if (access(kSampleArchive.c_str(), R_OK) != 0) GTEST_SKIP() << "no sample archive " << kSampleArchive;
    testsupport::TempDir dir;
    testsupport::writeFile(dir.file("a file"), "x");
    for (const std::string& cacheHome : {dir.file("a file"), dir.file("a file/below it")}) {
        SCOPED_TRACE(cacheHome);
        ProgramResult r = firstFrame(cacheHome);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
    }
    EXPECT_EQ(testsupport::readFile(dir.file("a file")), "x");
}
