/*
 * Checks the distance map by three routes: hand-worked distances around small objects, a plain
 * reference computation that must agree bit for bit, and a brute-force Euclidean search that
 * bounds the error. ReferenceMap sets start vectors from the labels and spreads them plane by
 * plane, and its arrays share the map's index order so the two can be compared as raw memory. The
 * random tests draw their volumes from fixed seeds and measure the map's distances and vectors
 * against those references. The remaining tests cover progress and messages, reuse of a map's
 * arrays, maps without a mask, and painting a distance threshold into a result, where the map has
 * to be computed before it can be shown.
 */
#include "metrics3d/DistanceMap3D.h"

#include <gtest/gtest.h>

#include <array>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "VolumeFixtures.h"

using namespace zepris;
using namespace zepris::test;

namespace {

// With unit spacing a distance equals a length in voxel steps, so expected values can be read off
// the coordinates.
const float kUnit[3] = {1.0f, 1.0f, 1.0f};

// The distance map computed the plain way, pass by pass and offer by offer,
// exactly as the propagation is defined: the reference for the optimised
// one.
struct ReferenceMap {
    int dims[3];
    // Held as int32_t 0 or 1 so that it can be compared byte for byte with the map's objectMask.
    std::vector<int32_t> mask;
    // Components of the vector from each voxel to the object voxel found for it, already
    // multiplied by the spacing. Until an offer reaches a voxel they hold the start values.
    std::vector<float> vx, vy, vz;

    ReferenceMap(const LabelVolume& v, int label, const float s[3])
    {
        const int X = v.DimX(), Y = v.DimY(), Z = v.DimZ();
        dims[0] = X;
        dims[1] = Y;
        dims[2] = Z;
        const size_t n = size_t(X) * Y * Z;
        mask.assign(n, 0);
        vx.assign(n, 0.0f);
        vy.assign(n, 0.0f);
        vz.assign(n, 0.0f);
        // The start value counts voxels and ignores the spacing: a 12x11x10 grid gets 48 on each
        // axis. Offers can shorten it too, since a neighbour on the lower side passes on 48 minus
        // one spacing.
        const float big = 4.0f * float(std::max(X, std::max(Y, Z)));
        bool any = false;
        for (int x = 0; x < X; ++x)
            for (int y = 0; y < Y; ++y)
                for (int z = 0; z < Z; ++z) {
                    const size_t i = Index(x, y, z);
                    mask[i] = v.Labels()[x][y][z] == label;
                    any = any || mask[i];
                    const float start = mask[i] ? 0.0f : big;
                    vx[i] = vy[i] = vz[i] = start;
                }
        // Without this return the scans would still alter the vectors: with unit spacing plane 1
        // would be offered (48, 48, 47) from plane 0, which is shorter than (48, 48, 48).
        if (!any)
            return;  // an empty object keeps its start vectors
        // Forward scan. Each plane first takes vectors from the finished plane below, then spreads
        // them within itself. Plane 0 is not spread here; that waits for the backward scan. With Z
        // = 1 neither scan has a plane to visit.
        for (int z = 1; z < Z; ++z) {
            ThroughPlane(z, z - 1, s);
            InPlane(z, s);
        }
        // Backward scan, starting one below the top because the top plane has no plane above it to
        // take from. It brings objects high in z down to the planes that the forward scan passed
        // before meeting them.
        for (int z = Z - 2; z >= 0; --z) {
            ThroughPlane(z, z + 1, s);
            InPlane(z, s);
        }
    }

    // x varies fastest, then y, then z, unlike the [x][y][z] nesting of the labels. The memory
    // comparisons depend on this being the map's own order.
    size_t Index(int x, int y, int z) const { return size_t(x) + (size_t(y) + size_t(z) * dims[1]) * dims[0]; }

    // Extends a neighbour's component by the step from the voxel to that neighbour. If the
    // neighbour at direction -1 is an object voxel, 0 - 1 gives -1, which points back to it.
    // Direction 0 passes the value through without arithmetic.
    static float Step(float value, int direction, float spacing)
    {
        if (direction < 0)
            return value - spacing;
        if (direction > 0)
            return value + spacing;
        return value;
    }

    // The grouping of the sum is part of the definition: float addition is not associative, and a
    // different order could tip a near tie in Offer and pick another vector.
    static float Length2(float x, float y, float z) { return (x * x + y * y) + z * z; }

    // Voxel q is offered neighbour n, which lies at (dx, dy, dz) steps from q.
    void Offer(int qx, int qy, int qz, int dx, int dy, int dz, const float s[3])
    {
        // There is no bounds check here; the callers leave out neighbours beyond the grid.
        const size_t q = Index(qx, qy, qz), n = Index(qx + dx, qy + dy, qz + dz);
        const float cx = Step(vx[n], dx, s[0]), cy = Step(vy[n], dy, s[1]), cz = Step(vz[n], dz, s[2]);
        // Strictly shorter, so a tie keeps the vector already there and the order of offers
        // decides the result. Between object voxels at x = 0 and x = 2, the voxel at x = 1 takes
        // -1 from the left sweep and then refuses the equally long +1.
        if (Length2(cx, cy, cz) < Length2(vx[q], vy[q], vz[q])) {
            vx[q] = cx;
            vy[q] = cy;
            vz[q] = cz;
        }
    }

