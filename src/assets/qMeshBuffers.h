#pragma once
// GL buffer objects of the mesh units (their drawing, reading and tangents).
#include <cstddef>

namespace meshBuffers {

// OpenGL 1.5: buffer objects exist.
bool available();
// Fills `buffer` (a new name when 0) with the bytes for static drawing and
// unbinds the target; returns the buffer's name.
unsigned upload(unsigned target, const void* bytes, size_t size, unsigned buffer = 0);

}  // namespace meshBuffers
