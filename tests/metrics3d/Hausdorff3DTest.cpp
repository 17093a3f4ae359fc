#include "metrics3d/Hausdorff3D.h"

#include <gtest/gtest.h>

#include <cmath>

#include "VolumeFixtures.h"

using namespace zepris;
using namespace zepris::test;

namespace {

const float kUnit[3] = {1.0f, 1.0f, 1.0f};

struct HausdorffRun {
    DistanceMap3D map;
    std::unique_ptr<LabelVolume> result;
    HausdorffResult3D out;
    RecordingSink rec;

    int Compute(const LabelVolume& a, const LabelVolume& b, const float spacing[3] = kUnit)
    {
        test::RecordedMessages messages;
        result = MakeResult(a.DimX(), a.DimY(), a.DimZ());
        messages.Clear();
        // The measure, then the display, as the command runs them.
        const int r = HausdorffDistance3D(a, b, 2, spacing, map, rec.sink, out);
        return r == 1 ? PaintHausdorff3D(a, 2, map, out, *result, rec.sink) : r;
    }
};

}  // namespace

TEST(HausdorffDistance3D, IdenticalVolumesGiveZeroAndTheCornerMarker)
{
    const int lo[3] = {2, 3, 1}, hi[3] = {6, 7, 5};
    auto a = MakeLabels(9, 10, 8, Box(lo, hi));
    HausdorffRun run;
    ASSERT_EQ(run.Compute(*a, *a), 1);
    const HausdorffFieldTexts t = FormatHausdorffFields(run.out);
    EXPECT_EQ(t.aToBField, "0.000000");
    EXPECT_EQ(t.bToAField, "0.000000");
    EXPECT_EQ(t.hausdorff, "0.000000");
    EXPECT_EQ(run.out.scale, 1);
    EXPECT_EQ(run.out.marker[0] + run.out.marker[1] + run.out.marker[2], 0);
    const LabelVolume& r = *run.result;
    EXPECT_EQ(r.Codes()[0][0][0], kCodeMarker);
    EXPECT_EQ(ScalarAt(r, 0, 0, 0), 255);
    EXPECT_EQ(r.Codes()[3][4][2], 192);  // inside A, at distance 0
    EXPECT_EQ(ScalarAt(r, 3, 4, 2), 255);
    EXPECT_EQ(ScalarAt(r, 1, 4, 2), 0);  // outside A: not on the surface
    EXPECT_EQ(r.GetImageData()->scalars, r.CodeScalars());
}

TEST(HausdorffDistance3D, BoxMovedAlongYByThree)
{
    const int loA[3] = {3, 3, 3}, hiA[3] = {13, 13, 13};
    const int loB[3] = {3, 6, 3}, hiB[3] = {13, 16, 13};
    auto a = MakeLabels(16, 20, 16, Box(loA, hiA));
    auto b = MakeLabels(16, 20, 16, Box(loB, hiB));
    HausdorffRun run;
    ASSERT_EQ(run.Compute(*a, *b), 1);
    const HausdorffFieldTexts t = FormatHausdorffFields(run.out);
    EXPECT_EQ(t.aToBField, "3.000000");
    EXPECT_EQ(t.bToAField, "3.000000");
    EXPECT_EQ(t.hausdorff, "3.000000");
    EXPECT_EQ(run.out.scale, 3);
    // The first farthest voxel of A is (3, 3, 3); its neighbour x-1 is
    // outside A.
    EXPECT_EQ(run.out.marker[0], 2);
    EXPECT_EQ(run.out.marker[1], 3);
    EXPECT_EQ(run.out.marker[2], 3);
    const LabelVolume& r = *run.result;
    EXPECT_EQ(r.Codes()[2][3][3], kCodeMarker);
    EXPECT_EQ(ScalarAt(r, 2, 3, 3), 255);
    EXPECT_EQ(r.Codes()[5][3][5], 52);   // distance 3: 192 - 140
    EXPECT_EQ(r.Codes()[5][4][5], 98);   // distance 2: 192 - 93.33
    EXPECT_EQ(r.Codes()[5][5][5], 145);  // distance 1
    EXPECT_EQ(r.Codes()[5][8][5], 192);  // in B
    EXPECT_EQ(r.Codes()[5][0][5], 0);    // distance 6 would be -88: clamped
    // Progress: two maps and two scans.
    EXPECT_EQ(run.rec.begun, 4 * (16 + 16) - 6);
    EXPECT_EQ(run.rec.steps, run.rec.begun);
    EXPECT_EQ(run.rec.statuses,
              (std::vector<std::string>{"Starting Haussdorf 3D", "Starting forward scan",
                                        "Computing Haussdorf distance A->B", "Starting forward scan",
                                        "Computing Haussdorf distance B->A", "Computing display points"}));
}

TEST(HausdorffDistance3D, FirstAndLastXPlanesDoNotCountForBToA)
{
    const int lo[3] = {4, 4, 4}, hi[3] = {6, 6, 6};
    const auto inA = Box(lo, hi);
    struct Case {
        int x;           // x of a stray voxel of B, far from A
        float expected;  // fromBtoA
    } cases[] = {{0, 0.0f}, {11, 0.0f}, {1, std::sqrt(9.0f + 16.0f + 16.0f)}};
    for (const Case& c : cases) {
        auto a = MakeLabels(12, 10, 10, inA);
        auto b = MakeLabels(12, 10, 10, [&](int x, int y, int z) { return (x == c.x && y == 0 && z == 0) ? 2 : 0; });
        HausdorffRun run;
        ASSERT_EQ(run.Compute(*a, *b), 1);
        EXPECT_EQ(run.out.fromBtoA, c.expected) << c.x;
    }
}