    // Offers each voxel of plane z the voxel straight across in plane p and that voxel's four face
    // neighbours. Corner neighbours are not offered: a voxel one step off on all three axes gets
    // two components here and the third from InPlane. Only plane p is read and only plane z
    // written, so the voxel order is free, but the offer order settles ties.
    void ThroughPlane(int z, int p, const float s[3])
    {
        // -1 when taking from the plane below, in the forward scan, and +1 when taking from the
        // plane above.
        const int X = dims[0], Y = dims[1], dz = p - z;
        for (int y = 0; y < Y; ++y)
            for (int x = 0; x < X; ++x) {
                Offer(x, y, z, 0, 0, dz, s);
                if (y > 0)
                    Offer(x, y, z, 0, -1, dz, s);
                if (y < Y - 1)
                    Offer(x, y, z, 0, 1, dz, s);
                if (x > 0)
                    Offer(x, y, z, -1, 0, dz, s);
                if (x < X - 1)
                    Offer(x, y, z, 1, 0, dz, s);
            }
    }

    // Updates row y from its neighbour row y + dy, then from itself. The neighbour row must
    // already be finished for this direction, which the loops in InPlane see to.
    void Row(int y, int dy, int z, const float s[3])
    {
        const int X = dims[0];
        // Takes the voxel straight across and its two diagonal neighbours. This loop reads only
        // the other row, so nothing moves along x within row y yet.
        for (int x = 0; x < X; ++x) {
            Offer(x, y, z, 0, dy, 0, s);
            if (x > 0)
                Offer(x, y, z, -1, dy, 0, s);
            if (x < X - 1)
                Offer(x, y, z, 1, dy, 0, s);
        }
        // Works in place, so a vector travels the whole row in one sweep: a lone object voxel at x
        // = 0 in a row of four leaves -1, -2, -3 in the voxels after it. The second sweep does the
        // same towards lower x.
        for (int x = 1; x < X; ++x)
            Offer(x, y, z, -1, 0, 0, s);
        for (int x = X - 2; x >= 0; --x)
            Offer(x, y, z, 1, 0, 0, s);
    }

    // Sweeps the rows upwards, then downwards. Row 0 is first swept along x on the way down, and
    // the last row only on the way up. With Y = 1 neither loop runs, so a one-row plane has no
    // sweep along x and spreads sideways only through ThroughPlane.
    void InPlane(int z, const float s[3])
    {
        const int Y = dims[1];
        for (int y = 1; y < Y; ++y)
            Row(y, -1, z, s);
        for (int y = Y - 2; y >= 0; --y)
            Row(y, 1, z, s);
    }
};

// Stricter than comparing floats: +0.0 and -0.0 are equal as numbers but differ here.
bool SameBits(const float* a, const float* b, size_t n)
{
    return std::memcmp(a, b, n * sizeof(float)) == 0;
}

float MapDistance(const DistanceMap3D& map, int x, int y, int z)
{
    return map.Distance(map.Index(x, y, z));
}

}  // namespace

TEST(DistanceMap3D, OneVoxelObjectGivesFaceEdgeAndCornerDistances)
{
    // The background carries label 1 rather than 0, so the mask has to come from comparing with
    // label 2 and not from testing for non-zero.
    auto v = MakeLabels(7, 7, 7, [](int x, int y, int z) { return x == 3 && y == 3 && z == 3 ? 2 : 1; });
    DistanceMap3D map;
    ASSERT_EQ(ComputeDistanceMap(*v, 2, kUnit, map, ProgressSink()), 1);
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dz = -1; dz <= 1; ++dz) {
                // Each offset is -1, 0 or 1, so the sum of absolute values equals the sum of
                // squares: two steps give sqrt(2), an edge neighbour, and three give sqrt(3), a
                // corner neighbour.
                const int steps = std::abs(dx) + std::abs(dy) + std::abs(dz);
                EXPECT_EQ(MapDistance(map, 3 + dx, 3 + dy, 3 + dz), std::sqrt(float(steps)))
                    << dx << " " << dy << " " << dz;
            }
    // The vector points from the voxel to the object voxel.
    const int64_t i = map.Index(4, 3, 1);
    // Object minus voxel on each axis: 3 - 4 = -1, 3 - 3 = 0 and 3 - 1 = 2.
    EXPECT_EQ(map.distX[i], -1.0f);
    EXPECT_EQ(map.distY[i], 0.0f);
    EXPECT_EQ(map.distZ[i], 2.0f);
    EXPECT_EQ(map.objectMask[map.Index(3, 3, 3)], 1);
    EXPECT_EQ(map.objectMask[i], 0);
    EXPECT_EQ(map.workDims[0], 7);
}

