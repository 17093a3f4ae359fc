/*
 * Checks the distance map and the Hausdorff distance against values worked out independently, by
 * brute force or by hand. The tests fill label slices, pass them with a SliceWork to a compute or
 * show call, and then read vectors, distances or the display image back from that SliceWork, which
 * the next call with it overwrites. Pixels sit at column + row * width, and many slices are
 * non-square so that swapped axes show up.
 */
#include "metrics2d/SliceDistance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "SliceFixture.h"

using namespace zepris;
using zepris::test::TestSlice;

namespace {

const int L = 2;

// Distance from every pixel to the nearest region pixel, by trying them all.
std::vector<double> BruteForce(const TestSlice& s)
{
    // Infinity remains only when the slice has no region pixel, since the first one found lowers
    // every entry to a finite value.
    std::vector<double> d(s.labels.size(), std::numeric_limits<double>::infinity());
    for (int rc = 0; rc < s.width; ++rc)
        for (int rr = 0; rr < s.height; ++rr)
            if (s.At(rc, rr) == L)
                for (int c = 0; c < s.width; ++c)
                    for (int r = 0; r < s.height; ++r) {
                        double& best = d[size_t(c + r * s.width)];
                        best = std::min(best, std::hypot(double(c - rc), double(r - rr)));
                    }
    return d;
}

}  // namespace

TEST(DistanceMap2D, SingleRegionPixelGivesExactDistances)
{
    // Corners and inner points make vectors run in all directions. With the region at (3, 7),
    // pixel (5, 2) must hold (-2, 5), so a vector points from the pixel to the region.
    const int points[][2] = {{0, 0}, {12, 8}, {6, 4}, {3, 7}, {12, 0}};
    for (const auto& p : points) {
        SCOPED_TRACE(std::to_string(p[0]) + "," + std::to_string(p[1]));
        TestSlice s(13, 9);
        s.At(p[0], p[1]) = L;
        SliceWork work;
        ASSERT_EQ(ComputeDistanceMap2D(13, 9, s.Data(), L, work), 1);
        for (int c = 0; c < 13; ++c)
            for (int r = 0; r < 9; ++r) {
                const size_t i = size_t(c + r * 13);
                EXPECT_EQ(work.vector_col[i], p[0] - c);
                EXPECT_EQ(work.vector_row[i], p[1] - r);
                EXPECT_EQ(work.Distance(c, r), std::sqrt(double((p[0] - c) * (p[0] - c) + (p[1] - r) * (p[1] - r))));
            }
    }
}

TEST(DistanceMap2D, VectorsLeadToRegionPixelsAtNearlyTheNearestDistance)
{
    const TestSlice shapes[] = {
        TestSlice(41, 37).Disc(12, 20, 6, L).Disc(30, 9, 4, L),
        TestSlice(50, 30).Noise(11, 0.02, L),
        TestSlice(33, 45).Box(5, 5, 27, 39, L).Disc(16, 22, 8, 0),
    };
    for (const TestSlice& s : shapes) {
        SliceWork work;
        ASSERT_EQ(ComputeDistanceMap2D(s.width, s.height, s.Data(), L, work), 1);
        const std::vector<double> exact = BruteForce(s);
        int inexact = 0;
        for (int c = 0; c < s.width; ++c)
            for (int r = 0; r < s.height; ++r) {
                const size_t i = size_t(c + r * s.width);
                const int tc = c + work.vector_col[i], tr = r + work.vector_row[i];
                // Has to stop the test on failure, because the next check indexes the labels at
                // this target.
                ASSERT_TRUE(tc >= 0 && tc < s.width && tr >= 0 && tr < s.height);
                EXPECT_EQ(s.At(tc, tr), L) << c << "," << r;
                const double d = work.Distance(c, r);
                // A vector that ends on a region pixel can be longer than the exact distance but
                // not shorter; 1e-12 absorbs rounding differences between the two calculations.
                EXPECT_GE(d, exact[i] - 1e-12);
                EXPECT_LT(d, exact[i] + 0.5) << c << "," << r;
                // The comparison adds 0 or 1. The limit below uses integer division: 41 x 37 is
                // 1517 pixels, so 15 of them may be off.
                inexact += d > exact[i] + 1e-12;
            }
        // The sequential transform misses the nearest pixel only rarely.
        EXPECT_LE(inexact, int(s.labels.size() / 100));
    }
}

