// The volume distance map: for every voxel, the vector from the voxel to the
// nearest voxel of an object (the voxels carrying one label), in spacing
// units.
//
// Method: vector propagation after P.-E. Danielsson, "Euclidean distance
// mapping", Computer Graphics and Image Processing 14(3), 227-248, 1980:
// every voxel keeps the vector to the object voxel found nearest so far and
// is offered, in fixed scans, the vectors of its neighbours extended by the
// step to them.  This is a three-dimensional variant of his sequential
// eight-neighbour mapping (8SED) with these passes:
//   - a forward scan over the planes z = 1 .. dimZ-1 and a backward scan over
//     z = dimZ-2 .. 0; each plane first takes, from the plane before it in
//     the scan, the five neighbours straight across, y-1, y+1, x-1 and x+1
//     (no corner neighbours, so with the in-plane offers an 18-neighbour
//     propagation), then runs a whole 2D 8SED within the plane: downward rows
//     y = 1 .. dimY-1 from the row below, then upward rows y = dimY-2 .. 0
//     from the row above, each row followed by a left-to-right and a
//     right-to-left sweep;
//   - vectors are 32-bit floats in spacing units (not integer voxel offsets)
//     and candidates are compared by their squared length in those units,
//     so anisotropic voxels are measured as they are.
// Every voxel starts with (0, 0, 0) (object) or (big, big, big)
// (background), big = 4 * max(dimX, dimY, dimZ); a candidate replaces the
// voxel's vector only when its squared length is strictly smaller.  The
// order of the passes fixes the result.  Plane 0 gets its passes in the
// backward scan only, plane dimZ-1 in the forward scan only.  A grid of one
// plane gets no pass at all and keeps its start vectors; with one row per
// plane there are no in-plane passes, and vectors travel along x only
// through the diagonal offers between planes.
//
// Signs: the vector (distX, distY, distZ) of a voxel is the position of its
// nearest object voxel minus its own position, per axis, in spacing units:
// a component is positive when that object voxel lies at a larger index.
// The distance is the vector's length and is never negative: 0 exactly on
// the object's voxels, positive everywhere else.  It does not tell inside
// from outside (callers that need that, such as the surface distance, read
// it from the labels).
//
// Accuracy: a vector that comes from the object is a sum of steps from an
// object voxel and points at one, so its length is never below the exact
// Euclidean distance; it is above it where the vector of the nearest object
// voxel is lost on the way (the limited neighbourhood and the scan order).
// Measured against the exact distances found by brute force, on random
// objects (boxes, ellipsoids and scattered voxels) in grids of 2 to 24
// voxels per axis, a distance counting as exact within 1e-4 (test
// DistanceMap3D.ErrorAgainstTheExactTransformOnRandomCases):
//   - isotropic voxels, 57 grids, 134756 voxels: every distance exact;
//   - anisotropic voxels (spacings from 0.5 to 3 per axis), 56 grids,
//     126155 voxels: 4 voxels off (99.997% exact), the largest error 0.206
//     spacing units, 0.115 of the largest spacing of its grid.
// These are the figures of those cases, not a bound.
//
// Arithmetic: components are 32-bit floats; a candidate component is the
// neighbour's component plus or minus one spacing, in float; the squared
// length of (x, y, z) is (x*x + y*y) + z*z in float, without fused
// multiply-add.  The distance of a voxel is the float square root of that
// squared length.
//
// An object without any voxel leaves every vector at its start value, so
// every distance is big * sqrt(3).
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>

#include "VoxData/LabelVolume.h"
#include "VoxData/Progress.h"
#include "kernels/BigBlock.h"

