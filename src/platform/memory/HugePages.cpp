#include "platform/memory/HugePages.h"
#include "platform/memory/AddressSanitizer.h"

#include <sys/prctl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace hugepages {

namespace {

constexpr const char* kTunable = "glibc.malloc.hugetlb";

std::string readAll(const char* path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

std::optional<std::string> tunablesToStartWith(const std::string& thpSetting, const char* tunables) {
    if (thpSetting.find("[madvise]") == std::string::npos) return std::nullopt;
    const std::string current = tunables ? tunables : "";
    if (current.find(kTunable) != std::string::npos) return std::nullopt;
    return (current.empty() ? "" : current + ":") + kTunable + "=1";
}

void restartWithHugePages(char** argv) {
    if (sanitizers::kAddressSanitizer || !argv || !argv[0]) return;
    const char* before = std::getenv("GLIBC_TUNABLES");
    const std::string previous = before ? before : "";
    const std::optional<std::string> wanted =
        tunablesToStartWith(readAll("/sys/kernel/mm/transparent_hugepage/enabled"), before);
    if (!wanted || setenv("GLIBC_TUNABLES", wanted->c_str(), 1) != 0) return;
    execv("/proc/self/exe", argv);
    // Not started again: on as before.
    if (before)
        setenv("GLIBC_TUNABLES", previous.c_str(), 1);
    else
        unsetenv("GLIBC_TUNABLES");
}

void endHugePages() {
    if (const char* tunables = std::getenv("GLIBC_TUNABLES"))
        if (std::string(tunables).find(std::string(kTunable) + "=1") != std::string::npos)
            prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0);
}

}  // namespace hugepages
