// Surface elements ("surfels"): the surface definition of the surface
// distances of Nikolov et al. (J Med Internet Res 23(7):e26151, 2021), where
// each point of a surface carries the area of the surface around it.
//
// The surface of a mask is cut by the cubes of 2 x 2 x 2 voxels (one per
// corner shared by 8 voxels; voxels outside the image are outside the
// mask).  A cube whose 8 voxels are neither all inside nor all outside is a
// surfel: its point is the cube's centre, the corner the 8 voxels share,
// and its area (mm^2) is that of the mask's surface inside the cube, made
// of triangles through the midpoints of the cube's edges that join an
// inside and an outside voxel (as in marching cubes at level 1/2):
//   - the surface does not depend on which side is called inside, so it is
//     built on the side of at most four of the 8 voxels (the inside when
//     four are in);
//   - those voxels are cut off in groups joined by cube edges (on a face
//     where two of them lie diagonally, each is cut off alone);
//   - a group of 1, 2 (an edge) or 4 (a face, or a corner with its three
//     neighbours) voxels has a flat polygon; three in an L have a pentagon,
//     the triangle of the midpoints on the three edges leaving the L's face
//     plus the flat quadrilateral left; four in a path along all three
//     axes have a hexagon, the fan of triangles from a midpoint at an end
//     voxel of the path on the edge parallel to the path's middle step;
//   - the area is the sum of the triangles' areas, the spacing scaling the
//     midpoints.
// These give the areas of the surface-distance library of Nikolov et al.
// (google-deepmind/surface-distance) for all 254 codes, compared at five
// spacings, and the same points and distances as that library.  The
// areas of a digital ball of radius r add up to about 1.1 times 4 pi r^2.
//
// The directed distances are those between surfel points (exact Euclidean,
// mm), one per surfel of the one mask to the nearest surfel of the other;
// the measures weight each by its surfel's area (Measures.h).
#pragma once

#include <atomic>
#include <cstdint>

#include "Boundary.h"
#include "LabelView.h"
#include "SurfaceDistances.h"

namespace zepris::evaluation {

// The surface area (mm^2) inside a cube of 2 x 2 x 2 voxels whose inside
// voxels are the bits of `code` (bit dx + 2 dy + 4 dz for the voxel at
// offset (dx, dy, dz)), with the spacing (mm along x, y, z).  0 for the
// codes 0 and 255.
double SurfelArea(int code, const double spacing[3]);

// The directed distances between the surfels of {ref in labels} and {test in
// labels}, whose voxels lie inside `box`, ascending, each with its surfel's
// area in referenceAreas and testAreas (the same order).  False when the
// working memory cannot be had or `cancel` (null: never) was set.
bool ComputeSurfelDistances(const LabelView& ref, const LabelView& test, const LabelSet& labels, const VoxelBox& box,
                            int workers, SurfaceDistances& out, const std::atomic<bool>* cancel = nullptr);

}  // namespace zepris::evaluation
