#pragma once
// Generated content of the parts' own scenes: part one's "henger" (the mesh
// and map that content/data/scenes/henger.xml names), part five's "scene" and
// its four text scenes (the meshes and maps that content/data/scenes/part5.xml
// and text_*.xml name, the words set in a TrueType font) and part six's
// "scene" (data/scenes/part6.xml with its meshes and maps, made here as a whole).
#include <string>
#include <vector>

#include "ZipWriter.h"

// Appends the files in a fixed order, part five's words set in the font
// `letteringFont`; false with `error` set when a mesh cannot be made or written.
bool addShowSceneContent(std::vector<ArchiveEntry>& entries, const std::string& letteringFont, std::string& error);

// Part six's scene file: rings around the Y axis, crystals between them.
std::string partSixSceneXml();