TEST(DistanceMap2D, FullAndEmptySlices)
{
    // Both runs share one work area and slice size, so vectors left over from the full slice would
    // fail the checks on the empty one.
    SliceWork work;
    const TestSlice full(20, 16, L);
    ASSERT_EQ(ShowDistanceMap2D(20, 16, full.Data(), L, work), 1);
    for (int32_t v : work.result_image)
        EXPECT_EQ(v, 0);

    // No region pixel: every vector keeps its start value (8 M, 8 M).
    const TestSlice empty(20, 16, 1);
    ASSERT_EQ(ShowDistanceMap2D(20, 16, empty.Data(), L, work), 1);
    for (int c = 0; c < 20; ++c)
        for (int r = 0; r < 16; ++r) {
            // M is the longer side of the slice, here 20, and 8 * 20 = 160.
            EXPECT_EQ(work.vector_col[size_t(c + r * 20)], 160);
            EXPECT_EQ(work.vector_row[size_t(c + r * 20)], 160);
            EXPECT_EQ(work.Result(c, r), int32_t(160 * std::sqrt(2.0) * 900));
        }
}

TEST(DistanceMap2D, DisplayIsDistanceTimes900InLow16Bits)
{
    TestSlice s(100, 3);
    s.At(0, 0) = L;
    SliceWork work;
    ASSERT_EQ(ShowDistanceMap2D(100, 3, s.Data(), L, work), 1);
    EXPECT_EQ(work.Result(0, 0), 0);
    EXPECT_EQ(work.Result(1, 0), 900);
    EXPECT_EQ(work.Result(10, 0), 9000);
    EXPECT_EQ(work.Result(1, 1), 1272);  // trunc(sqrt 2 * 900)
    EXPECT_EQ(work.Result(80, 0), 72000);
    // 72000 does not fit in 16 bits: Result keeps it whole, while Grey wraps to 6464, so a far
    // pixel can look darker than a near one.
    EXPECT_EQ(work.Grey(80, 0), 72000 - 65536);
}

TEST(DistanceMap2D, ProgressTextsAndSteps)
{
    std::vector<std::string> events;
    int steps = 0;
    ProgressSink sink;
    // Texts, begin and end go into one list to pin down their order, while steps are only counted.
    // The announced total is 2 * 25 rows, two more than the steps, as each scan starts one row in
    // from its edge.
    sink.begin = [&](int n) { events.push_back("begin " + std::to_string(n)); };
    sink.status = [&](const std::string& text) { events.push_back(text); };
    sink.step = [&] { ++steps; };
    sink.end = [&] { events.push_back("end"); };
    TestSlice s = TestSlice(30, 25).Box(3, 3, 5, 5, L);
    SliceWork work;
    ASSERT_EQ(ComputeDistanceMap2D(30, 25, s.Data(), L, work, sink), 1);
    const std::vector<std::string> expected = {"begin 50", "Starting forward scan", "Starting backward scan", "end"};
    EXPECT_EQ(events, expected);
    EXPECT_EQ(steps, 48);  // rows 1..24 forward, 23..0 backward
}

TEST(DistanceMap2D, RefusesSlicesItCannotHold)
{
    std::vector<uint8_t> row(size_t(SLICE_MAX_SIDE + 1), 0);
    SliceWork work;
    EXPECT_EQ(ComputeDistanceMap2D(SLICE_MAX_SIDE + 1, 1, row.data(), L, work), -1);
    EXPECT_EQ(ComputeDistanceMap2D(5, 5, nullptr, L, work), -1);
    TestSlice s(4, 4);
    // Orientation 3 lies outside 0..2; the slices themselves are acceptable.
    EXPECT_EQ(ComputeHausdorff2D(4, 4, s.Data(), s.Data(), L, 3, work).status, -1);
}

