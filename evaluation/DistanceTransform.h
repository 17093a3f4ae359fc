// Exact Euclidean distance transform of a binary feature set on a box of
// voxels with anisotropic spacing.
//
// Method: the separable lower envelope of parabolas of P. F. Felzenszwalb and
// D. P. Huttenlocher, "Distance Transforms of Sampled Functions", Theory of
// Computing 8 (2012) 415-428: one 1D pass along z (nearest feature in the
// row), then one envelope pass along y and one along x.  Linear time in the
// voxel count; squared distances in mm^2, exact up to the rounding of double
// arithmetic (each is f + (k * spacing)^2 for an integer offset k).
//
// The box is indexed [x][y][z] with z fastest (index (x*ny + y)*nz + z).
// Every intersection of parabolas is computed from differences of indices
// only, so a box that holds the same features at other offsets (a larger or
// smaller crop) gives bit-identical values, and the rows of each pass are
// spread over worker threads without changing any value.
//
// A box without any feature gives +inf everywhere.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace zepris::evaluation {

// Squared distances (mm^2) from every voxel of the box to the nearest voxel
// whose mask byte has `featureBit` set, written to out[nx*ny*nz].
// `neededRows`, when not null, holds ny*nz flags (index y*nz + z): the last
// pass (along x) finishes only the rows (., y, z) whose flag is set, and the
// other rows are left holding partial values; callers that read only a few
// voxels pass the rows holding them.  `workers`: thread count, 0 for the
// hardware's.  `cancel`, when not null, is read between rows and blocks of
// rows: once it is set the passes stop early and `out` holds partial values
// (the caller, seeing the flag, discards them).
void SquaredDistanceTransform(const uint8_t* mask, const int dims[3], const double spacing[3], uint8_t featureBit,
                              const uint8_t* neededRows, double* out, int workers,
                              const std::atomic<bool>* cancel = nullptr);

// The same squared distances as SquaredDistanceTransform, bit for bit, but
// only at the `count` voxels `voxels[k]` (box indices), written to out[k].
// Each voxel is first looked up from the features near it
// (LocalDistances.h); the voxels whose nearest feature lies beyond that
// search's reach, or that come after it has made about eight reads per
// voxel of the box, go through the passes.  For those the box is taken one
// plane (x) at a time: the z pass keeps the integer offset of each voxel's
// nearest feature in its row, the y pass runs only for the z that hold a
// voxel asked for and is read only at the rows (y, z) holding one, and the
// x pass runs on those rows alone, every value made in the same order of
// operations as the full map makes it.  Working memory:
// 2 bytes per voxel of one plane per worker, plus 8 bytes per needed row and
// x (so at most the full map's 8 bytes per voxel when every row is needed).
// Boxes with a side above 32767 voxels fall back to the full map.  False
// when memory cannot be had or `cancel` was set.
// `nearest` (mm), when above 0: no voxel asked for lies nearer than this to
// a feature (the caller's search found none), which spares the search near
// the voxels looking there.
bool SquaredDistancesAt(const uint8_t* mask, const int dims[3], const double spacing[3], uint8_t featureBit,
                        const int64_t* voxels, size_t count, double* out, int workers,
                        const std::atomic<bool>* cancel = nullptr, double nearest = 0.0);

}  // namespace zepris::evaluation
