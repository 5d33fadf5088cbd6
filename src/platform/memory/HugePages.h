#pragma once
// Start-up allocations on huge pages: the show's textures and targets fault
// in 2 MB at a time rather than 4 KB, which shortens the start-up noticeably.
// glibc does this for malloc when its tunable glibc.malloc.hugetlb=1 is set at
// process start, so the program starts itself again once with the tunable;
// once loaded, it takes 4 KB pages again, so that what it allocates and frees
// while playing does not hold memory 2 MB at a time.
#include <optional>
#include <string>

namespace hugepages {

// The GLIBC_TUNABLES value to start again with, or nothing: when the kernel
// gives huge pages only on request ("[madvise]" in `thpSetting`, the text of
// /sys/kernel/mm/transparent_hugepage/enabled) and `tunables` (the current
// GLIBC_TUNABLES, null when unset) does not already choose for hugetlb.
std::optional<std::string> tunablesToStartWith(const std::string& thpSetting, const char* tunables);

// Starts the program again from its own binary with the tunable, when it is
// wanted (not under a sanitizer, whose allocator is not glibc's); returns only
// when it did not, with the environment as it was.
void restartWithHugePages(char** argv);

// From now on, new memory in 4 KB pages (what is on huge pages stays there).
void endHugePages();

}  // namespace hugepages
