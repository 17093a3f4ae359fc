/*
 * Counts the voxels equal to a label in each plane across one axis. The requested range becomes
 * bounds on x, y or z, so a single loop nest serves all three axes and visits just the planes
 * asked for.
 */
#include "SliceCounts.h"

#include <algorithm>

namespace zepris {

std::vector<int64_t> CountLabelPerSlice(const LabelVolume& volume, int axis, int from, int to, int label)
{
    uint8_t** const* labels = volume.Labels();
    if (!labels || axis < 0 || axis > 2)
        return {};
    const int dims[3] = {volume.DimX(), volume.DimY(), volume.DimZ()};
    // Clipping moves the first entry too: with from = -2, counts[0] is slice 0.
    from = std::max(from, 0);
    to = std::min(to, dims[axis]);
    if (to <= from)
        return {};
    std::vector<int64_t> counts(size_t(to - from), 0);
    // One pass in memory order (z rows) over the planes that are asked for.
    const int x0 = axis == 0 ? from : 0, x1 = axis == 0 ? to : dims[0];
    const int y0 = axis == 1 ? from : 0, y1 = axis == 1 ? to : dims[1];
    const int z0 = axis == 2 ? from : 0, z1 = axis == 2 ? to : dims[2];
    for (int x = x0; x < x1; ++x)
        for (int y = y0; y < y1; ++y) {
            const uint8_t* row = labels[x][y];
            if (axis == 2) {
                for (int z = z0; z < z1; ++z)
                    counts[size_t(z - from)] += row[z] == label;
            } else {
                // Across x or y, a whole z row lies in one slice, so its sum is added once.
                int64_t n = 0;
                for (int z = z0; z < z1; ++z)
                    n += row[z] == label;
                counts[size_t((axis == 0 ? x : y) - from)] += n;
            }
        }
    return counts;
}

}  // namespace zepris
