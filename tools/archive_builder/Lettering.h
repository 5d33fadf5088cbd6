#pragma once
// Extruded lettering: a word set in a TrueType font, its glyph outlines
// flattened, filled front and back and walled along every contour.
#include <string>

#include "SceneMeshes.h"

struct LetteringStyle {
    float capHeight = 60;   // height of the font's capitals
    float depth = 18;       // thickness along y
    int curveSteps = 6;     // segments per quadratic curve of an outline
};

// The word in the x-z plane (z up), reading along +x, its front facing -y and
// its bounding box centred on the origin. Empty, with `error` set, when the
// font cannot be read or holds none of the word's letters.
SceneMesh letteringMesh(const std::string& ttfPath, const std::string& word, const LetteringStyle& style,
                        std::string& error);
