/*
 * Fills a TinyXML document from bytes in memory. The text is cut at its first zero byte and CR and
 * CRLF become LF. Nesting deeper than kMaxElementDepth is refused with the loader's own message
 * and position; otherwise the text is zero-padded and parsed. errorText and the ErrorRow/ErrorCol
 * overrides prefer that loader error, which loadBuffer clears at the start of every call, and
 * xmlElementDepth is the light tag scan behind the depth check.
 */
#include "core/qXmlDocument.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {
// Zero bytes after the text handed to the XML library (see loadBuffer).
constexpr size_t kParsePadding = 4;
}  // namespace

bool qXmlDocument::loadBuffer(size_t length, const void* data, TiXmlEncoding encoding) {
    loaderError.clear();
    loaderRow = loaderCol = 0;
    // A null buffer sets both errors and returns before Clear, so any earlier tree stays.
    if (!data) {
        loaderError = "Error to read buffer";
        ClearError();
        SetError(TIXML_ERROR, nullptr, nullptr, encoding);
        return false;
    }
    Clear();
    ClearError();
    location.Clear();
    loaderRow = loaderCol = 0;
    if (static_cast<long long>(length) <= 0) {
        SetError(TIXML_ERROR_DOCUMENT_EMPTY, nullptr, nullptr, encoding);
        return false;
    }
    const char* bytes = static_cast<const char*>(data);
    const char* stop = static_cast<const char*>(std::memchr(bytes, 0, length));
    // n counts the bytes before the first zero, or all of them when there is none.
    size_t n = stop ? static_cast<size_t>(stop - bytes) : length;
    std::string text;
    text.reserve(n + kParsePadding);
    for (size_t i = 0; i < n; ++i) {
        char c = bytes[i];
        // "a\r\nb" becomes "a\nb", and a lone "\r" becomes "\n".
        if (c == '\r') {
            text.push_back('\n');
            if (i + 1 < n && bytes[i + 1] == '\n') ++i;
        } else {
            text.push_back(c);
        }
    }
    // The library steps over a whole UTF-8 sequence (up to 4 bytes) before it
    // looks for the end: a lead byte last in the text must find zeros there.
    size_t tooDeep = std::string::npos;
    if (xmlElementDepth(text, kMaxElementDepth, tooDeep) > kMaxElementDepth) {
        loaderError = "Error elements nested deeper than " + std::to_string(kMaxElementDepth) + ".";
        // The row is 1 plus the newlines before the tag, and the column counts from the last
        // newline before it. For "<a>\n  <b>" with the tag at offset 6, the row is 2; with the
        // newline at offset 3, the column is 1 + 6 - 3 - 1 = 3.
        loaderRow = 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(tooDeep), '\n'));
        const size_t lineStart = text.rfind('\n', tooDeep);
        loaderCol = 1 + static_cast<int>(lineStart == std::string::npos ? tooDeep : tooDeep - lineStart - 1);
        SetError(TIXML_ERROR, nullptr, nullptr, encoding);
        return false;
    }
    text.append(kParsePadding, '\0');
    Parse(text.c_str(), nullptr, encoding);
    return !Error();
}

int xmlElementDepth(const std::string& s, int limit, size_t& at) {
    at = std::string::npos;
    int depth = 0, deepest = 0;
    size_t i = 0;
    // Past the end of the item that starts at i, which ends with `end`.
    auto skipTo = [&](const char* end, size_t from) {
        const size_t e = s.find(end, from);
        return e == std::string::npos ? s.size() : e + std::strlen(end);
    };
    while ((i = s.find('<', i)) != std::string::npos) {
        const unsigned char next = i + 1 < s.size() ? static_cast<unsigned char>(s[i + 1]) : 0;
        if (s.compare(i, 4, "<!--") == 0) {
            i = skipTo("-->", i + 4);
        } else if (s.compare(i, 9, "<![CDATA[") == 0) {
            i = skipTo("]]>", i + 9);
        } else if (next == '!' || next == '?') {
            i = skipTo(">", i + 2);
        } else if (next == '/') {
            // A stray closing tag never takes the depth below zero.
            if (depth > 0) --depth;
            i = skipTo(">", i + 2);
        } else if (std::isalpha(next) || next == '_' || next >= 0x80) {
            // A start tag: its end is the first '>' outside quoted values.
            size_t j = i + 1;
            char quote = 0;
            for (; j < s.size(); ++j) {
                const char c = s[j];
                if (quote) {
                    if (c == quote) quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    break;
                }
            }
            // A self-closing tag such as "<a/>" adds no depth, but a start tag left open at the
            // end of the text still counts.
            if (j >= s.size() || s[j - 1] != '/') {
                if (++depth > deepest) deepest = depth;
                if (depth > limit) {
                    at = i;
                    return depth;
                }
            }
            i = j;
        } else {
            // A '<' not followed by a name start, such as "< " or "<1", is only stepped over.
            ++i;
        }
    }
    return deepest;
}

std::string qXmlDocument::errorText() const { return loaderError.empty() ? std::string(ErrorDesc()) : loaderError; }
