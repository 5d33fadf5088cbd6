#pragma once
// The font's glyph sheet: 256 cells in a 16 x 16 grid, RGBA, drawn from a TrueType font.
#include <string>

// Renders the sheet (cell size `cell` pixels) as PNG bytes; empty with `error`
// filled when the font cannot be read.
std::string makeFontSheet(const std::string& ttfPath, int cell, std::string& error);
