/*
 * Works out slice sizes, copies a slice out of a volume and sizes buffers the slice metrics share.
 * Resize must come before ResizeUsers, which uses its width and height; neither clears old
 * contents. The distance vectors are not sized here, so Distance needs a map computed for the
 * current size.
 */
#include "metrics2d/SliceWork.h"

#include <cmath>

#include "VoxData/LabelVolume.h"

namespace zepris {

int SliceSize(const LabelVolume& volume, int orientation, int& width, int& height)
{
    int dims[3];
    volume.GetDims(dims);
    if (dims[0] < 1 || dims[1] < 1 || dims[2] < 1)
        return -1;
    switch (orientation) {
    case 0:
        width = dims[2];
        height = dims[1];
        return 1;
    case 1:
        width = dims[2];
        height = dims[0];
        return 1;
    case 2:
        width = dims[0];
        height = dims[1];
        return 1;
    default: return -1;
    }
}

int GetSliceLabels(const LabelVolume& volume, int orientation, int index, LabelSlice& out)
{
    int width = 0, height = 0;
    if (SliceSize(volume, orientation, width, height) != 1 || !volume.Labels())
        return -1;
    int dims[3];
    volume.GetDims(dims);
    // `orientation` is also the number of the fixed axis, so it picks the dimension that limits
    // the index.
    if (index < 0 || index >= dims[orientation])
        return -1;
    out.labels.resize(size_t(width) * size_t(height));
    out.width = width;
    out.height = height;
    return volume.GetLabelSlice(orientation, index, out.labels.data());
}

// A side of 4095 starts the distance vectors at 8 * 4095 = 32760, which fits 16 signed bits; 4096
// would give 32768, which does not.
bool ValidSlice(int width, int height, const uint8_t* labels)
{
    return labels && width >= 1 && height >= 1 && width <= SLICE_MAX_SIDE && height <= SLICE_MAX_SIDE;
}

double SliceWork::Distance(int column, int row) const
{
    const size_t i = size_t(column) + size_t(row) * size_t(width);
    const double a = vector_col[i], b = vector_row[i];
    return std::sqrt(a * a + b * b);
}

void SliceWork::Resize(int sliceWidth, int sliceHeight)
{
    width = sliceWidth;
    height = sliceHeight;
    const size_t n = size_t(sliceWidth) * size_t(sliceHeight);
    result_image.resize(n);
    chain_order.resize(n);
}

void SliceWork::ResizeUsers(int userCount)
{
    // At least 1, because `users` is the stride of user_counts.
    users = userCount < 1 ? 1 : userCount;
    user_counts.resize(size_t(width) * size_t(height) * size_t(users));
}

}  // namespace zepris