namespace zepris {

// Squared length of a distance vector, as the propagation compares it.
inline float SquaredLength3(float x, float y, float z)
{
    return (x * x + y * y) + z * z;
}

// The working arrays of the volume metrics, owned by the 3D view.  Each holds
// one element per voxel at index i = x + (y + z * dimY) * dimX (x fastest).
class DistanceMap3D {
public:
    // A map made without the object mask leaves objectMask null (it saves 4
    // bytes per voxel where nothing reads the mask).
    enum MaskChoice { kWithObjectMask, kWithoutObjectMask };
    DistanceMap3D() = default;
    explicit DistanceMap3D(MaskChoice mask) : withMask_(mask == kWithObjectMask) {}
    DistanceMap3D(const DistanceMap3D&) = delete;
    DistanceMap3D& operator=(const DistanceMap3D&) = delete;

    // Sizes the four arrays for a grid (their values are undefined, and
    // workDims stay 0, until the next ComputeDistanceMap); 1, or -1 when the
    // sizes are invalid or the memory cannot be had (the map is then empty).
    int Allocate(int dimX, int dimY, int dimZ);
    void Free();
    // Number of voxels the arrays can hold (0 when not allocated).
    int64_t Capacity() const { return capacity_; }

    int64_t Index(int x, int y, int z) const
    {
        return int64_t(x) + (int64_t(y) + int64_t(z) * workDims[1]) * workDims[0];
    }
    float SquaredLength(int64_t i) const { return SquaredLength3(distX[i], distY[i], distZ[i]); }
    // Length of the vector of voxel i: the distance to the nearest object voxel.
    float Distance(int64_t i) const { return std::sqrt(SquaredLength(i)); }

    template <class T>
    using Array = TypedBlock<T>;

    // Valid after ComputeDistanceMap, for the workDims grid (0, 0, 0 before).
    int workDims[3] = {0, 0, 0};
    Array<int32_t> objectMask;  // 1 where the voxel has the label, else 0 (null in a map made without it)
    Array<float> distX;         // vector components to the nearest object voxel
    Array<float> distY;
    Array<float> distZ;

private:
    int64_t capacity_ = 0;
    bool withMask_ = true;
};

// Computes the map of the object made of the voxels of `labels` that hold
// `label` (a value outside 0..255 makes an empty object), with voxel size
// `spacing` (that of the study's first image), sizing `map` first when it
// does not match the grid; `labels` is only read.  Prints "starting forward
// scan" and "starting backward scan" on the console, sets the status text
// "Starting forward scan", and makes dimX + 2*(dimZ-1) progress steps (the
// caller has begun the progress and chosen the step count).  1, or -1 (after
// a line on the error stream) when the grid is empty or the map cannot be
// sized.
int ComputeDistanceMap(const ByteGrid& labels, int label, const float spacing[3], DistanceMap3D& map,
                       const ProgressSink& progress);
// The same on a segmentation's labels.
int ComputeDistanceMap(const LabelVolume& volume, int label, const float spacing[3], DistanceMap3D& map,
                       const ProgressSink& progress);

// "Danielsson 3D", the measure: begins the progress with 2*(dimZ + dimX) - 3
// steps and the command's status text, computes the map of `volume` for
// `label` into `map` and prints "Display Danielsson 3D".  The caller resets
// the camera and clears the surfaces before, then calls ShowDistanceMap.
// 1, or -1 (after a line on the error stream) when memory is short.
int Danielsson3D(const LabelVolume& volume, int label, const float spacing[3], DistanceMap3D& map,
                 const ProgressSink& progress);

// "Danielsson 3D", the display: paints code 128 into `result` (a result
// volume of the map's grid) at every voxel whose distance in `map` is at
// most `maxDistance`, 0 elsewhere, with a fresh scalar mirror attached to
// its image.  Makes dimX progress steps between the status texts "Computing
// display points" and "Computing point..."; the caller builds the surface
// from `result` and ends the progress after.  1, or -1 (after a line on the
// error stream) when `result` does not match the map's grid.
int ShowDistanceMap(const DistanceMap3D& map, float maxDistance, LabelVolume& result, const ProgressSink& progress);

}  // namespace zepris