TEST(Hausdorff2D, DirectedDistancesAndTexts)
{
    // The text ab is for B's pixels measured to A, ba for A's pixels measured to B, and h is the
    // larger. With B inside A, ab is 0, while A's corner (2, 2) lies 7 columns and 5 rows from B:
    // sqrt(74) = 8.602325.
    struct Case {
        const char* name;
        TestSlice a, b;
        const char* ab;
        const char* ba;
        const char* h;
    } cases[] = {
        {"moved by 3 columns", TestSlice(20, 16).Box(5, 5, 9, 9, L), TestSlice(20, 16).Box(8, 5, 12, 9, L), "3.000000",
         "3.000000", "3.000000"},
        {"identical", TestSlice(20, 16).Box(5, 5, 9, 9, L), TestSlice(20, 16).Box(5, 5, 9, 9, L), "0.000000",
         "0.000000", "0.000000"},
        {"B inside A", TestSlice(20, 16).Box(2, 2, 17, 13, L), TestSlice(20, 16).Box(9, 7, 10, 8, L), "0.000000",
         "8.602325", "8.602325"},
        // M = 256: A empty, so B's pixels are 8 M sqrt 2 from it; the
        // maximum field takes the distances as 32-bit floats.
        {"A empty", TestSlice(256, 200), TestSlice(256, 200).Box(40, 40, 41, 41, L), "2896.309376", "0.000000",
         "2896.309326"},
        {"B empty", TestSlice(16, 16).Box(4, 4, 6, 6, L), TestSlice(16, 16), "0.000000", "181.019336", "181.019333"},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        SliceWork work;
        const HausdorffResult h = ComputeHausdorff2D(t.a.width, t.a.height, t.a.Data(), t.b.Data(), L, 2, work);
        ASSERT_EQ(h.status, 1);
        EXPECT_EQ(h.aToBField, t.ab);
        EXPECT_EQ(h.bToAField, t.ba);
        EXPECT_EQ(h.hausdorffField, t.h);
        // A farthest pixel of B exists only if some pixel of B lies off A; for identical slices
        // the distance is 0 and none is recorded.
        EXPECT_EQ(h.farthestOfB.Valid(), h.fromBtoA > 0);
        // The view ends with A in grey and its farthest pixel in white.
        for (int c = 0; c < t.a.width; ++c)
            for (int r = 0; r < t.a.height; ++r) {
                const bool white = c == h.farthestOfA.column && r == h.farthestOfA.row;
                EXPECT_EQ(work.Result(c, r), white ? 65535 : (t.a.At(c, r) == L ? 13500 : 0));
            }
    }
}

TEST(Hausdorff2D, TiesKeepTheFirstPixelInVisitingOrder)
{
    // B is one pixel; two pixels of A lie 5 away from it, at (7, 14) and
    // (14, 7); the others are nearer.
    TestSlice a(20, 20), b(20, 20);
    b.At(10, 10) = L;
    a.At(7, 14) = L;
    a.At(14, 7) = L;
    a.At(11, 11) = L;
    a.At(9, 12) = L;
    // A later pixel at an equal distance must not replace the recorded one. Column by column,
    // column 7 comes before 14; row by row, row 7 comes first, which selects (14, 7).
    const struct {
        int orientation;
        int column, row;
    } cases[] = {{2, 7, 14}, {0, 7, 14}, {1, 14, 7}};  // "XZ" visits row by row
    for (const auto& t : cases) {
        SCOPED_TRACE(t.orientation);
        SliceWork work;
        const HausdorffResult h = ComputeHausdorff2D(20, 20, a.Data(), b.Data(), L, t.orientation, work);
        EXPECT_EQ(h.bToAField, "5.000000");
        EXPECT_EQ(h.farthestOfA.column, t.column);
        EXPECT_EQ(h.farthestOfA.row, t.row);
        EXPECT_EQ(work.Result(t.column, t.row), 65535);
        // The tied pixels mirror each other, so swapping column and row addresses the one that
        // lost, which stays grey.
        EXPECT_EQ(work.Result(t.row, t.column), 13500);
        EXPECT_EQ(work.Result(11, 11), 13500);
        EXPECT_EQ(work.Result(10, 10), 0);  // B alone is not drawn
    }
}

TEST(Hausdorff2D, Boxes512ApartAgainstTheClampedNearestPoint)
{
    TestSlice a = TestSlice(512, 512).Box(10, 10, 20, 30, L);
    TestSlice b = TestSlice(512, 512).Box(480, 490, 500, 505, L);
    SliceWork work;
    const HausdorffResult h = ComputeHausdorff2D(512, 512, a.Data(), b.Data(), L, 2, work);
    ASSERT_EQ(h.status, 1);
    // The nearest pixel of a box is the point clamped into it.
    EXPECT_EQ(h.fromBtoA, std::sqrt(480.0 * 480 + 475 * 475));
    // A's pixel (10, 10) clamps to (480, 490) in B, 470 columns and 480 rows away. For the check
    // above, B's (500, 505) clamps to (20, 30) in A.
    EXPECT_EQ(h.fromAtoB, std::sqrt(470.0 * 470 + 480 * 480));
    EXPECT_EQ(h.farthestOfB.column, 500);
    EXPECT_EQ(h.farthestOfB.row, 505);
    EXPECT_EQ(h.farthestOfA.column, 10);
    EXPECT_EQ(h.farthestOfA.row, 10);
    EXPECT_EQ(work.Result(10, 10), 65535);
}
