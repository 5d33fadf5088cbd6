#pragma once
// SHA-256 (FIPS 180-4) of a stream of bytes, for the keys of the disk cache.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace diskcache {

class Sha256 {
public:
    Sha256();
    Sha256& update(const void* data, size_t size);
    Sha256& update(const std::string& bytes) { return update(bytes.data(), bytes.size()); }
    // The digest of everything given so far; the object is spent afterwards.
    std::array<uint8_t, 32> finish();

private:
    void block(const uint8_t* p);
    std::array<uint32_t, 8> state;
    std::array<uint8_t, 64> pending{};
    size_t pendingSize = 0;
    uint64_t totalBytes = 0;
};

// Lower-case hexadecimal of bytes.
std::string hex(const uint8_t* bytes, size_t size);

}  // namespace diskcache
