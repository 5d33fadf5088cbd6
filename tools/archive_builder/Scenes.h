#pragma once
// Generated content of the show's scenes: the mesh files and the texture maps
// that content/data/scenes/*.xml name.
#include <string>
#include <vector>

#include "ZipWriter.h"

// Appends the mesh files and maps, in a fixed order, the text scenes' letters
// set in the font `letteringFont`; false with `error` set when a mesh cannot
// be made or written.
bool addSceneContent(std::vector<ArchiveEntry>& entries, const std::string& letteringFont, std::string& error);

