#pragma once
// Generated content of the demo's shared scenes: the mesh files and the
// texture maps that content/data/scenes/*.xml name.
#include <string>
#include <vector>

#include "ZipWriter.h"

// Appends the mesh files and maps, in a fixed order; false with `error` set
// when a mesh cannot be written.
bool addSceneContent(std::vector<ArchiveEntry>& entries, std::string& error);

