// Voxel sizes a measure can use.  Every distance is a voxel step times its
// size, so a size of 0 makes every distance 0 and a non-finite or absurdly
// large one turns every distance into the same meaningless value: such sizes
// are refused when an image is loaded, whichever header or dialog they came
// from.  A negative size (as some GIPL writers store a flipped axis) is
// taken as its magnitude, as the measures already square it.
#pragma once

namespace zepris {

// Largest voxel size accepted, in mm: far beyond any scanner.
constexpr float MAX_VOXEL_SIZE = 1.0e4f;

// True when 0 < |size| <= MAX_VOXEL_SIZE (so NaN and infinities are refused).
bool IsValidVoxelSize(float size);

// Checks the three voxel sizes of the image `fileName`.  On the first bad one
// prints "Invalid voxel size <value> along <x|y|z> for <file> (a finite size
// above 0 and at most 10000 mm is needed)" on the error stream and returns
// false.
bool CheckVoxelSizes(const float sizes[3], const char* fileName);

}  // namespace zepris
