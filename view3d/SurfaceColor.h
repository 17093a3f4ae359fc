// Colours of the surface vertices.  The 3D metrics paint 8-bit result codes
// into a result volume; a surface vertex takes the colour of the code of the
// voxel it lies on (or of the first coded neighbour), through a 256-entry
// table in which 64 is red, 128 green, 192 blue and codes between blend.
// No OpenGL and no VTK here, so the lookup can be checked headless.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zepris {

class LabelVolume;

// Fills table[i] = (f(i), f(i - 64), f(i - 128)) with f(t) = t/32 - t^2/4096
// and negative values replaced by 0: 0 black, 64 (1, 0, 0), 96 (0.75, 0.75, 0),
// 128 (0, 1, 0), 160 (0, 0.75, 0.75), 192 (0, 0, 1), 255 (0, 0, 0.031).
void BuildColorTable(float table[256][3]);

// The code that colours a vertex at (x, y, z) in voxel units: the code of
// voxel (trunc(x + 0.5), trunc(y + 0.5), trunc(z + 0.5)); when that is 0,
// the first non-zero code among (X+1,Y,Z), (X-1,Y,Z), (X,Y+1,Z), (X,Y-1,Z),
// (X,Y,Z+1), (X,Y,Z-1).  Voxels outside the grid count as 0; a volume
// without codes gives 0.
uint8_t VertexCode(const LabelVolume& volume, float x, float y, float z);

// VertexCode of n vertices (x, y, z each) into codes[0..n).
void VertexCodes(const LabelVolume& volume, const float* points, size_t n, uint8_t* codes);

// The RGBA colour of n vertices, four floats each, from their codes through
// `table` and with opacity `alpha`.
void VertexColours(const float table[256][3], const uint8_t* codes, size_t n, float alpha, float* rgba);

}  // namespace zepris