TEST(DistanceMap3D, SpacingScalesEachAxis)
{
    auto v = MakeLabels(5, 5, 6, [](int x, int y, int z) { return x == 2 && y == 2 && z == 1 ? 2 : 0; });
    const float spacing[3] = {1.0f, 1.0f, 2.0f};
    DistanceMap3D map;
    ASSERT_EQ(ComputeDistanceMap(*v, 2, spacing, map, ProgressSink()), 1);
    EXPECT_EQ(MapDistance(map, 2, 2, 2), 2.0f);
    EXPECT_EQ(MapDistance(map, 2, 2, 3), 4.0f);
    EXPECT_EQ(MapDistance(map, 2, 2, 0), 2.0f);
    EXPECT_EQ(MapDistance(map, 3, 2, 1), 1.0f);
    // One step in x, one in y and two in z of length 2 each: 1 + 1 + 16 = 18.
    EXPECT_EQ(MapDistance(map, 3, 3, 3), std::sqrt(18.0f));
}

TEST(DistanceMap3D, EmptyObjectKeepsTheStartVectors)
{
    // Labels other than the compared one are background: nothing has label 2.
    auto v = MakeLabels(5, 6, 7, [](int x, int, int z) { return (x + z) % 3 == 0 ? 1 : 3; });
    DistanceMap3D map;
    RecordingSink rec;
    ASSERT_EQ(ComputeDistanceMap(*v, 2, kUnit, map, rec.sink), 1);
    // Comes to 17 and is expected although there is no object: 5 for the x size, plus 6 for each
    // of the two scans, which start one plane in.
    EXPECT_EQ(rec.steps, 5 + 2 * (7 - 1));
    // The largest dimension is 7, so each component must stay at 28 and the length at 28 *
    // sqrt(3), about 48.5.
    const float big = 4.0f * 7;
    for (int64_t i = 0; i < 5 * 6 * 7; ++i) {
        ASSERT_EQ(map.distX[i], big);
        ASSERT_EQ(map.distY[i], big);
        ASSERT_EQ(map.distZ[i], big);
        ASSERT_EQ(map.objectMask[i], 0);
    }
    EXPECT_FLOAT_EQ(map.Distance(0), big * std::sqrt(3.0f));
}

TEST(DistanceMap3D, OnePlaneVolumeKeepsTheStartValues)
{
    // The largest dimension is 6, so voxels off the object start at 4 * 6 = 24 on each axis.
    auto v = MakeLabels(6, 5, 1, [](int x, int y, int) { return x == 2 && y == 2 ? 2 : 0; });
    DistanceMap3D map;
    ASSERT_EQ(ComputeDistanceMap(*v, 2, kUnit, map, ProgressSink()), 1);
    EXPECT_EQ(MapDistance(map, 2, 2, 0), 0.0f);
    // No scan runs, so even the neighbour keeps (big, big, big).
    EXPECT_EQ(map.distX[map.Index(3, 2, 0)], 24.0f);
    EXPECT_EQ(MapDistance(map, 3, 2, 0), std::sqrt(3.0f * 24.0f * 24.0f));
}

TEST(DistanceMap3D, ReportsProgressStatusAndConsoleLines)
{
    test::RecordedMessages messages;
    auto v = MakeLabels(4, 3, 5, [](int x, int, int) { return x == 1 ? 2 : 0; });
    DistanceMap3D map;
    RecordingSink rec;
    // Drops whatever was recorded while the volume was built, so the console text below belongs to
    // the computation alone.
    messages.Clear();
    ASSERT_EQ(ComputeDistanceMap(*v, 2, kUnit, map, rec.sink), 1);
    EXPECT_EQ(messages.Console(), "starting forward scan\nstarting backward scan\n");
    // 4 for the x size and 4 for each scan over five planes, 12 in all.
    EXPECT_EQ(rec.steps, 4 + 2 * (5 - 1));
    EXPECT_EQ(rec.begun, -1);  // the caller begins the progress
    // Both scans print a console line, but only the forward one is expected to set a status.
    EXPECT_EQ(rec.statuses, std::vector<std::string>{"Starting forward scan"});
}

