/*
 * Checks how voxel grids are compared, named and shared. GridDifference returns an empty string
 * for grids that match within tolerance and otherwise a text that starts with the first
 * difference; AxisLetters turns a direction matrix into patient letters; LabelVolume keeps the
 * geometry in double precision and passes it on to segmentation volumes. The comparison cases
 * start from one oriented grid and change a single property.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "VoxData/LabelVolume.h"
#include "VoxData/VolumeGeometry.h"

namespace zepris {
namespace {

// The direction matrix keeps its default, which the direction case below expects to be 1 x 0 x 0
// for axis 0.
VolumeGeometry Oriented()
{
    VolumeGeometry g;
    g.spacing[0] = 0.8;
    g.spacing[1] = 0.8;
    g.spacing[2] = 2.5;
    g.origin[0] = -100.0;
    g.origin[1] = 20.0;
    g.origin[2] = 5.0;
    g.oriented = true;
    return g;
}

TEST(GridDifference, AcceptsWithinTolerancesAndNamesTheFirstDifference)
{
    const int dims[3] = {10, 12, 5};
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing. Each one edits
        // only the second grid.
        void (*change)(VolumeGeometry&, int dims[3]);
        const char* expected;  // start of the difference, "" when accepted
    };
    // The spacing tolerance is relative: 2.5 may be off by 0.00025, so a factor of 1 + 2e-4
    // (0.0005 off) is refused. The origin tolerance is in voxels: with spacing 0.8 a shift of
    // 0.0004 passes and 0.0016 does not. NaN has to count as a difference although comparisons
    // with it are false.
    const Case cases[] = {
        {"same", [](VolumeGeometry&, int*) {}, ""},
        {"spacing within 1e-4", [](VolumeGeometry& g, int*) { g.spacing[2] *= 1 + 0.5e-4; }, ""},
        {"origin within 1e-3 voxel", [](VolumeGeometry& g, int*) { g.origin[0] += 0.5e-3 * 0.8; }, ""},
        {"direction within 1e-4", [](VolumeGeometry& g, int*) { g.direction[1][0] = 0.5e-4; }, ""},
        {"dimensions", [](VolumeGeometry&, int* d) { d[2] = 6; }, "dimensions 10 x 12 x 5 vs 10 x 12 x 6"},
        {"spacing", [](VolumeGeometry& g, int*) { g.spacing[2] *= 1 + 2e-4; }, "spacing 0.8 x 0.8 x 2.5 vs"},
        {"NaN spacing", [](VolumeGeometry& g, int*) { g.spacing[0] = std::nan(""); }, "spacing"},
        {"origin", [](VolumeGeometry& g, int*) { g.origin[1] += 2e-3 * 0.8; }, "origin -100 x 20 x 5 vs"},
        {"direction", [](VolumeGeometry& g, int*) { g.direction[0][0] = -1; }, "direction of axis 0 1 x 0 x 0 vs -1"},
    };
    for (const Case& c : cases) {
        VolumeGeometry a = Oriented(), b = Oriented();
        int other[3] = {dims[0], dims[1], dims[2]};
        c.change(b, other);
        const std::string got = GridDifference(dims, a, other, b);
        EXPECT_EQ(got.rfind(c.expected, 0), 0u) << c.what << ": " << got;
        // An empty expected text is a prefix of any string, so the check above cannot fail for the
        // accepted cases; this one requires that they return nothing at all.
        EXPECT_EQ(got.empty(), *c.expected == 0) << c.what << ": " << got;
    }
}

TEST(GridDifference, UnorientedGridsCompareDimensionsAndSpacingOnly)
{
    const int dims[3] = {4, 4, 4};
    // It takes only one grid without orientation to leave origin and direction out, so the origin
    // of -100 x 20 x 5 does not matter here.
    VolumeGeometry oriented = Oriented(), plain;
    plain.spacing[0] = plain.spacing[1] = 0.8;
    plain.spacing[2] = 2.5;
    EXPECT_EQ(GridDifference(dims, plain, dims, oriented), "");
    plain.spacing[2] = 3.0;
    EXPECT_NE(GridDifference(dims, plain, dims, oriented), "");
}

TEST(AxisLetters, FollowTheDominantWorldAxisOfEachColumn)
{
    VolumeGeometry g;
    char low = 0, high = 0;
    EXPECT_FALSE(AxisLetters(g, 0, low, high));  // no orientation, no letters
    g.oriented = true;
    // Axis 0 runs to the patient's left, axis 1 mostly posterior (oblique),
    // axis 2 up.
    const double d[3][3] = {{-1, 0, 0}, {0, -0.9, 0.4359}, {0, 0.4359, 0.9}};
    // Column c is the direction of voxel axis c. Column 1 is (0, -0.9, 0.4359): its largest part
    // is the negative second one, so the axis runs from A to P.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            g.direction[r][c] = d[r][c];
    const char expected[3][2] = {{'R', 'L'}, {'A', 'P'}, {'I', 'S'}};
    for (int axis = 0; axis < 3; ++axis) {
        ASSERT_TRUE(AxisLetters(g, axis, low, high));
        EXPECT_EQ(low, expected[axis][0]) << axis;
        EXPECT_EQ(high, expected[axis][1]) << axis;
    }
}

TEST(LabelVolumeGeometry, SharedByTheSegmentationSlotsAndKeptInDoublePrecision)
{
    LabelVolume grey;
    VolumeGeometry g = Oriented();
    g.spacing[0] = 0.1;  // no exact float
    grey.SetGeometry(g);
    float s[3];
    grey.GetSpacing(s);
    EXPECT_EQ(s[0], 0.1f);
    // 0.1f widened to double is about 0.1000000015. Storing it would lose the exact 0.1, so a
    // value that equals the stored one as a float must leave the double alone.
    grey.SetSpacing(0.1f, 0.8f, 2.5f);
    EXPECT_EQ(grey.Geometry().spacing[0], 0.1);  // the same float: the double stays
    LabelVolume seg;
    ASSERT_EQ(seg.ShareGeometry(grey, {2, 2, 2}, {0, 0, 0}), 1);
    EXPECT_TRUE(seg.Geometry().oriented);
    EXPECT_EQ(seg.Geometry().origin[0], -100.0);
}

}  // namespace
}  // namespace zepris
