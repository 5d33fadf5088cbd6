/*
 * Reads the processor name, the clock and the memory size from the Linux /proc texts, with sysinfo
 * as the fallback for memory. Each "key: value" line is split at its first colon and both sides
 * are trimmed. Processor blocks are the paragraphs between blank lines. The parsers work on whole
 * texts, and read and readCpuMHz only fetch the files. A file that cannot be opened reads as
 * empty, and the parsers then report nothing found.
 */
#include "core/qSystemInfo.h"

#include <sys/sysinfo.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

std::string readText(const char* path) {
    std::ifstream in(path, std::ios::binary);
    // An unreadable file gives "", which the parsers treat as a text without entries.
    if (!in) return "";
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r\n");
    // "\t2400.000 \n" becomes "2400.000", and a text of only blanks becomes "".
    return s.substr(b, e - b + 1);
}

// Splits "key<tabs>: value" into key and value; false for lines without a colon.
bool splitLine(const std::string& line, std::string& key, std::string& value) {
    // Splits at the first colon, so a value that holds colons stays whole.
    size_t colon = line.find(':');
    if (colon == std::string::npos) return false;
    key = trim(line.substr(0, colon));
    value = trim(line.substr(colon + 1));
    return true;
}

// The lines of processor block number `index` (blocks are separated by blank lines).
std::vector<std::string> processorBlock(const std::string& cpuinfo, int index) {
    std::vector<std::string> block;
    std::istringstream in(cpuinfo);
    std::string line;
    int current = 0;
    bool any = false;
    while (std::getline(in, line)) {
        // A block closes only when it holds lines, so a run of blank lines counts as one separator
        // and leading blank lines add no empty block.
        if (trim(line).empty()) {
            if (any) {
                if (current == index) return block;
                ++current;
                block.clear();
                any = false;
            }
            continue;
        }
        any = true;
        block.push_back(line);
    }
    // The last block needs no trailing blank line; an index past the last block gives an empty
    // block.
    if (current == index) return block;
    return {};
}

}  // namespace

std::string qSystemInfo::parseCpuName(const std::string& cpuinfo) {
    static const char* const keys[] = {"model name", "Processor", "cpu model", "cpu"};
    std::vector<std::string> block = processorBlock(cpuinfo, 0);
    // Keys form the outer loop, so their order sets priority: "model name" wins over a "cpu" line
    // that comes before it.
    for (const char* wanted : keys) {
        for (const std::string& line : block) {
            std::string key, value;
            if (splitLine(line, key, value) && key == wanted && !value.empty()) return value;
        }
    }
    // Some systems keep the name in a trailing block of its own.
    std::istringstream in(cpuinfo);
    std::string line;
    // Scans every line of the whole text and takes the first "model name" or "Hardware" with a
    // non-empty value.
    while (std::getline(in, line)) {
        std::string key, value;
        if (splitLine(line, key, value) && (key == "model name" || key == "Hardware") && !value.empty())
            return value;
    }
    return "";
}

bool qSystemInfo::parseCpuMHz(const std::string& cpuinfo, int cpu, DWORD& mhz) {
    if (cpu < 0) return false;
    for (const std::string& line : processorBlock(cpuinfo, cpu)) {
        std::string key, value;
        if (!splitLine(line, key, value) || key != "cpu MHz") continue;
        char* end = nullptr;
        // "2400.999" gives 2400. A value with no leading number, a negative one, or one above the
        // DWORD range gives false. The block's first "cpu MHz" line decides, even when it fails.
        double v = std::strtod(value.c_str(), &end);
        if (end == value.c_str() || v < 0 || v > 4294967295.0) return false;
        mhz = static_cast<DWORD>(v);
        return true;
    }
    return false;
}

bool qSystemInfo::parseMemInfo(const std::string& meminfo, uint64_t& totalBytes, uint64_t& availableBytes) {
    bool haveTotal = false, haveAvailable = false, haveFree = false;
    uint64_t total = 0, available = 0, freeBytes = 0;
    std::istringstream in(meminfo);
    std::string line;
    while (std::getline(in, line)) {
        std::string key, value;
        if (!splitLine(line, key, value)) continue;
        char* end = nullptr;
        // The values are in kB, and strtoull stops at the " kB" suffix: "MemTotal: 16384 kB" gives
        // 16777216 bytes. Lines whose value has no leading number are skipped.
        unsigned long long kb = std::strtoull(value.c_str(), &end, 10);
        if (end == value.c_str()) continue;
        uint64_t bytes = static_cast<uint64_t>(kb) * 1024u;
        if (key == "MemTotal") total = bytes, haveTotal = true;
        else if (key == "MemAvailable") available = bytes, haveAvailable = true;
        else if (key == "MemFree") freeBytes = bytes, haveFree = true;
    }
    if (!haveTotal) return false;
    totalBytes = total;
    // With neither MemAvailable nor MemFree, available is 0 while the call still succeeds.
    availableBytes = haveAvailable ? available : (haveFree ? freeBytes : 0);
    return true;
}

uint32_t qSystemInfo::mebibytesRoundedUp(uint64_t bytes) {
    // Adds one for any remainder: 1048577 bytes gives 2, and exactly 1048576 gives 1.
    return static_cast<uint32_t>((bytes >> 20) + ((bytes & 0xFFFFFu) ? 1 : 0));
}

uint32_t qSystemInfo::mebibytesRoundedDown(uint64_t bytes) { return static_cast<uint32_t>(bytes >> 20); }

void qSystemInfo::read() {
    cpuName = parseCpuName(readText("/proc/cpuinfo"));
    uint64_t total = 0, available = 0;
    // sysinfo is asked only when the text has no MemTotal, with free memory standing for
    // available. If it fails as well, both sizes stay 0.
    if (!parseMemInfo(readText("/proc/meminfo"), total, available)) {
        struct sysinfo info {};
        if (sysinfo(&info) == 0) {
            total = static_cast<uint64_t>(info.totalram) * info.mem_unit;
            available = static_cast<uint64_t>(info.freeram) * info.mem_unit;
        }
    }
    // Total rounds up and available rounds down, so a partial mebibyte counts for the total but
    // never adds to what is free.
    totalMemory = mebibytesRoundedUp(total);
    availableMemory = mebibytesRoundedDown(available);
}

DWORD qSystemInfo::readCpuMHz(int cpu) {
    DWORD mhz = 0;
    if (!parseCpuMHz(readText("/proc/cpuinfo"), cpu, mhz)) return 0;
    // Each successful read appends to cpuClocks, even a repeat for the same processor. A failed
    // read returns 0 and appends nothing.
    cpuClocks.push_back(mhz);
    return mhz;
}
