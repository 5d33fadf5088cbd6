#pragma once
// The overlay pictures parts two and three lay over their frames: twelve
// pictures added onto the frame (so each stands on black and fades to black
// at its edges), the star "05", and the two pictures with alpha,
// "xochiquetzal" (a marigold) and "yappan" (a scorpion glyph).
#include <string>
#include <vector>

#include "Image.h"
#include "ZipWriter.h"

// Picture 01 to 12, or 5 for the demo's "05": 256 x 256, painted for a 4:3 quad.
Image overlayPicture(int index);
// The marigold (square quad) and the scorpion (a quad 5 wide by 6 high), RGBA.
Image xochiquetzalPicture();
Image yappanPicture();

// Appends the fifteen pictures, in a fixed order.
void addOverlayPictures(std::vector<ArchiveEntry>& entries);
