#pragma once
// Character classes of Cg source text, shared by the compiler's units.
#include <cctype>

namespace cgx {

inline bool isIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
inline bool isIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

}  // namespace cgx