// The optimised passes against the plain ones on random volumes: every
// component must carry the same bits.  The cases mix thin and one-voxel
// dimensions, anisotropic and coarse spacings (where planes without the
// object cannot be left out of the forward scan), dense and sparse objects,
// and objects that start high up in z.
TEST(DistanceMap3D, MatchesThePlainPassesBitForBit)
{
    struct Case {
        int dims[3];
        float spacing[3];
        // Chance of a voxel getting label 2, drawn before lowestPlane clears the lower planes.
        double density;
        int lowestPlane;  // no object voxel below this z
    } cases[] = {
        {{12, 11, 10}, {1.0f, 1.0f, 1.0f}, 0.02, 0},        {{12, 11, 10}, {0.7f, 0.7f, 1.25f}, 0.3, 0},
        {{16, 9, 13}, {0.3f, 1.7f, 0.9f}, 0.005, 6},        {{9, 14, 12}, {1.0f, 1.0f, 2.0f}, 0.01, 9},
        {{10, 10, 10}, {3.5f, 3.5f, 5.0f}, 0.01, 5},        {{7, 5, 6}, {1.0f, 2.0f, 1.0f}, 0.6, 0},
        {{1, 9, 8}, {1.0f, 1.0f, 1.0f}, 0.05, 3},           {{9, 1, 8}, {0.5f, 1.0f, 0.8f}, 0.05, 2},
        {{11, 8, 2}, {1.0f, 1.0f, 1.0f}, 0.03, 1},          {{2, 2, 2}, {1.0f, 1.0f, 1.0f}, 0.3, 0},
        {{33, 21, 17}, {0.9375f, 0.9375f, 1.0f}, 0.002, 8},
    };
    // The fixed seed repeats the same volumes from run to run. The standard fixes the generator's
    // sequence but not the distribution's, so another standard library may draw other labels.
    std::mt19937 random(7);
    for (const Case& c : cases) {
        for (int round = 0; round < 3; ++round) {
            std::uniform_real_distribution<double> u(0.0, 1.0);
            // The labels are drawn before the volume is built so that the callback below uses no
            // random numbers; the volume then cannot depend on the order in which voxels are asked
            // for.
            std::vector<uint8_t> labels(size_t(c.dims[0]) * c.dims[1] * c.dims[2]);
            for (auto& l : labels)
                l = u(random) < c.density ? 2 : uint8_t(u(random) < 0.5 ? 0 : 1);
            auto v = MakeLabels(c.dims[0], c.dims[1], c.dims[2], [&](int x, int y, int z) {
                const int l = labels[(size_t(x) * c.dims[1] + y) * c.dims[2] + z];
                // Object voxels below the lowest plane become background. A sparse round can end
                // up with no object at all, in which case both sides must keep their start
                // vectors.
                return z < c.lowestPlane && l == 2 ? 0 : l;
            });
            const ReferenceMap ref(*v, 2, c.spacing);
            DistanceMap3D map;
            ASSERT_EQ(ComputeDistanceMap(*v, 2, c.spacing, map, ProgressSink()), 1);
            const size_t n = ref.vx.size();
            // Adds the grid size and the round to the failure messages of the checks below, which
            // otherwise say only that some bytes differ.
            SCOPED_TRACE(testing::Message() << c.dims[0] << "x" << c.dims[1] << "x" << c.dims[2] << " round " << round);
            EXPECT_TRUE(SameBits(map.distX.get(), ref.vx.data(), n));
            EXPECT_TRUE(SameBits(map.distY.get(), ref.vy.data(), n));
            EXPECT_TRUE(SameBits(map.distZ.get(), ref.vz.data(), n));
            EXPECT_EQ(std::memcmp(map.objectMask.get(), ref.mask.data(), n * sizeof(int32_t)), 0);
        }
    }
}

// A map without the object mask (the batch comparison's) holds the same
// vectors as one with it and as one whose arrays were in use before, and the
// exact distances of a one-voxel object.
TEST(DistanceMap3D, MasklessMapHoldsTheSameVectors)
{
    const int d[3] = {41, 37, 30};
    auto v = MakeLabels(d[0], d[1], d[2], [](int x, int y, int z) { return x == 20 && y == 7 && z == 19 ? 2 : 0; });
    const size_t n = size_t(d[0]) * d[1] * d[2];
    DistanceMap3D withMask, withoutMask(DistanceMap3D::kWithoutObjectMask), reused;
    ASSERT_EQ(ComputeDistanceMap(*v, 2, kUnit, withMask, ProgressSink()), 1);
    ASSERT_EQ(ComputeDistanceMap(*v, 2, kUnit, withoutMask, ProgressSink()), 1);
    // No voxel has label 1, so this run leaves the start value 4 * 41 = 164 in every component.
    // The next run has to replace all of it.
    ASSERT_EQ(ComputeDistanceMap(*v, 1, kUnit, reused, ProgressSink()), 1);  // fills the arrays first
    ASSERT_EQ(ComputeDistanceMap(*v, 2, kUnit, reused, ProgressSink()), 1);
    EXPECT_EQ(withoutMask.objectMask.get(), nullptr);
    EXPECT_EQ(withMask.objectMask[withMask.Index(20, 7, 19)], 1);
    EXPECT_EQ(withMask.objectMask[withMask.Index(21, 7, 19)], 0);
    // Both maps are held against the reused one, which also shows that they equal each other.
    for (const DistanceMap3D* map : {&withMask, &withoutMask}) {
        EXPECT_TRUE(SameBits(map->distX.get(), reused.distX.get(), n));
        EXPECT_TRUE(SameBits(map->distY.get(), reused.distY.get(), n));
        EXPECT_TRUE(SameBits(map->distZ.get(), reused.distZ.get(), n));
    }
    // Far corners, a face neighbour and a point off every axis. For (0, 0, 0) the expected length
    // is sqrt(400 + 49 + 361) = sqrt(810).
    for (const auto& p : {std::array<int, 3>{0, 0, 0}, std::array<int, 3>{40, 36, 29}, std::array<int, 3>{20, 7, 20},
                          std::array<int, 3>{3, 30, 2}})
        EXPECT_FLOAT_EQ(MapDistance(withoutMask, p[0], p[1], p[2]),
                        float(std::sqrt(double((p[0] - 20) * (p[0] - 20) + (p[1] - 7) * (p[1] - 7) +
                                               (p[2] - 19) * (p[2] - 19)))));
}

