// The HDp of one lesion against the union of its matched components without
// the box that holds them both.  When a small lesion is matched by a large
// component, the box of the pair is nearly the image, but the lesion's
// distances need little of it: this computes the same value, bit for bit, as
// the standard measures (Measures.h: max of the directed P-th percentiles
// over boundary voxels, SurfaceDistances.h) on an image holding just the
// lesion and its matches, from the boundary voxels of both as point sets.
//
//   - Each directed distance is found the way the measures find it: within
//     the near steps (SurfaceDistances.h) on a grid of both boundaries
//     around the lesion; beyond them the exact minimum over the other
//     boundary of ((dx sx)^2 + (dy sy)^2) + (dz sz)^2 (the sum the measures
//     form), or, for the voxels the measures hand to the distance transform
//     (too many of them to compare pairwise, decided by the same counts on
//     the pair's box), the transform's value at those voxels only: on the
//     pair's box from a component's boundary, and along the rows, columns
//     and planes of the lesion's box alone from the lesion's boundary, with
//     the transform's own envelope arithmetic (Envelope.h).
//   - From the components' boundary to the lesion only the two order
//     statistics of the percentile are needed: cells of 8^3 voxels, then
//     voxels, whose bounds on the distance lie wholly below or above them
//     are counted, not measured.
//
// The boundary of a union of components is the union of their boundaries
// (voxels that touch by a face belong to one component whatever the
// connectivity), so a component's points serve every lesion it matches.
// Distances are in mm; coordinates are image voxels.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "Boundary.h"
#include "Components.h"

namespace zepris::evaluation {

// Inner boundary voxels (Boundary.h, a neighbour outside the image is
// outside) of one component or of a union of components, grouped by cells of
// 8 x 8 x 8 voxels.  Empty for no voxel.
struct BoundaryPoints {
    struct Point {
        int32_t x, y, z;
    };
    std::vector<Point> points;        // grouped by cell
    int cellLo[3] = {0, 0, 0};        // first cell along x, y, z
    int cellDims[3] = {0, 0, 0};      // cells along x, y, z
    std::vector<uint32_t> cellStart;  // points of cell c: [cellStart[c], cellStart[c + 1])
    std::vector<uint32_t> filled;     // the cells that hold points, ascending

    size_t size() const { return points.size(); }
};

// The boundary points of the union of the components `ids` (ascending) of
// `mask`, whose voxels lie in `box` (image voxels); with `lesionOf`, of the
// components c whose lesionOf[c] is one of `ids`.  With `other`, also the
// voxels of that union inside `box` that belong to `other`'s union as well,
// added to `*overlap`.  Throws std::bad_alloc.
struct ComponentSet {
    const RunMask* mask = nullptr;
    const Components* components = nullptr;  // its runs' component numbers
    const uint32_t* ids = nullptr;           // ascending
    size_t count = 0;
    const std::vector<uint32_t>* lesionOf = nullptr;
};
void FindBoundaryPoints(const ComponentSet& set, const VoxelBox& box, const int dims[3], BoundaryPoints& out,
                        const ComponentSet* other = nullptr, int64_t* overlap = nullptr);

// The HDp (mm) of the lesion with boundary `lesion` inside `lesionBox`
// against the union of the components whose boundaries are `matches`, as the
// standard measures give it on the pair's box `pairBox` (the union of the
// lesion's and the components' boxes) with the near-step radius
// `searchRadius` (> 0).  `spacing` is mm along x, y, z.  Both sides hold
// points.  False when the memory cannot be had or `cancel` was set.
bool LesionPercentileDistance(const BoundaryPoints& lesion, const VoxelBox& lesionBox,
                              const std::vector<const BoundaryPoints*>& matches, const VoxelBox& pairBox,
                              const double spacing[3], double percentile, int searchRadius,
                              const std::atomic<bool>* cancel, double& hd);

}  // namespace zepris::evaluation
