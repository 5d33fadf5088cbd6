/*
 * Locale-independent text helpers. Numbers are read in the C locale, with one scanOne conversion
 * per value driven by scanList. formatText switches the calling thread to the C locale around
 * vsnprintf. forEachToken splits text on one separator and passes 1-based token numbers to
 * tokenCount, indexInList and token. The other functions edit strings in place or write raw bytes
 * to a file.
 */
#include "core/textUtil.h"

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>

#include "core/messages.h"

namespace {

// Created on the first call and reused afterwards; the C locale makes '.' the decimal point
// whatever the process locale is.
locale_t cLocale() {
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

const char* skipSpace(const char* p) {
    while (isWhiteSpace(*p)) ++p;
    return p;
}

// One conversion: skips white space, reads a number, returns the end or null.
template <typename T>
const char* scanOne(const char* p, T& out);

template <>
const char* scanOne<double>(const char* p, double& out) {
    p = skipSpace(p);
    char* end = nullptr;
    double v = strtod_l(p, &end, cLocale());
    if (end == p) return nullptr;
    out = v;
    return end;
}

template <>
const char* scanOne<float>(const char* p, float& out) {
    p = skipSpace(p);
    char* end = nullptr;
    float v = strtof_l(p, &end, cLocale());
    if (end == p) return nullptr;
    out = v;
    return end;
}

template <>
const char* scanOne<int>(const char* p, int& out) {
    p = skipSpace(p);
    const char* q = p;
    if (*q == '+' || *q == '-') ++q;
    // Requiring a digit after the optional sign makes input such as "-" or "x" fail instead of
    // reading 0.
    if (!std::isdigit(static_cast<unsigned char>(*q))) return nullptr;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(p, &end, 10);
    // Values beyond the int range saturate at INT_MAX or INT_MIN instead of wrapping in the cast.
    if (v > INT_MAX) v = INT_MAX;
    if (v < INT_MIN) v = INT_MIN;
    out = static_cast<int>(v);
    return end;
}

template <typename T>
int scanList(const char* text, T* out, int count, char separator) {
    if (!text) return 0;
    const char* p = text;
    int n = 0;
    while (n < count) {
        if (n > 0) {
            // With ',' the text "1, 2" reads 2 values, because scanOne skips the blank after the
            // comma, while "1 ,2" reads only 1.
            if (separator == ' ') {
                p = skipSpace(p);
            } else {
                if (*p != separator) break;
                ++p;
            }
        }
        T v{};
        const char* e = scanOne(p, v);
        // The first failed conversion ends the scan; values already read stay in out and later
        // slots are untouched.
        if (!e) break;
        out[n++] = v;
        p = e;
    }
    return n;
}

}  // namespace

int scanFloats(const char* text, float* out, int count, char separator) {
    return scanList(text, out, count, separator);
}
int scanDoubles(const char* text, double* out, int count, char separator) {
    return scanList(text, out, count, separator);
}
int scanInts(const char* text, int* out, int count, char separator) {
    return scanList(text, out, count, separator);
}

std::string formatText(const char* format, ...) {
    if (!format) return std::string();
    // uselocale changes only the calling thread, and the previous locale is restored before
    // returning.
    locale_t previous = uselocale(cLocale());
    va_list args;
    va_start(args, format);
    va_list again;
    // The sizing call consumes args, so the second vsnprintf needs its own copy.
    va_copy(again, args);
    int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string out;
    if (n > 0) {
        // One extra byte holds the terminating null and is then trimmed off: "%d" with 42 sizes 3,
        // writes "42", keeps 2. A result of 0 or below gives an empty string.
        out.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(&out[0], out.size(), format, again);
        out.resize(static_cast<size_t>(n));
    }
    va_end(again);
    uselocale(previous);
    return out;
}

float parseFloat(const std::string& text) {
    float v = 0;
    return scanFloats(text.c_str(), &v, 1) == 1 ? v : 0.0f;
}

namespace {
// Calls f(position, begin, length) for each token; stops when f returns false.
template <typename F>
void forEachToken(const std::string& text, char separator, F f) {
    size_t i = 0;
    int n = 0;
    // Runs of separators and separators at either end make no empty tokens: with ',' the text
    // ",a,,b," holds 2 tokens.
    while (i < text.size()) {
        while (i < text.size() && text[i] == separator) ++i;
        if (i >= text.size()) break;
        size_t j = i;
        while (j < text.size() && text[j] != separator) ++j;
        if (!f(++n, i, j - i)) return;
        i = j;
    }
}
}  // namespace

int tokenCount(const std::string& text, char separator) {
    int count = 0;
    forEachToken(text, separator, [&](int n, size_t, size_t) { count = n; return true; });
    return count;
}

int indexInList(const std::string& word, const std::string& list, char separator) {
    int found = 0;
    forEachToken(list, separator, [&](int n, size_t b, size_t len) {
        // Only whole tokens match, so "ab" is not found in "abc,x". The result is 1-based, and 0
        // when the word is absent.
        if (len == word.size() && list.compare(b, len, word) == 0) {
            found = n;
            return false;
        }
        return true;
    });
    return found;
}

std::string token(int n, const std::string& text, char separator) {
    std::string result;
    // Position 0, negative positions and positions past the last token give an empty string.
    if (n < 1) return result;
    forEachToken(text, separator, [&](int k, size_t b, size_t len) {
        if (k == n) {
            result = text.substr(b, len);
            return false;
        }
        return true;
    });
    return result;
}

std::string intToString(int value) { return std::to_string(value); }

void fileExtension(const char* path, char* out) {
    out[0] = '\0';
    if (!path) return;
    size_t len = std::strlen(path);
    // The search starts one character before the last, so "a.b" gives "b" and "ab." gives nothing.
    // out needs room for the copied tail.
    if (len < 2) return;
    for (size_t i = len - 1; i-- > 0;) {
        if (path[i] == '.') {
            std::strcpy(out, path + i + 1);
            return;
        }
    }
}

void rawDump(const void* data, int size, const std::string& fileName) {
    // A negative size or null data creates no file; a zero size creates an empty one.
    if (!data || size < 0) return;
    FILE* f = std::fopen(fileName.c_str(), "wb");
    if (!f) return;
    errno = 0;
    size_t written = std::fwrite(data, 1, static_cast<size_t>(size), f);
    int err = errno;
    // Buffered bytes that cannot be written fail only when the file is closed.
    if (std::fclose(f) != 0 && written == static_cast<size_t>(size)) {
        written = 0;
        err = errno;
    }
    if (written < static_cast<size_t>(size))
        fatalError("RawDump ERROR\n%s\n%s\n", fileName.c_str(), std::strerror(err));
}

void toLowerCase(std::string& text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

void toUpperCase(std::string& text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

namespace {
// The '\0' check is needed because strchr also finds the set's terminating null; a null set
// matches nothing.
bool inSet(char c, const char* set) { return set && c != '\0' && std::strchr(set, c) != nullptr; }
}  // namespace

void trimRight(std::string& text, const char* characters) {
    size_t n = text.size();
    while (n > 0 && inSet(text[n - 1], characters)) --n;
    text.erase(n);
}

void trimLeft(std::string& text, const char* characters) {
    size_t n = 0;
    while (n < text.size() && inSet(text[n], characters)) ++n;
    text.erase(0, n);
}

void replaceLeading(std::string& text, const char* characters, char fill) {
    // The bound keeps the last character: with set "0" and fill ' ', "000" becomes "  0".
    for (size_t i = 0; i + 1 < text.size() && inSet(text[i], characters); ++i) text[i] = fill;
}
