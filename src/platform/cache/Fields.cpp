#include "platform/cache/Fields.h"

#include <cstdint>

namespace diskcache {

FieldWriter& FieldWriter::put(const std::string& field) { return put(field.data(), field.size()); }

FieldWriter& FieldWriter::put(const void* data, size_t size) {
    for (int i = 0; i < 8; ++i) text += static_cast<char>(uint64_t(size) >> (8 * i));
    text.append(static_cast<const char*>(data), size);
    return *this;
}

bool FieldReader::get(std::string_view& field) {
    if (text.size() - at < 8) return false;
    uint64_t n = 0;
    for (int i = 0; i < 8; ++i) n |= uint64_t(static_cast<unsigned char>(text[at + i])) << (8 * i);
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