// A map computed on a larger grid before must not leak into a smaller one.
TEST(DistanceMap3D, ReusesLargerArraysForASmallerGrid)
{
    // The objects sit in opposite corners of their grids, so vectors left over from the large run
    // would point the wrong way in the small one.
    auto large = MakeLabels(9, 9, 9, [](int x, int y, int z) { return x == 0 && y == 0 && z == 0 ? 2 : 0; });
    auto small = MakeLabels(4, 3, 5, [](int x, int y, int z) { return x == 3 && y == 2 && z == 4 ? 2 : 0; });
    DistanceMap3D map;
    ASSERT_EQ(ComputeDistanceMap(*large, 2, kUnit, map, ProgressSink()), 1);
    ASSERT_EQ(ComputeDistanceMap(*small, 2, kUnit, map, ProgressSink()), 1);
    const ReferenceMap ref(*small, 2, kUnit);
    EXPECT_EQ(map.workDims[0], 4);
    EXPECT_EQ(map.workDims[1], 3);
    EXPECT_EQ(map.workDims[2], 5);
    EXPECT_TRUE(SameBits(map.distX.get(), ref.vx.data(), ref.vx.size()));
    // From (0, 0, 0) to the object at (3, 2, 4): 9 + 4 + 16 = 29.
    EXPECT_EQ(MapDistance(map, 0, 0, 0), std::sqrt(29.0f));
}

