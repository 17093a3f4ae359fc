/*
 * Checks the overlap measures of two label volumes and the volumes painted from them. The tests go
 * from two small volumes, built from a function of x, y and z, to three counts (only in the first,
 * only in the second, in both), and from those counts to the texts of the result fields. Counting
 * and painting are separate calls that take the same pair and label, so one test runs them in
 * sequence with a shared progress recorder. The remaining tests cover the variant with one result
 * volume per part, and the refusal of grids that differ.
 */
#include "metrics3d/Overlap3D.h"

#include <gtest/gtest.h>

#include "VolumeFixtures.h"

using namespace zepris;
using namespace zepris::test;

TEST(OverlapRatio, FormatsTheOptionsInTheirOrder)
{
    // The three flags choose the denominator under the shared count. For {2, 1, 3} these are the
    // integer mean size 4, the union 2 + 1 + 3 = 6 and the first volume's size 2 + 3 = 5, hence
    // 0.75, 0.5 and 0.6.
    struct Case {
        OverlapCounts counts;
        OverlapRatioOptions options;
        const char* ratio;
    } cases[] = {
        // Integer mean: (1 + 2 + 0) / 2 = 1, so 1/1 and not two thirds.
        {{1, 0, 1}, {true, false, false}, "1.000000"},
        {{2, 1, 3}, {false, true, false}, "0.500000"},
        {{2, 1, 3}, {false, false, true}, "0.600000"},
        {{2, 1, 3}, {true, false, false}, "0.750000"},  // (2 + 6 + 1) / 2 = 4
        // Several on: the last applicable one wins.
        {{2, 1, 3}, {true, true, false}, "0.500000"},
        {{2, 1, 3}, {true, true, true}, "0.600000"},
        // A denominator of 0 leaves the option out: (0 + 0 + 1) / 2 = 0 ...
        {{0, 1, 0}, {true, true, false}, "0.000000"},
        // ... and with none left the field repeats "Union-Intersect".
        {{0, 1, 0}, {true, false, true}, "1"},
        {{0, 0, 0}, {true, false, false}, "0"},
        {{1, 0, 0}, {true, false, false}, "1"},
        {{0, 7, 0}, {false, false, true}, "7"},
        {{4, 5, 6}, {false, false, false}, "9"},
    };
    for (const Case& c : cases) {
        const OverlapFieldTexts t = FormatOverlapFields(c.counts, c.options);
        EXPECT_EQ(t.overlapRatio, c.ratio) << c.counts.onlyA << " " << c.counts.onlyB << " " << c.counts.both;
    }
    // "Union-Intersect" is 2 + 1, the voxels in exactly one volume. That it equals the
    // intersection here is a coincidence of the numbers.
    const OverlapFieldTexts t = FormatOverlapFields({2, 1, 3}, {});
    EXPECT_EQ(t.nbPixelA, "2");
    EXPECT_EQ(t.nbPixelB, "1");
    EXPECT_EQ(t.intersect, "3");
    EXPECT_EQ(t.unionIntersect, "3");
}

TEST(OverlapRatio, CountsBeyond32BitsPrintWhole)
{
    // 3000000000 is above the largest signed 32-bit value, and the denominator 6000000000 is above
    // the unsigned one too, so both the counts and their sum need a wider type.
    const OverlapFieldTexts t = FormatOverlapFields({3000000000LL, 0, 3000000000LL}, {false, false, true});
    EXPECT_EQ(t.nbPixelA, "3000000000");
    EXPECT_EQ(t.overlapRatio, "0.500000");
}

TEST(OverlayResult3D, CountsAndPaintsEachRegion)
{
    // A: x < 4, B: x >= 2; label 3 in both counts as background.
    auto a = MakeLabels(6, 4, 5, [](int x, int, int z) { return z == 4 ? 3 : (x < 4 ? 2 : 0); });
    auto b = MakeLabels(6, 4, 5, [](int x, int, int z) { return z == 4 ? 3 : (x >= 2 ? 2 : 1); });
    auto result = MakeResult(6, 4, 5);
    OverlapCounts counts;
    RecordingSink rec;
    ASSERT_EQ(OverlayResult3D(*a, *b, 2, rec.sink, counts), 1);
    // Painting repeats the pair and label of the counting call because it takes no counts. The
    // recorder serves both calls, yet ends with 5 steps, the z size, and not 10.
    ASSERT_EQ(PaintOverlayResult(*a, *b, 2, *result, rec.sink), 1);
    EXPECT_EQ(counts.onlyA, 2 * 4 * 4);
    EXPECT_EQ(counts.onlyB, 2 * 4 * 4);
    EXPECT_EQ(counts.both, 2 * 4 * 4);
    EXPECT_EQ(rec.begun, 5);
    EXPECT_EQ(rec.steps, 5);
    EXPECT_EQ(rec.statuses, (std::vector<std::string>{"Starting Overlay Result 3D", "Computing point..."}));
    for (int x = 0; x < 6; ++x)
        for (int y = 0; y < 4; ++y)
            for (int z = 0; z < 5; ++z) {
                // The plane z = 4 must stay 0 although both volumes hold the same label there,
                // since that label is 3 and not the measured 2.
                const int expected = z == 4 ? 0 : (x < 2 ? 64 : x < 4 ? 192 : 128);
                ASSERT_EQ(result->Codes()[x][y][z], expected);
                ASSERT_EQ(ScalarAt(*result, x, y, z), expected ? 255 : 0);
            }
    EXPECT_EQ(result->GetImageData()->scalars, result->CodeScalars());
}

