#pragma once
// The show's generated pictures: loading screen, glow sprite, overlays.
#include <vector>

#include "ZipWriter.h"

// Appends every generated picture, in a fixed order.
void addPictures(std::vector<ArchiveEntry>& entries);
