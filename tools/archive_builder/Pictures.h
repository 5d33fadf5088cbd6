#pragma once
// The show's generated pictures: loading screen, filter, glow sprite, and the
// parts' overlay pictures (Overlays.h).
#include <vector>

#include "ZipWriter.h"

// Appends every generated picture, in a fixed order.
void addPictures(std::vector<ArchiveEntry>& entries);
