/*
 * Checks `hugepages::tunablesToStartWith`, which takes the kernel's transparent huge page setting
 * text and the current tunables (null when unset). It returns the tunables to restart with only
 * when the bracketed choice is madvise and `glibc.malloc.hugetlb` is not already present. Other
 * tunables are kept, joined with ':'.
 */
#include <gtest/gtest.h>

#include "platform/memory/HugePages.h"

namespace {

struct Case {
    const char* name;
    const char* thp;
    const char* tunables;  // null: unset
    const char* wanted;    // null: no restart
};

const Case kCases[] = {
    {"on request, nothing set", "always [madvise] never\n", nullptr, "glibc.malloc.hugetlb=1"},
    {"on request, empty setting", "always [madvise] never\n", "", "glibc.malloc.hugetlb=1"},
    {"on request, other tunables kept", "always [madvise] never\n", "glibc.malloc.check=3",
     "glibc.malloc.check=3:glibc.malloc.hugetlb=1"},
    {"already chosen by the user", "always [madvise] never\n", "glibc.malloc.hugetlb=0", nullptr},
    {"already started with it", "always [madvise] never\n", "glibc.malloc.check=3:glibc.malloc.hugetlb=1",
     nullptr},
    {"always on: nothing to ask", "[always] madvise never\n", nullptr, nullptr},
    {"never", "always madvise [never]\n", nullptr, nullptr},
    {"no such kernel setting", "", nullptr, nullptr},
};

TEST(HugePages, RestartsOnlyWhenTheKernelWaitsToBeAskedAndNobodyChose) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto got = hugepages::tunablesToStartWith(c.thp, c.tunables);
        if (!c.wanted) {
            // gtest streams the message only when the expectation fails, that is when `got` holds
            // a value, so the dereference is reached only then.
            EXPECT_FALSE(got.has_value()) << *got;
        } else {
            ASSERT_TRUE(got.has_value());
            EXPECT_EQ(*got, c.wanted);
        }
    }
}

}  // namespace
