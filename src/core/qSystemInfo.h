#pragma once
// Processor name and physical memory, read once at start.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/window/Win32.h"

class qSystemInfo {
public:
    qSystemInfo() = default;
    ~qSystemInfo() = default;

    void read();
    DWORD readCpuMHz(int cpu);

    // Parsers of /proc texts.
    // Name of the first processor ("model name", else "Processor", "cpu model", "cpu"); "" when absent.
    static std::string parseCpuName(const std::string& cpuinfo);
    // "cpu MHz" of processor number cpu, truncated; false when absent.
    static bool parseCpuMHz(const std::string& cpuinfo, int cpu, DWORD& mhz);
    // MemTotal and MemAvailable (MemFree when MemAvailable is missing) in bytes.
    static bool parseMemInfo(const std::string& meminfo, uint64_t& totalBytes, uint64_t& availableBytes);
    static uint32_t mebibytesRoundedUp(uint64_t bytes);
    static uint32_t mebibytesRoundedDown(uint64_t bytes);

    std::string cpuName;
    uint32_t availableMemory = 0;
    uint32_t totalMemory = 0;
    std::vector<uint32_t> cpuClocks;
};
