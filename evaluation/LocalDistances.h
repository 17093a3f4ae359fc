// The squared distances of SquaredDistanceTransform (DistanceTransform.h),
// bit for bit, at single voxels, each found from the features near it
// instead of by passes over the whole box.
//
// The transform's value at a voxel is (dz*sz)^2 + (dy*sy)^2, plus (dx*sx)^2,
// summed in that order, for the offsets (dx, dy, dz) of one feature: the one
// its three envelope passes choose (the nearest along z in each column, then
// the lowest parabola along y in each plane, then along x).  Here the
// columns (x, y) are visited in order of their distance in the plane, the
// nearest feature of each found by scanning out from the voxel along z, until
// no column left can hold a nearer one.  Then:
//   - a feature nearer than every other by more than the passes' rounding
//     error (LocalTolerance) is the one the passes choose;
//   - where several lie that close (exact ties are common on grids with
//     equal spacings: offsets (3, 4) and (5, 0)), the envelopes of the passes
//     are run over those few candidates alone (Envelope.h).  Every other
//     parabola lies above them at the voxel by more than rounding can undo,
//     so every decision the whole row makes about the close ones goes the
//     same way with or without the others, and the choice is the same.
// A voxel whose nearest feature may lie beyond `radius` voxels of the
// smaller in-plane spacing, or that comes after the search spent its
// budget of reads, is left to the caller (found[k] = 0).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace zepris::evaluation {

// The in-plane reach of the search used by SquaredDistancesAt (voxels).
constexpr int kLocalRadius = 48;

// The squared distances (mm^2) at voxels[0..count) (box indices), written to
// out[k] with found[k] = 1 for each voxel the search settles, found[k] = 0
// for the others; +inf where the box holds no feature.  `nearest` (mm): no
// voxel asked for lies nearer than this to a feature (0 when nothing is
// known), so the search looks no nearer.  `budget`: the columns and voxels
// the search may read in all.  Returns the count settled (0 for none asked).
// `workers`: thread count, 0 for the hardware's.  Values never depend on the
// worker count; which voxels are settled may, through `budget`.  Working
// memory: a few kilobytes per worker.  Sides of the box must be at most
// 32767.
size_t LocalSquaredDistances(const uint8_t* mask, const int dims[3], const double spacing[3], uint8_t featureBit,
                             const int64_t* voxels, size_t count, double nearest, int radius, int64_t budget,
                             double* out, uint8_t* found, int workers, const std::atomic<bool>* cancel = nullptr);

// The margin (mm^2) within which two candidates' squared distances may be
// taken in either order by the transform's passes, for a best squared
// distance `best` in a box of these dimensions and spacing: well above
// every rounding error of the passes, whose decisions compare sums of a few
// terms, each at most the box's squared diagonal, with relative error a few
// units of 2^-53.
double LocalTolerance(double best, const int dims[3], const double spacing[3]);

}  // namespace zepris::evaluation
