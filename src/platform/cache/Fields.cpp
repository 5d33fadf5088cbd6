/*
 * Encodes fields as an 8-byte little-endian length followed by the raw bytes, and reads them back
 * by moving an offset through a borrowed view.
 */
#include "platform/cache/Fields.h"

#include <cstdint>

namespace diskcache {

void putNumber(std::string& out, uint64_t v, int bytes) {
    // 258 in 2 bytes gives 0x02 and then 0x01; bits above the given width are dropped.
    for (int i = 0; i < bytes; ++i) out += static_cast<char>(v >> (8 * i));
}

uint64_t getNumber(const char* in, int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= uint64_t(static_cast<unsigned char>(in[i])) << (8 * i);
    return v;
}

FieldWriter& FieldWriter::put(const std::string& field) { return put(field.data(), field.size()); }

FieldWriter& FieldWriter::put(const void* data, size_t size) {
    putNumber(text, size, 8);
    text.append(static_cast<const char*>(data), size);
    return *this;
}

bool FieldReader::get(std::string_view& field) {
    if (text.size() - at < 8) return false;
    const uint64_t n = getNumber(text.data() + at, 8);
    // Compared against the room that remains rather than summing at + 8 + n, so a huge length from
    // damaged bytes cannot wrap around.
    if (n > text.size() - at - 8) return false;
    field = text.substr(at + 8, static_cast<size_t>(n));
    at += 8 + static_cast<size_t>(n);
    return true;
}

bool FieldReader::get(std::string& field) {
    std::string_view view;
    if (!get(view)) return false;
    field.assign(view.data(), view.size());
    return true;
}

}  // namespace diskcache