TEST(HausdorffDistance3D, EqualMaximaMarkTheFirstVoxelInXYZOrder)
{
    // B is one voxel; A holds two voxels at the same distance from it.
    struct Case {
        int first[3], second[3];
        int marker[3];
    } cases[] = {
        {{2, 5, 5}, {8, 5, 5}, {1, 5, 5}},   // smaller x wins
        {{5, 8, 5}, {5, 2, 5}, {4, 2, 5}},   // then smaller y
        {{5, 5, 8}, {5, 5, 2}, {4, 5, 2}},   // then smaller z
        {{0, 5, 5}, {10, 5, 5}, {1, 5, 5}},  // x-1 lies outside the grid: skipped
    };
    for (const Case& c : cases) {
        auto a = MakeLabels(11, 11, 11, [&](int x, int y, int z) {
            const bool one = x == c.first[0] && y == c.first[1] && z == c.first[2];
            const bool two = x == c.second[0] && y == c.second[1] && z == c.second[2];
            return one || two ? 2 : 0;
        });
        auto b = MakeLabels(11, 11, 11, [](int x, int y, int z) { return x == 5 && y == 5 && z == 5 ? 2 : 0; });
        HausdorffRun run;
        ASSERT_EQ(run.Compute(*a, *b), 1);
        EXPECT_EQ(run.out.marker[0], c.marker[0]);
        EXPECT_EQ(run.out.marker[1], c.marker[1]);
        EXPECT_EQ(run.out.marker[2], c.marker[2]);
    }
}

TEST(HausdorffDistance3D, MarkerFallsBackToTheVoxelItself)
{
    // A: a 3 x 3 column through z; B: one voxel.  Four corners of the top
    // plane tie; the first, (2, 2, 8), is marked by its x-1 neighbour.
    auto a = MakeLabels(7, 7, 9, [](int x, int y, int) { return x >= 2 && x <= 4 && y >= 2 && y <= 4 ? 2 : 0; });
    auto b = MakeLabels(7, 7, 9, [](int x, int y, int z) { return x == 3 && y == 3 && z == 0 ? 2 : 0; });
    HausdorffRun run;
    ASSERT_EQ(run.Compute(*a, *b), 1);
    // Farthest: z = 8 at the corners (2, 2, 8) first in x order.
    EXPECT_EQ(run.out.fromAtoB, std::sqrt(66.0f));
    EXPECT_EQ(run.out.marker[0], 1);
    auto c = MakeLabels(7, 7, 9, [](int x, int y, int z) { return z == 8 ? 2 : (x == 3 && y == 3 ? 2 : 0); });
    auto d = MakeLabels(7, 7, 9, [](int x, int y, int z) { return z == 0 && x == 0 && y == 0 ? 2 : 0; });
    HausdorffRun whole;
    ASSERT_EQ(whole.Compute(*c, *d), 1);
    // The farthest voxel (6, 6, 8) has its x-1 and y-1 neighbours in A and
    // x+1 and y+1 outside the grid.
    EXPECT_EQ(whole.out.marker[0], 6);
    EXPECT_EQ(whole.out.marker[1], 6);
    EXPECT_EQ(whole.out.marker[2], 8);
}

TEST(HausdorffDistance3D, FineSpacingKeepsScaleOne)
{
    const int loA[3] = {3, 3, 3}, hiA[3] = {6, 6, 6};
    const int loB[3] = {3, 4, 3}, hiB[3] = {6, 7, 6};
    auto a = MakeLabels(9, 10, 9, Box(loA, hiA));
    auto b = MakeLabels(9, 10, 9, Box(loB, hiB));
    const float fine[3] = {0.25f, 0.25f, 0.25f};
    HausdorffRun run;
    ASSERT_EQ(run.Compute(*a, *b, fine), 1);
    EXPECT_EQ(FormatHausdorffFields(run.out).aToBField, "0.250000");
    EXPECT_EQ(run.out.scale, 1);
    EXPECT_EQ(run.result->Codes()[4][3][4], 157);  // 192 - 140 * 0.25
}

TEST(HausdorffDistance3D, MissingLabelInAGivesZero)
{
    auto a = MakeLabels(6, 6, 6, [](int, int, int) { return 1; });
    const int lo[3] = {1, 1, 1}, hi[3] = {3, 3, 3};
    auto b = MakeLabels(6, 6, 6, Box(lo, hi));
    HausdorffRun run;
    ASSERT_EQ(run.Compute(*a, *b), 1);
    EXPECT_EQ(run.out.fromAtoB, 0.0f);
    EXPECT_EQ(run.out.scale, 1);
    // Every voxel of B is at the empty map's distance from A.
    EXPECT_FLOAT_EQ(run.out.fromBtoA, 24.0f * std::sqrt(3.0f));
    EXPECT_EQ(run.out.hausdorff, run.out.fromBtoA);
}
