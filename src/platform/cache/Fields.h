#pragma once
// A byte string of length-prefixed fields: the form in which the shader
// compiler's requests and results cross between processes, and in which
// disk cache entries hold their parts.
#include <cstddef>
#include <string>

namespace diskcache {

class FieldWriter {
public:
    FieldWriter& put(const std::string& field);
    FieldWriter& put(const void* data, size_t size);
    const std::string& bytes() const { return text; }

private:
    std::string text;
};

class FieldReader {
public:
    explicit FieldReader(const std::string& bytes) : text(bytes) {}
    // False when the bytes end before the field does.
    bool get(std::string& field);

private:
    const std::string& text;
    size_t at = 0;
};

}  // namespace diskcache