TEST(OverlayResult3D, SameVolumeTwiceOverlapsFully)
{
    const int lo[3] = {1, 1, 1}, hi[3] = {4, 3, 5};
    auto a = MakeLabels(5, 5, 6, Box(lo, hi));
    OverlapCounts counts;
    ASSERT_EQ(OverlayResult3D(*a, *a, 2, ProgressSink(), counts), 1);
    EXPECT_EQ(counts.onlyA, 0);
    EXPECT_EQ(counts.onlyB, 0);
    EXPECT_EQ(counts.both, 3 * 2 * 4);
    for (OverlapRatioOptions options :
         {OverlapRatioOptions{true, false, false}, OverlapRatioOptions{false, true, false},
          OverlapRatioOptions{false, false, true}}) {
        // With 24 shared voxels and none apart, the denominators are 48 / 2, 0 + 0 + 24 and 0 +
        // 24, so each option gives 24 / 24.
        const OverlapFieldTexts t = FormatOverlapFields(counts, options);
        EXPECT_EQ(t.unionIntersect, "0");
        EXPECT_EQ(t.overlapRatio, "1.000000");
    }
}

TEST(Overlay3D, PaintsOneVolumePerPart)
{
    auto a = MakeLabels(4, 3, 3, [](int x, int, int) { return x < 2 ? 2 : 0; });
    auto b = MakeLabels(4, 3, 3, [](int x, int, int) { return x >= 1 && x < 3 ? 2 : 4; });
    auto r0 = MakeResult(4, 3, 3), r1 = MakeResult(4, 3, 3), r2 = MakeResult(4, 3, 3);
    LabelVolume* const results[3] = {r0.get(), r1.get(), r2.get()};
    RecordingSink rec;
    ASSERT_EQ(Overlay3D(*a, *b, 2, results, rec.sink), 1);
    EXPECT_EQ(rec.steps, 3);
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 3; ++y)
            for (int z = 0; z < 3; ++z) {
                // The plane x = 1 belongs to both volumes and must appear in all three results,
                // unlike the single painted volume, where a shared voxel gets only the code 192.
                const bool inA = x < 2, inB = x >= 1 && x < 3;
                ASSERT_EQ(r0->Codes()[x][y][z], inA ? 64 : 0);
                ASSERT_EQ(r1->Codes()[x][y][z], inB ? 128 : 0);
                ASSERT_EQ(r2->Codes()[x][y][z], inA && inB ? 192 : 0);
                ASSERT_EQ(ScalarAt(*r0, x, y, z), inA ? 255 : 0);
                ASSERT_EQ(ScalarAt(*r2, x, y, z), inA && inB ? 255 : 0);
            }
}

TEST(OverlayResult3D, RefusesVolumesOfAnotherGrid)
{
    test::RecordedMessages messages;
    auto a = MakeLabels(4, 4, 4, [](int, int, int) { return 2; });
    auto b = MakeLabels(4, 5, 4, [](int, int, int) { return 2; });
    auto result = MakeResult(4, 4, 4);
    OverlapCounts counts;
    // Cleared before each call, so that an error left by an earlier call cannot satisfy the check
    // that follows.
    messages.Clear();
    EXPECT_EQ(OverlayResult3D(*a, *b, 2, ProgressSink(), counts), -1);
    EXPECT_NE(messages.Errors(), "");
    messages.Clear();
    EXPECT_EQ(PaintOverlayResult(*a, *b, 2, *result, ProgressSink()), -1);
    EXPECT_NE(messages.Errors(), "");
    // The two inputs are now the same volume, so only the result's z size, 5 against 4, can cause
    // the refusal.
    auto other = MakeResult(4, 4, 5);
    messages.Clear();
    EXPECT_EQ(PaintOverlayResult(*a, *a, 2, *other, ProgressSink()), -1);
    EXPECT_NE(messages.Errors(), "");
}
