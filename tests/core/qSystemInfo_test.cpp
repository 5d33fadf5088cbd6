// Processor name, clock and memory totals from /proc texts.
#include <gtest/gtest.h>

#include "core/qSystemInfo.h"

namespace {
// Two processor blocks laid out as in /proc/cpuinfo, with tab-padded keys; only the first block
// has a vendor_id line.
const char* const kTwoCpus =
    "processor\t: 0\n"
    "vendor_id\t: GenuineIntel\n"
    "model name\t: Intel(R) Xeon(R) CPU @ 2.20GHz\n"
    "cpu MHz\t\t: 2199.998\n"
    "\n"
    "processor\t: 1\n"
    "model name\t: Second Name\n"
    "cpu MHz\t\t: 1800.5\n"
    "\n";
}  // namespace

// The first processor's "model name" is preferred. Without it, a "Processor", "cpu" or "Hardware"
// line is used, even one after a blank line. An empty text, or lines with no colon, give an empty
// name.
TEST(SystemInfoParse, CpuName) {
    struct Case {
        const char* what;
        const char* text;
        const char* name;
    };
    const Case cases[] = {
        {"first processor's model name", kTwoCpus, "Intel(R) Xeon(R) CPU @ 2.20GHz"},
        {"Processor line when there is no model name", "processor : 0\nProcessor : ARMv7 rev 4 (v7l)\n", "ARMv7 rev 4 (v7l)"},
        {"cpu line on other machines", "processor\t: 0\ncpu\t\t: POWER9 (raw)\n", "POWER9 (raw)"},
        {"name in a trailing block", "processor : 0\nBogoMIPS : 50\n\nHardware : BCM2835\n", "BCM2835"},
        {"nothing", "", ""},
        {"no colon", "garbage without separators\n", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(qSystemInfo::parseCpuName(c.text), c.name) << c.what;
}

TEST(SystemInfoParse, CpuMHzPerProcessor) {
    DWORD mhz = 0;
    EXPECT_TRUE(qSystemInfo::parseCpuMHz(kTwoCpus, 0, mhz));
    // The fraction is dropped, not rounded: 2199.998 becomes 2199.
    EXPECT_EQ(mhz, 2199u);
    EXPECT_TRUE(qSystemInfo::parseCpuMHz(kTwoCpus, 1, mhz));
    EXPECT_EQ(mhz, 1800u);
    // mhz is set to 7 first to show that a failed parse leaves the output alone.
    mhz = 7;
    // The processor index counts blocks, so 2 is past the two blocks, and a negative index also
    // fails.
    EXPECT_FALSE(qSystemInfo::parseCpuMHz(kTwoCpus, 2, mhz));
    EXPECT_FALSE(qSystemInfo::parseCpuMHz(kTwoCpus, -1, mhz));
    EXPECT_FALSE(qSystemInfo::parseCpuMHz("processor : 0\ncpu MHz : fast\n", 0, mhz));
    EXPECT_EQ(mhz, 7u);
}

TEST(SystemInfoParse, MemInfo) {
    uint64_t total = 0, available = 0;
    // The values are in kB and get multiplied by 1024, and available comes from MemAvailable
    // rather than MemFree.
    EXPECT_TRUE(qSystemInfo::parseMemInfo("MemTotal:       16384000 kB\nMemFree:  100 kB\nMemAvailable:   8192000 kB\n",
                                          total, available));
    EXPECT_EQ(total, 16384000ull * 1024);
    EXPECT_EQ(available, 8192000ull * 1024);
    // Without a MemAvailable line, MemFree gives the available figure.
    EXPECT_TRUE(qSystemInfo::parseMemInfo("MemTotal: 2048 kB\nMemFree: 1024 kB\n", total, available));
    EXPECT_EQ(available, 1024ull * 1024);
    // A MemTotal that is missing or not a number makes the whole parse fail.
    EXPECT_FALSE(qSystemInfo::parseMemInfo("MemFree: 1024 kB\n", total, available));
    EXPECT_FALSE(qSystemInfo::parseMemInfo("MemTotal: lots\n", total, available));
}

TEST(SystemInfoParse, MebibyteRounding) {
    const uint64_t mib = 1ull << 20;
    EXPECT_EQ(qSystemInfo::mebibytesRoundedUp(mib), 1u);
    EXPECT_EQ(qSystemInfo::mebibytesRoundedUp(mib + 1), 2u);
    EXPECT_EQ(qSystemInfo::mebibytesRoundedUp(0), 0u);
    EXPECT_EQ(qSystemInfo::mebibytesRoundedDown(mib - 1), 0u);
    EXPECT_EQ(qSystemInfo::mebibytesRoundedDown(mib), 1u);
    // 64 GiB is 2^36 bytes, which makes 2^16 = 65536 MiB.
    EXPECT_EQ(qSystemInfo::mebibytesRoundedUp(64ull << 30), 65536u);
}

TEST(SystemInfo, ReadsThisMachine) {
    qSystemInfo info;
    info.read();
    EXPECT_GT(info.totalMemory, 0u);
    EXPECT_LE(info.availableMemory, info.totalMemory);
    // read leaves cpuClocks empty, so each clock has to be asked for on its own.
    EXPECT_TRUE(info.cpuClocks.empty());
    size_t before = info.cpuClocks.size();
    // An index of 100000 returns 0 and adds nothing to cpuClocks.
    EXPECT_EQ(info.readCpuMHz(100000), 0u);
    EXPECT_EQ(info.cpuClocks.size(), before);
}
