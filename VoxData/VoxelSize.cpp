#include "VoxelSize.h"
#include "Messages.h"

#include <cmath>
#include <cstdio>

namespace zepris {

bool IsValidVoxelSize(float size)
{
    const float magnitude = std::fabs(size);
    return magnitude > 0.0f && magnitude <= MAX_VOXEL_SIZE;
}

bool CheckVoxelSizes(const float sizes[3], const char* fileName)
{
    for (int axis = 0; axis < 3; ++axis) {
        if (!IsValidVoxelSize(sizes[axis])) {
            PrintError("Invalid voxel size %g along %c for %s (a finite size above 0 and at most %g mm is needed)\n",
                       double(sizes[axis]), "xyz"[axis], fileName, double(MAX_VOXEL_SIZE));
            return false;
        }
    }
    return true;
}

}  // namespace zepris
