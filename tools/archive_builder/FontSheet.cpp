/*
 * Rasterises the glyphs of a TrueType font into a 16 x 16 grid of square cells, one per code
 * 0..255, as white pixels whose alpha is the glyph's coverage, and returns the sheet as PNG bytes.
 * Code c sits in column c % 16 and row c / 16 counted from the top.
 */
#include "FontSheet.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

#include <stb_truetype.h>

#include "Image.h"

std::string makeFontSheet(const std::string& ttfPath, int cell, std::string& error) {
    std::ifstream in(ttfPath, std::ios::binary);
    std::vector<unsigned char> ttf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    stbtt_fontinfo font;
    // The first font in the file is used; an empty or unparseable file gives an empty result with
    // the error set.
    if (ttf.empty() || stbtt_GetFontOffsetForIndex(ttf.data(), 0) < 0 ||
        !stbtt_InitFont(&font, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0))) {
        error = "cannot read the font " + ttfPath;
        return {};
    }
    const int side = cell * 16;
    Image sheet(side, side, 4);
    // A pixel height of 95% of the cell leaves a small margin.
    float scale = stbtt_ScaleForPixelHeight(&font, cell * 0.95f);
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&font, &ascent, &descent, &gap);
    // The ascent-to-descent span is centred in the cell (descent is negative): with cell 32,
    // ascent 24 and descent -6 after scaling, the span is 30 and the baseline 24 + (32 - 30) / 2 =
    // 25 rows down.
    int baseline = static_cast<int>(std::lround(ascent * scale)) + (cell - static_cast<int>(std::lround((ascent - descent) * scale))) / 2;
    std::vector<unsigned char> glyph(static_cast<size_t>(cell) * cell);
    for (int code = 0; code < 256; ++code) {
        // Control codes have no outline; the sheet's code points are Latin-1.
        if (code < 33 || (code >= 127 && code < 161)) continue;
        int g = stbtt_FindGlyphIndex(&font, code);
        // Glyph 0 is the font's missing-glyph box, so codes the font lacks stay transparent.
        if (g == 0) continue;
        int x0, y0, x1, y1, advance, bearing;
        stbtt_GetGlyphBitmapBox(&font, g, scale, scale, &x0, &y0, &x1, &y1);
        stbtt_GetGlyphHMetrics(&font, g, &advance, &bearing);
        // The advance width is centred across the cell and the ink placed x0 from its start; y0 is
        // negative above the baseline.
        int left = (cell - static_cast<int>(std::lround(advance * scale))) / 2 + x0;
        int top = baseline + y0;
        std::fill(glyph.begin(), glyph.end(), 0);
        // Glyphs larger than the cell are clipped to its size; a glyph with no ink leaves the cell
        // empty.
        int w = std::min(x1 - x0, cell), h = std::min(y1 - y0, cell);
        if (w <= 0 || h <= 0) continue;
        stbtt_MakeGlyphBitmap(&font, glyph.data(), w, h, cell, scale, scale, g);
        int cellX = (code % 16) * cell, cellY = (code / 16) * cell;  // row 0 at the top
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int px = left + x, py = top + y;
                // Pixels falling outside the cell are dropped so no glyph spills into a
                // neighbouring cell.
                if (px < 0 || py < 0 || px >= cell || py >= cell) continue;
                float a = glyph[static_cast<size_t>(y) * cell + x] / 255.0f;
                sheet.set(cellX + px, cellY + py, Rgb{1, 1, 1}, a);
            }
    }
    return sheet.encodePng();
}
