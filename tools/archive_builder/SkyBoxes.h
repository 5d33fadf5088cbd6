#pragma once
// The two sky boxes: six faces each, every texel the colour of one function of
// the direction it is seen in, so the faces meet without seams.
#include <string>
#include <vector>

#include "Image.h"
#include "ZipWriter.h"

// A sky's colour seen in a unit direction (x, y, z), Z up.
using SkyFunction = Rgb (*)(float x, float y, float z);

// The faces in the engine's order up, left, forward, right, back, down.
extern const char* const kSkyFaceNames[6];

// One face of `size` x `size` texels; the texel whose centre is at texture
// coordinates (s, t) shows the direction of that point on the cube, t = 0
// being the image's bottom row.
Image skyFace(SkyFunction sky, int face, int size);

// Appends data/skybox1/<face>.jpg and data/skybox2/<face>.jpg.
void addSkyBoxes(std::vector<ArchiveEntry>& entries);
