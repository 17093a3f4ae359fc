// Where the voxels of a volume lie in patient space.
//
// World coordinates are millimetres in the RAS+ convention of NIfTI: +x
// points to the patient's Right, +y to the Anterior, +z to the Superior side
// (NRRD's left-posterior-superior space is turned into it on reading).
// A voxel with file indices (i, j, k) (i fastest in the file) lies at
//   world = origin + direction * diag(spacing) * (i, j, k)
// where column a of `direction` is the unit vector of file axis a.
//
// Files that carry no orientation (GIPL, raw, MetaImage as read here, NIfTI
// with both transform codes 0) keep the identity direction and a zero origin
// with `oriented` false: the grid check then compares only what such files
// define (dimensions and spacing), and the views show no patient letters.
#pragma once

#include <string>

namespace zepris {

struct VolumeGeometry {
    double spacing[3] = {1.0, 1.0, 1.0};                         // mm per voxel along file axes i, j, k
    double origin[3] = {0.0, 0.0, 0.0};                          // world position of voxel (0, 0, 0)
    double direction[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};  // direction[row][axis]
    bool oriented = false;                                       // origin and direction come from the file
};

// Tolerances of the grid check: spacing relative, origin in voxels (of the
// smaller spacing), direction per matrix element.
constexpr double kSpacingTolerance = 1e-4;
constexpr double kOriginTolerance = 1e-3;
constexpr double kDirectionTolerance = 1e-4;

// Compares two grids.  Returns an empty text when they match, else what
// differs, e.g. "dimensions 10 x 10 x 5 vs 10 x 10 x 6".  Dimensions and
// spacing are always compared; origin and direction only when both grids are
// oriented.
std::string GridDifference(const int dimsA[3], const VolumeGeometry& a, const int dimsB[3], const VolumeGeometry& b);

// The patient letters of both ends of file axis `axis`: `low` at index 0 and
// `high` at the last index ('R'/'L', 'A'/'P', 'S'/'I' after the world axis
// the direction leans on most).  False (letters unset) when the geometry is
// not oriented.
bool AxisLetters(const VolumeGeometry& g, int axis, char& low, char& high);

}  // namespace zepris
