#pragma once
// A byte string of length-prefixed fields: the form in which the shader
// compiler's requests and results cross between processes, and in which
// disk cache entries hold their parts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace diskcache {

// Numbers of `bytes` bytes, lowest first.
void putNumber(std::string& out, uint64_t v, int bytes);
uint64_t getNumber(const char* in, int bytes);

class FieldWriter {
public:
    FieldWriter& put(const std::string& field);
    FieldWriter& put(const void* data, size_t size);
    const std::string& bytes() const { return text; }

private:
    std::string text;
};

// Reads fields from bytes that outlive it.
class FieldReader {
public:
    explicit FieldReader(std::string_view bytes) : text(bytes) {}
    // False when the bytes end before the field does.
    bool get(std::string& field);
    // The field where it lies in the bytes.
    bool get(std::string_view& field);
    // What follows the fields read so far.
    std::string_view rest() const { return text.substr(at); }

private:
    std::string_view text;
    size_t at = 0;
};

}  // namespace diskcache
