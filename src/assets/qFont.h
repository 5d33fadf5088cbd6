#pragma once
// Text drawn from a glyph sheet: 256 cells in a 16 x 16 grid, one display list
// per character code.
#include <string>

#include "assets/qDisplayList.h"
#include "assets/qTexture.h"
#include "core/qXmlNode.h"

class qFont : public qXmlNode {
public:
    qFont();
    ~qFont() override = default;

    // Reads "filename", "size" and "width" from the attributes and loads the sheet.
    void readParameters() override;
    // Makes the sheet's texture and the 256 glyph lists; true when the lists exist.
    // `width` is the v coordinate of the top of the first row (1 for a full sheet).
    bool load(const std::string& file, float sizeX, float sizeY, float width);
    // Formats into `text`, cutting what does not fit; returns the characters kept.
    int print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Draws `text` in the 2D view, the first glyph's lower left corner at (x, y).
    void draw(float x, float y);

    static constexpr size_t kTextSize = 65536;
    char text[kTextSize] = {};
    float color[4] = {1, 1, 1, 1};
    float angle = 0;
    float scale[2] = {1, 1};
    qTexture texture;
    qDisplayList glyphs;
    unsigned tabWidth = 4;
    float advance = 0;
    float glyphSize = 0;
};
