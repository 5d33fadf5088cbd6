#pragma once
// The show's time read from the window title that <debug title="time"> writes
// ("MM:SS seconds"): negative for any other title.
#include <cstdlib>
#include <string>

namespace testsupport {

inline double titleTime(const std::string& title) {
    if (title.size() < 7 || title[2] != ':' || title[5] != ' ') return -1;
    char* end = nullptr;
    double t = std::strtod(title.c_str() + 6, &end);
    return end == title.c_str() + 6 ? -1 : t;
}

}  // namespace testsupport