// Against the exact Euclidean distance (brute force over all object voxels)
// on random shapes: the propagated vector always points at an object voxel,
// so it is never shorter than the exact distance, and it is longer by a
// bounded amount.  The largest excess seen is printed per case.
TEST(DistanceMap3D, StaysCloseToTheExactEuclideanDistance)
{
    struct Case {
        int dims[3];
        float spacing[3];
        int blobs;
        double scatter;  // share of single voxels scattered at random
    } cases[] = {
        {{20, 18, 16}, {1.0f, 1.0f, 1.0f}, 3, 0.0},  {{20, 18, 16}, {1.0f, 1.0f, 1.0f}, 12, 0.0},
        {{18, 18, 12}, {0.7f, 0.7f, 1.25f}, 5, 0.0}, {{16, 20, 10}, {1.0f, 1.0f, 2.5f}, 4, 0.0},
        {{24, 24, 24}, {1.0f, 1.0f, 1.0f}, 1, 0.0},  {{20, 20, 20}, {1.0f, 1.0f, 1.0f}, 0, 0.002},
        {{20, 20, 20}, {1.0f, 1.0f, 1.0f}, 0, 0.02}, {{20, 20, 20}, {0.7f, 0.7f, 1.25f}, 2, 0.005},
        {{24, 20, 16}, {1.0f, 1.0f, 3.0f}, 0, 0.01},
    };
    std::mt19937 random(11);
    double worst = 0.0, worstShare = 0.0;
    for (const Case& c : cases) {
        // Largest excess over the four rounds of this case, while worst and worstShare run over
        // all cases.
        double caseWorst = 0.0;
        for (int round = 0; round < 4; ++round) {
            // Blobs: small random ellipsoids and single voxels.
            struct Blob {
                double c[3], r[3];
            };
            std::vector<Blob> blobs;
            std::uniform_real_distribution<double> u(0.0, 1.0);
            for (int b = 0; b < c.blobs; ++b) {
                Blob blob;
                for (int a = 0; a < 3; ++a) {
                    blob.c[a] = u(random) * (c.dims[a] - 1);
                    // Every third blob has radius 0.4 and so covers at most one voxel, or none if
                    // its centre lies too far from any. The others have radii from 0.5 up to 3.5
                    // voxels.
                    blob.r[a] = b % 3 == 0 ? 0.4 : 0.5 + 3.0 * u(random);
                }
                blobs.push_back(blob);
            }
            std::vector<uint8_t> scattered(size_t(c.dims[0]) * c.dims[1] * c.dims[2]);
            for (auto& s : scattered)
                s = u(random) < c.scatter;
            // Decides membership from data drawn beforehand, so the volume and the list of object
            // voxels, which both call it, describe the same object.
            auto inside = [&](int x, int y, int z) {
                if (scattered[(size_t(x) * c.dims[1] + y) * c.dims[2] + z])
                    return true;
                const double p[3] = {double(x), double(y), double(z)};
                for (const Blob& b : blobs) {
                    double q = 0.0;
                    for (int a = 0; a < 3; ++a)
                        q += (p[a] - b.c[a]) * (p[a] - b.c[a]) / (b.r[a] * b.r[a]);
                    if (q <= 1.0)
                        return true;
                }
                return false;
            };
            auto v = MakeLabels(c.dims[0], c.dims[1], c.dims[2],
                                [&](int x, int y, int z) { return inside(x, y, z) ? 2 : 0; });
            // Flat list of x, y, z triples, which is why the search below advances by 3.
            std::vector<int> object;
            for (int x = 0; x < c.dims[0]; ++x)
                for (int y = 0; y < c.dims[1]; ++y)
                    for (int z = 0; z < c.dims[2]; ++z)
                        if (inside(x, y, z))
                            object.insert(object.end(), {x, y, z});
            // Without an object voxel there is no exact distance to compare with, so the round is
            // left out.
            if (object.empty())
                continue;
            DistanceMap3D map;
            ASSERT_EQ(ComputeDistanceMap(*v, 2, c.spacing, map, ProgressSink()), 1);
            const double largest = std::max(c.spacing[0], std::max(c.spacing[1], c.spacing[2]));
            for (int x = 0; x < c.dims[0]; ++x)
                for (int y = 0; y < c.dims[1]; ++y)
                    for (int z = 0; z < c.dims[2]; ++z) {
                        double exact2 = 1e30;
                        for (size_t k = 0; k < object.size(); k += 3) {
                            const double d[3] = {(object[k] - x) * double(c.spacing[0]),
                                                 (object[k + 1] - y) * double(c.spacing[1]),
                                                 (object[k + 2] - z) * double(c.spacing[2])};
                            // The search compares squared lengths and leaves the root to the end;
                            // 1e30 lies far above any squared distance on these grids.
                            exact2 = std::min(exact2, d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
                        }
                        const int64_t i = map.Index(x, y, z);
                        // The vector lands on an object voxel.
                        const double to[3] = {x + map.distX[i] / double(c.spacing[0]),
                                              y + map.distY[i] / double(c.spacing[1]),
                                              z + map.distZ[i] / double(c.spacing[2])};
                        int p[3];
                        for (int a = 0; a < 3; ++a) {
                            // Dividing by the spacing has turned the vector back into voxel steps.
                            // Sums of spacings such as 0.7 carry rounding, so the target is
                            // rounded and must lie within 0.001 of a whole voxel.
                            p[a] = int(std::lround(to[a]));
                            ASSERT_NEAR(to[a], p[a], 1e-3);
                            // Must come before the label lookup: a failed ASSERT leaves the test,
                            // so the labels are never indexed outside the grid.
                            ASSERT_TRUE(p[a] >= 0 && p[a] < c.dims[a]);
                        }
                        ASSERT_EQ(v->Labels()[p[0]][p[1]][p[2]], 2) << x << " " << y << " " << z;
                        const double excess = map.Distance(i) - std::sqrt(exact2);
                        // The map cannot beat the exact distance; the small negative allowance
                        // covers float rounding.
                        ASSERT_GE(excess, -1e-4);
                        worst = std::max(worst, excess);
                        caseWorst = std::max(caseWorst, excess);
                        // Dividing by the largest spacing makes grids of different scale
                        // comparable: an excess of 0.5 on spacing (1, 1, 2.5) counts as 0.2.
                        worstShare = std::max(worstShare, excess / largest);
                    }
        }
        std::printf("%dx%dx%d spacing (%g, %g, %g): largest excess %.6f\n", c.dims[0], c.dims[1], c.dims[2],
                    c.spacing[0], c.spacing[1], c.spacing[2], caseWorst);
        // Only grids with equal spacing on all axes are held to near exactness. The others are
        // judged together by the share at the end.
        if (c.spacing[0] == c.spacing[1] && c.spacing[1] == c.spacing[2]) {
            EXPECT_LT(caseWorst, 1e-3);
        }
    }
    std::printf("largest excess over the exact Euclidean distance: %.6f units, %.4f of the largest spacing\n", worst,
                worstShare);
    RecordProperty("largest_excess", std::to_string(worst));
    // Anisotropic grids carry the known error of the limited neighbourhood
    // (about half the largest spacing at worst); isotropic ones stay exact
    // on these shapes.
    EXPECT_LT(worstShare, 0.6);
}

// The figures quoted in DistanceMap3D.h: random objects on random grids of
// 2 to 24 voxels per axis, each voxel's distance against the exact one
// found by brute force.  The nearest object voxel of any voxel outside the
// object has a face neighbour outside the object (one step from it towards
// the voxel is nearer), so the search runs over those voxels only.
TEST(DistanceMap3D, ErrorAgainstTheExactTransformOnRandomCases)
{
    struct Tally {
        double largest = 0.0;       // largest |map - exact|, in spacing units
        double largestShare = 0.0;  // the same over the largest spacing of its grid
        // Voxels measured, and those among them whose error is at most 1e-4.
        int64_t voxels = 0, exact = 0;
        int cases = 0;
    } isotropic, anisotropic;
    std::mt19937 random(20261215);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    // Draws an integer from lo to hi inclusive: for 2 to 24 and a draw of 0.5, 0.5 * 23 is cut to
    // 11 and gives 13. The modulo keeps the result in range should rounding bring the product up
    // to the full count.
    const auto uniformInt = [&](int lo, int hi) { return lo + int(u(random) * (hi - lo + 1)) % (hi - lo + 1); };
    for (int round = 0; round < 120; ++round) {
        // Braced initialisers are evaluated from left to right, so the three draws fall to x, y
        // and z in a fixed order.
        const int dims[3] = {uniformInt(2, 24), uniformInt(2, 24), uniformInt(2, 24)};
        // Even rounds use unit spacing and odd ones a random spacing per axis, 60 rounds of each.
        const bool iso = round % 2 == 0;
        float spacing[3] = {1.0f, 1.0f, 1.0f};
        if (!iso) {
            const float choices[] = {0.5f, 0.7f, 0.8f, 1.0f, 1.25f, 1.5f, 2.0f, 3.0f};
            for (float& s : spacing)
                s = choices[uniformInt(0, 7)];
        }
        // A few boxes and ellipsoids, and scattered single voxels.
        const int shapes = uniformInt(0, 4);
        // Every third round has no scattered voxels and draws no number for them; the others use a
        // share of 0.002 to 0.04. No scatter together with zero shapes gives an empty grid, which
        // is skipped below.
        const double scatter = round % 3 == 0 ? 0.0 : 0.002 * uniformInt(1, 20);
        struct Shape {
            bool box;
            double c[3], r[3];
        };
        std::vector<Shape> list;
        for (int k = 0; k < shapes; ++k) {
            Shape sh;
            sh.box = u(random) < 0.5;
            for (int a = 0; a < 3; ++a) {
                sh.c[a] = u(random) * (dims[a] - 1);
                // The radius grows with the axis: at 24 voxels it runs from 0.3 up to 6.3.
                sh.r[a] = 0.3 + 0.25 * dims[a] * u(random);
            }
            list.push_back(sh);
        }
        const size_t n = size_t(dims[0]) * dims[1] * dims[2];
        std::vector<uint8_t> in(n);
        const auto at = [&](int x, int y, int z) { return (size_t(x) * dims[1] + y) * dims[2] + z; };
        for (int x = 0; x < dims[0]; ++x)
            for (int y = 0; y < dims[1]; ++y)
                for (int z = 0; z < dims[2]; ++z) {
                    // Drawn once for every voxel, whether or not a shape covers it, so the shapes
                    // do not shift the random sequence.
                    bool inside = u(random) < scatter;
                    const double p[3] = {double(x), double(y), double(z)};
                    for (const Shape& sh : list) {
                        double q = 0.0, m = 0.0;
                        for (int a = 0; a < 3; ++a) {
                            const double t = std::fabs(p[a] - sh.c[a]) / sh.r[a];
                            q += t * t;
                            m = std::max(m, t);
                        }
                        // A box tests the largest scaled offset, an ellipsoid the sum of squares.
                        // Offsets of (0.8, 0.8, 0) are inside the box at 0.8 but outside the
                        // ellipsoid at 1.28.
                        inside = inside || (sh.box ? m <= 1.0 : q <= 1.0);
                    }
                    in[at(x, y, z)] = inside;
                }
        std::vector<int> rim;  // object voxels with a face neighbour off the object
        for (int x = 0; x < dims[0]; ++x)
            for (int y = 0; y < dims[1]; ++y)
                for (int z = 0; z < dims[2]; ++z) {
                    if (!in[at(x, y, z)])
                        continue;
                    const int d[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
                    bool edge = false;
                    for (const auto& o : d) {
                        const int q[3] = {x + o[0], y + o[1], z + o[2]};
                        // Neighbours beyond the grid do not count, so an object voxel on the grid
                        // border joins the rim only if a voxel inside the grid next to it is
                        // background.
                        const bool inGrid =
                            q[0] >= 0 && q[0] < dims[0] && q[1] >= 0 && q[1] < dims[1] && q[2] >= 0 && q[2] < dims[2];
                        edge = edge || (inGrid && !in[at(q[0], q[1], q[2])]);
                    }
                    if (edge)
                        rim.insert(rim.end(), {x, y, z});
                }
        if (rim.empty())
            continue;  // no object, or one that fills the grid
        auto v = MakeLabels(dims[0], dims[1], dims[2], [&](int x, int y, int z) { return in[at(x, y, z)] ? 2 : 0; });
        DistanceMap3D map;
        ASSERT_EQ(ComputeDistanceMap(*v, 2, spacing, map, ProgressSink()), 1);
        Tally& t = iso ? isotropic : anisotropic;
        ++t.cases;
        const double largestSpacing = std::max(spacing[0], std::max(spacing[1], spacing[2]));
        for (int x = 0; x < dims[0]; ++x)
            for (int y = 0; y < dims[1]; ++y)
                for (int z = 0; z < dims[2]; ++z) {
                    // Object voxels have an exact distance of zero. The rim search is valid only
                    // for voxels outside the object.
                    double exact2 = 0.0;
                    if (!in[at(x, y, z)]) {
                        exact2 = 1e30;
                        for (size_t k = 0; k < rim.size(); k += 3) {
                            const double d[3] = {(rim[k] - x) * double(spacing[0]),
                                                 (rim[k + 1] - y) * double(spacing[1]),
                                                 (rim[k + 2] - z) * double(spacing[2])};
                            exact2 = std::min(exact2, d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
                        }
                    }
                    // Taken as an absolute value, so a map distance that is too short counts as an
                    // error as well.
                    const double error = std::fabs(double(MapDistance(map, x, y, z)) - std::sqrt(exact2));
                    t.largest = std::max(t.largest, error);
                    t.largestShare = std::max(t.largestShare, error / largestSpacing);
                    ++t.voxels;
                    t.exact += error <= 1e-4;
                }
    }
    for (const Tally* t : {&isotropic, &anisotropic})
        std::printf(
            "%s: %d cases, %lld voxels, %lld not exact, largest error %.4f (%.4f of the largest spacing), "
            "%.3f%% exact\n",
            t == &isotropic ? "isotropic" : "anisotropic", t->cases, (long long)t->voxels,
            (long long)(t->voxels - t->exact), t->largest, t->largestShare,
            100.0 * double(t->exact) / double(t->voxels));
    // Skipped rounds are not counted. At least 41 of the 60 rounds of each kind must have been
    // measured, or the bounds below would rest on too few grids.
    ASSERT_GT(isotropic.cases, 40);
    ASSERT_GT(anisotropic.cases, 40);
    // Bounds a little above what these cases give (see DistanceMap3D.h).
    EXPECT_LT(isotropic.largest, 1e-4);
    EXPECT_LT(anisotropic.largestShare, 0.15);
    // Fewer than one voxel in 10000 may be off by more than 1e-4.
    EXPECT_GT(double(anisotropic.exact) / double(anisotropic.voxels), 0.9999);
}

TEST(DistanceMap3D, ShowDistanceMapPaintsEverythingWithinTheDistance)
{
    test::RecordedMessages messages;
    auto v = MakeLabels(9, 9, 9, [](int x, int y, int z) { return x == 4 && y == 4 && z == 4 ? 2 : 0; });
    auto result = MakeResult(9, 9, 9);
    DistanceMap3D map;
    // The counts grow by shells around the centre voxel: 1, then 6 face neighbours make 7, 12 edge
    // neighbours at 1.414 make 19, and 8 corners at sqrt(3) make 27. A distance of 100 covers all
    // 9 * 9 * 9 = 729.
    struct Case {
        float distance;
        int painted;
    } cases[] = {{0.0f, 1}, {1.0f, 7}, {1.5f, 19}, {std::sqrt(3.0f), 27}, {100.0f, 729}};
    for (const Case& c : cases) {
        // The expected steps, statuses and console text are those of a single run, so each case
        // gets a new sink and cleared messages.
        RecordingSink rec;
        messages.Clear();
        ASSERT_EQ(Danielsson3D(*v, 2, kUnit, map, rec.sink), 1);
        ASSERT_EQ(ShowDistanceMap(map, c.distance, *result, rec.sink), 1);
        EXPECT_EQ(messages.Console(), "starting forward scan\nstarting backward scan\nDisplay Danielsson 3D\n");
        EXPECT_EQ(rec.begun, 2 * (9 + 9) - 3);
        // 9 + 16 steps for computing the map and 9 for painting, 34 in all.
        EXPECT_EQ(rec.steps, 9 + 2 * 8 + 9);
        EXPECT_EQ(rec.statuses,
                  (std::vector<std::string>{"Starting Display of Danielsson 3D...", "Starting forward scan",
                                            "Computing display points", "Computing point..."}));
        int painted = 0;
        for (int x = 0; x < 9; ++x)
            for (int y = 0; y < 9; ++y)
                for (int z = 0; z < 9; ++z) {
                    const uint8_t code = result->Codes()[x][y][z];
                    // The limit is inclusive: distance 0 still paints the object voxel, and
                    // sqrt(3) still takes in the corners.
                    const bool within = MapDistance(map, x, y, z) <= c.distance;
                    ASSERT_EQ(code, within ? 128 : 0);
                    ASSERT_EQ(ScalarAt(*result, x, y, z), within ? 255 : 0);
                    painted += within;
                }
        EXPECT_EQ(painted, c.painted) << c.distance;
        EXPECT_EQ(result->GetImageData()->scalars, result->CodeScalars());
    }
}

TEST(DistanceMap3D, ShowDistanceMapRefusesAResultOfAnotherGrid)
{
    test::RecordedMessages messages;
    auto v = MakeLabels(4, 4, 4, [](int, int, int) { return 2; });
    // Differs from the map's grid in z alone, 5 planes against 4, so a check of x and y would not
    // be enough to refuse it.
    auto result = MakeResult(4, 4, 5);
    DistanceMap3D map;
    ASSERT_EQ(Danielsson3D(*v, 2, kUnit, map, ProgressSink()), 1);
    // Clears what the map computation recorded, so an error found below comes from the refused
    // display.
    messages.Clear();
    EXPECT_EQ(ShowDistanceMap(map, 1.0f, *result, ProgressSink()), -1);
    EXPECT_NE(messages.Errors(), "");
}
