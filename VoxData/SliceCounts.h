// Voxels of one label per slice along an axis: the curves of the "Plot"
// window.
#pragma once

#include <cstdint>
#include <vector>

#include "LabelVolume.h"

namespace zepris {

// counts[s - from] = number of voxels with `label` in the plane at index s
// along `axis` (0 x, 1 y, 2 z), for from <= s < to.  The range is clipped to
// the grid; an empty range, a volume without labels or a bad axis gives an
// empty vector.
std::vector<int64_t> CountLabelPerSlice(const LabelVolume& volume, int axis, int from, int to, int label);

}  // namespace zepris
