#pragma once
// Generated content of the parts' own scenes: part one's "henger" (the mesh
// and map that content/data/scenes/henger.xml names) and part six's "scene"
// (data/scenes/part6.xml with its meshes and maps, made here as a whole).
#include <string>
#include <vector>

#include "ZipWriter.h"

// Appends the files in a fixed order; false with `error` set when a mesh
// cannot be written.
bool addShowSceneContent(std::vector<ArchiveEntry>& entries, std::string& error);

// Part six's scene file: rings around the Y axis, crystals between them.
std::string partSixSceneXml();
