/*
 * Checks that cutting a slice from a label volume gives the right size and pixel position in each
 * orientation, and that refused requests leave the slice empty.
 */
#include "metrics2d/SliceWork.h"

#include <gtest/gtest.h>

#include "VoxData/LabelVolume.h"

using namespace zepris;

// Columns and rows of each orientation: 0 ("YZ") z and y, 1 ("XZ") z and x,
// 2 ("XY") x and y.
TEST(SliceWork, SliceLabelsPerOrientation)
{
    LabelVolume owner, v;
    ASSERT_EQ(v.ShareGeometry(owner, {5, 7, 3}, {0, 0, 0}), 1);
    // One marked voxel at x 1, y 2, z 0, with three different side lengths, exposes swapped axes.
    v.LabelGrid()[1][2][0] = 9;
    const struct {
        int orientation, index, width, height, column, row;
    } cases[] = {{0, 1, 3, 7, 0, 2}, {1, 2, 3, 5, 0, 1}, {2, 0, 5, 7, 1, 2}};
    for (const auto& t : cases) {
        SCOPED_TRACE(t.orientation);
        LabelSlice s;
        ASSERT_EQ(GetSliceLabels(v, t.orientation, t.index, s), 1);
        EXPECT_EQ(s.width, t.width);
        EXPECT_EQ(s.height, t.height);
        // Counting matters: a slice that missed the mark would otherwise pass without a single
        // check.
        int found = 0;
        for (int c = 0; c < s.width; ++c)
            for (int r = 0; r < s.height; ++r)
                if (s.labels[size_t(c + r * s.width)] == 9) {
                    ++found;
                    EXPECT_EQ(c, t.column);
                    EXPECT_EQ(r, t.row);
                }
        EXPECT_EQ(found, 1);
    }
    LabelSlice s;
    EXPECT_EQ(GetSliceLabels(v, 3, 0, s), -1);
    EXPECT_EQ(GetSliceLabels(v, 2, 3, s), -1);      // z runs 0..2
    EXPECT_EQ(GetSliceLabels(owner, 2, 0, s), -1);  // no geometry
    EXPECT_TRUE(s.labels.empty());
}
