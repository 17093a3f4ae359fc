// Directed surface distances of two masks: D_AB holds, for each inner
// boundary voxel of the reference mask A, the Euclidean distance (mm) from
// its centre to the nearest boundary voxel centre of the test mask B; D_BA
// the reverse.  Both come from two exact distance transforms computed over
// the bounding box of the two masks plus a margin of one voxel (every
// boundary voxel lies inside it, so the distances are those of the whole
// image), and are returned sorted in ascending order.
//
// Distances to an empty boundary are +inf; an empty mask gives an empty list.
#pragma once

#include <cstdint>
#include <vector>

#include "Boundary.h"
#include "LabelView.h"

namespace zepris::eval {

struct SurfaceDistances {
    std::vector<double> referenceToTest;  // D_AB, ascending, mm
    std::vector<double> testToReference;  // D_BA, ascending, mm
    int64_t boxVoxels = 0;                // voxels of the box the transforms ran over
};

// The directed distances of {ref in labels} and {test in labels}, whose
// voxels all lie inside `box` (the union of their bounding boxes).  Returns
// false when the working memory (9 bytes per voxel of the box) cannot be had.
bool ComputeSurfaceDistances(const LabelView& ref, const LabelView& test, const LabelSet& labels, const VoxelBox& box,
                             int workers, SurfaceDistances& out);

}  // namespace zepris::eval
