#pragma once
#include <cstddef>
#include <string>

#include <tinyxml.h>

// An XML document that can be filled from bytes in memory, with line ends
// normalised as the library's file loader does. The library parses nested
// elements by recursion: text that nests them deeper than kMaxElementDepth
// is refused before it is parsed, with the position of the tag that went too
// deep, rather than overflowing the stack.
class qXmlDocument : public TiXmlDocument {
public:
    static constexpr int kMaxElementDepth = 1000;

    bool loadBuffer(size_t length, const void* data, TiXmlEncoding encoding = TIXML_ENCODING_UNKNOWN);
    // The loader's own error text when it refused the text itself, else the library's.
    std::string errorText() const;
    // The position (from 1) of the loader's own error, else the library's.
    int ErrorRow() const { return loaderRow > 0 ? loaderRow : TiXmlDocument::ErrorRow(); }
    int ErrorCol() const { return loaderRow > 0 ? loaderCol : TiXmlDocument::ErrorCol(); }

private:
    std::string loaderError;
    int loaderRow = 0;
    int loaderCol = 0;
};

// The deepest nesting of elements in XML text, scanned as the XML library
// reads it: comments, CDATA sections, declarations and other "<!" and "<?"
// items hold no element, and a quoted attribute value may hold any character.
// The scan stops at the first start tag deeper than `limit`; `at` is then its
// offset (npos when the text stays within the limit).
int xmlElementDepth(const std::string& text, int limit, size_t& at);
