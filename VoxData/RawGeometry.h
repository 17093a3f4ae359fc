// What a raw volume file does not say about itself: the grid, the voxel
// type, the grey range, the stored axis directions and the header to skip,
// as the load dialog's fields or a header reader give them.
#pragma once

namespace zepris {

// Voxel counts along x, y and z.
struct GridSize {
    int x = 0, y = 0, z = 0;
};

// The axes whose file order runs against the grid's (1 reverses an axis;
// the "Origin" choices of the load dialog).
struct AxisFlips {
    int x = 0, y = 0, z = 0;
};

struct RawGeometry {
    GridSize dims;
    int bytesPerVoxel = 1;  // 1, or 2 for 16-bit voxels
    int min = 0, max = 0;   // grey range rescaled to 0..65535; both 0: the range observed in the file
    AxisFlips flips;
    int headerBytes = 0;  // bytes before the first voxel
};

}  // namespace zepris
