// Placed boundary distances and slice profiles against brute force on small
// random masks: every boundary voxel's place, distance and overlap flag, the
// order of the lists, the place of the largest distance, the per-slice
// curves along each axis, and the same bits as the measures' distances, for
// file-order buffers and the program's grids alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "EvalFixtures.h"
#include "evaluation/LabelScan.h"
#include "evaluation/PairEvaluation.h"
#include "evaluation/PlacedDistances.h"
#include "evaluation/SurfaceDistances.h"
#include "metrics3d/VolumeFixtures.h"

namespace zepris::evaluation::test {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Equal, with NaN equal to NaN and infinities equal to themselves; finite
// values within rounding of a sum of squares taken in another order.
void ExpectClose(double actual, double expected, const std::string& what)
{
    if (std::isnan(expected))
        EXPECT_TRUE(std::isnan(actual)) << what << " = " << actual;
    else if (std::isinf(expected))
        EXPECT_EQ(actual, expected) << what;
    else
        EXPECT_LE(std::fabs(actual - expected), 1e-12 * std::max(1.0, expected)) << what << " = " << actual;
}

enum class Shape { kRandom, kReferenceEmpty, kTestEmpty, kBothEmpty, kReferenceFull };

struct Case {
    unsigned seed;
    Shape shape;
};

struct Pair {
    Image<uint8_t> a, b;
    LabelSet labels;
};

// Random blobs of labels 3 and 4 on a grid of 2..12 voxels per axis with
// anisotropic spacing (float values, as the program's volumes hold).
Pair MakePair(const Case& c)
{
    std::mt19937 rng(c.seed);
    const double spacings[] = {0.45, 0.7, 1.0, 1.3, 2.5};
    int dims[3];
    double spacing[3];
    for (int k = 0; k < 3; ++k) {
        dims[k] = 2 + int(rng() % 11);
        spacing[k] = double(float(spacings[rng() % 5]));
    }
    Pair p{Image<uint8_t>(dims[0], dims[1], dims[2], spacing[0], spacing[1], spacing[2]),
           Image<uint8_t>(dims[0], dims[1], dims[2], spacing[0], spacing[1], spacing[2]),
           rng() % 3 == 0 ? LabelSet{3, 4} : LabelSet{3}};
    if (c.shape != Shape::kReferenceEmpty && c.shape != Shape::kBothEmpty)
        RandomBlobs<uint8_t>(p.a, rng, 3);
    if (c.shape != Shape::kTestEmpty && c.shape != Shape::kBothEmpty)
        RandomBlobs<uint8_t>(p.b, rng, 3);
    if (c.shape == Shape::kReferenceFull)
        p.a.Fill([](int, int, int) { return uint8_t(3); });
    return p;
}

// The program's grid ([x][y][z], z fastest) of an image.
std::unique_ptr<LabelVolume> GridOf(const Image<uint8_t>& img)
{
    auto v = zepris::test::MakeLabels(img.dims[0], img.dims[1], img.dims[2],
                                      [&](int x, int y, int z) { return int(img.at(x, y, z)); });
    v->SetSpacing(float(img.spacing[0]), float(img.spacing[1]), float(img.spacing[2]));
    return v;
}

void ExpectSamePoints(const std::vector<BoundaryPoint>& actual, const std::vector<BoundaryPoint>& expected,
                      const char* what)
{
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t k = 0; k < actual.size(); ++k) {
        const BoundaryPoint &p = actual[k], &q = expected[k];
        EXPECT_TRUE(p.x == q.x && p.y == q.y && p.z == q.z && p.insideOther == q.insideOther) << what << " " << k;
        // Another frame sums the squares in another order: equal up to rounding.
        ExpectClose(p.distance, q.distance, what + std::string(" ") + std::to_string(k));
    }
}

void ExpectSameProfile(const SliceProfile& p, const SliceProfile& q)
{
    EXPECT_EQ(p.referenceVoxels, q.referenceVoxels);
    EXPECT_EQ(p.testVoxels, q.testVoxels);
    ASSERT_EQ(p.dice.size(), q.dice.size());
    for (size_t s = 0; s < p.dice.size(); ++s) {
        EXPECT_TRUE(p.dice[s] == q.dice[s] || (std::isnan(p.dice[s]) && std::isnan(q.dice[s]))) << s;
        ExpectClose(p.largest[s], q.largest[s], "largest of slice " + std::to_string(s));
    }
}

TEST(PlacedDistances, MatchBruteForceAndTheMeasuresOnRandomMasks)
{
    std::vector<Case> cases;
    for (unsigned seed = 1; seed <= 36; ++seed)
        cases.push_back({seed, Shape::kRandom});
    for (Shape s : {Shape::kReferenceEmpty, Shape::kTestEmpty, Shape::kBothEmpty, Shape::kReferenceFull})
        for (unsigned seed = 100; seed < 103; ++seed)
            cases.push_back({seed, s});
    for (const Case& c : cases) {
        const Pair p = MakePair(c);
        SCOPED_TRACE("seed " + std::to_string(c.seed) + " shape " + std::to_string(int(c.shape)) + " dims " +
                     std::to_string(p.a.dims[0]) + "x" + std::to_string(p.a.dims[1]) + "x" +
                     std::to_string(p.a.dims[2]) + " labels " + std::to_string(p.labels.size()));
        auto in = [&](uint8_t v) { return std::binary_search(p.labels.begin(), p.labels.end(), int32_t(v)); };
        const std::vector<Voxel> da = BruteBoundary<uint8_t>(p.a, in), db = BruteBoundary<uint8_t>(p.b, in);

        PlacedDistances placed;
        std::string error;
        ASSERT_EQ(ComputePlacedDistances(p.a.View(), p.b.View(), p.labels, 1, nullptr, placed, error), 1) << error;
        EXPECT_TRUE(std::equal(placed.dims, placed.dims + 3, p.a.dims));

        // Every boundary voxel, in ascending z, y, x (the brute force's walk),
        // with its distance to the other boundary and whether the other mask
        // holds it.
        const struct {
            const std::vector<BoundaryPoint>& points;
            const std::vector<Voxel>& from;
            const std::vector<Voxel>& to;
            const Image<uint8_t>& other;
        } directions[] = {{placed.referenceToTest, da, db, p.b}, {placed.testToReference, db, da, p.a}};
        for (const auto& d : directions) {
            ASSERT_EQ(d.points.size(), d.from.size());
            for (size_t k = 0; k < d.from.size(); ++k) {
                const BoundaryPoint& q = d.points[k];
                const Voxel& v = d.from[k];
                ASSERT_TRUE(q.x == v.x && q.y == v.y && q.z == v.z) << k;
                ExpectClose(q.distance, BruteDistances({v}, d.to, p.a.spacing)[0], "distance");
                EXPECT_EQ(q.insideOther, in(d.other.at(v.x, v.y, v.z))) << k;
            }
        }

        // The same bits as the measures' sorted lists.
        PairScan scan;
        ASSERT_EQ(ScanPair(p.a.View(), p.b.View(), 1, scan, error), 1);
        SurfaceDistances sd;
        ASSERT_TRUE(ComputeSurfaceDistances(p.a.View(), p.b.View(), p.labels, scan.Box(p.labels), 1,
                                            kDefaultSearchRadius, sd));
        for (const auto& [points, sorted] : {std::pair{&placed.referenceToTest, &sd.referenceToTest},
                                             std::pair{&placed.testToReference, &sd.testToReference}}) {
            std::vector<double> values;
            for (const BoundaryPoint& q : *points)
                values.push_back(q.distance);
            std::sort(values.begin(), values.end());
            EXPECT_EQ(values, *sorted);
        }

        // The largest distance: the first of the largest in the reference's
        // list, then in the test's; its value is the Hausdorff distance.
        const BoundaryPoint* best = nullptr;
        bool onReference = true;
        for (const auto* list : {&placed.referenceToTest, &placed.testToReference})
            for (const BoundaryPoint& q : *list)
                if (!best || q.distance > best->distance) {
                    best = &q;
                    onReference = list == &placed.referenceToTest;
                }
        LargestPlace largest;
        ASSERT_EQ(FindLargestDistance(placed, largest), best != nullptr);
        EvaluationOptions o;
        o.regions = {{"mask", p.labels}};
        std::vector<LabelResult> results;
        ASSERT_EQ(EvaluatePair(p.a.View(), p.b.View(), o, results, error), 1) << error;
        const PairMeasures& m = results.back().measures;
        if (best) {
            EXPECT_TRUE(largest.x == best->x && largest.y == best->y && largest.z == best->z);
            EXPECT_EQ(largest.onReference, onReference);
            EXPECT_EQ(largest.distance, m.hausdorff);
            if (!placed.referenceToTest.empty()) {
                const auto far = std::max_element(placed.referenceToTest.begin(), placed.referenceToTest.end(),
                                                  [](const BoundaryPoint& x, const BoundaryPoint& y) {
                                                      return x.distance < y.distance;
                                                  });
                EXPECT_EQ(far->distance, m.maxReferenceToTest);
            }
        } else {
            EXPECT_EQ(m.hausdorff, 0.0);  // both empty
        }

        // Slice profiles along each axis against per-slice brute force.
        const auto grid = GridOf(p.a), gridB = GridOf(p.b);
        PlacedDistances gridPlaced;
        ASSERT_EQ(ComputePlacedDistances(ViewOfLabels(*grid), ViewOfLabels(*gridB), p.labels, 3, nullptr, gridPlaced,
                                         error),
                  1)
            << error;
        ExpectSamePoints(gridPlaced.referenceToTest, placed.referenceToTest, "grid view, reference");
        ExpectSamePoints(gridPlaced.testToReference, placed.testToReference, "grid view, test");
        for (int axis = 0; axis < 3; ++axis) {
            SCOPED_TRACE("axis " + std::to_string(axis));
            SliceProfile profile;
            ASSERT_EQ(ComputeSliceProfile(p.a.View(), p.b.View(), p.labels, axis, placed, profile, error), 1) << error;
            const size_t n = size_t(p.a.dims[axis]);
            ASSERT_EQ(profile.dice.size(), n);
            ASSERT_EQ(profile.largest.size(), n);
            ASSERT_EQ(profile.referenceVoxels.size(), n);
            ASSERT_EQ(profile.testVoxels.size(), n);
            EXPECT_EQ(profile.axis, axis);
            std::vector<int64_t> na(n, 0), nb(n, 0), both(n, 0);
            for (int z = 0; z < p.a.dims[2]; ++z)
                for (int y = 0; y < p.a.dims[1]; ++y)
                    for (int x = 0; x < p.a.dims[0]; ++x) {
                        const int c[3] = {x, y, z};
                        const bool inA = in(p.a.at(x, y, z)), inB = in(p.b.at(x, y, z));
                        na[size_t(c[axis])] += inA;
                        nb[size_t(c[axis])] += inB;
                        both[size_t(c[axis])] += inA && inB;
                    }
            std::vector<double> most(n, std::numeric_limits<double>::quiet_NaN());
            for (const auto& d : directions)
                for (const Voxel& v : d.from) {
                    const int c[3] = {v.x, v.y, v.z};
                    const double dist = BruteDistances({v}, d.to, p.a.spacing)[0];
                    double& slot = most[size_t(c[axis])];
                    if (std::isnan(slot) || dist > slot)
                        slot = dist;
                }
            EXPECT_EQ(profile.referenceVoxels, na);
            EXPECT_EQ(profile.testVoxels, nb);
            for (size_t s = 0; s < n; ++s) {
                const double dice = na[s] + nb[s] == 0 ? std::numeric_limits<double>::quiet_NaN()
                                                       : 2.0 * double(both[s]) / double(na[s] + nb[s]);
                ExpectClose(profile.dice[s], dice, "dice of slice " + std::to_string(s));
                ExpectClose(profile.largest[s], most[s], "largest of slice " + std::to_string(s));
                if (na[s] + nb[s] > 0 && (na[s] == 0 || nb[s] == 0)) {
                    EXPECT_EQ(profile.dice[s], 0.0);
                }
            }
            if (da.empty() != db.empty()) {  // one mask empty in the whole image
                for (double v : profile.largest)
                    EXPECT_TRUE(std::isnan(v) || v == kInf);
            }

            // The program's grid gives the same curves.
            SliceProfile gridProfile;
            ASSERT_EQ(ComputeSliceProfile(ViewOfLabels(*grid), ViewOfLabels(*gridB), p.labels, axis, gridPlaced,
                                          gridProfile, error),
                      1);
            ExpectSameProfile(gridProfile, profile);
        }
    }
}

TEST(PlacedDistances, RefusesWhatItCannotPlace)
{
    Image<uint8_t> a(5, 4, 3), b(5, 4, 4), c(5, 4, 3);
    a.Box(1, 1, 1, 3, 3, 2, 1);
    c.Box(2, 1, 1, 4, 3, 2, 1);
    PlacedDistances placed;
    std::string error;
    EXPECT_EQ(ComputePlacedDistances(a.View(), b.View(), {1}, 1, nullptr, placed, error), -1);
    EXPECT_NE(error.find("differ in size"), std::string::npos) << error;
    EXPECT_EQ(ComputePlacedDistances(a.View(), c.View(), {0, 1}, 1, nullptr, placed, error), -1);
    EXPECT_NE(error.find("background"), std::string::npos) << error;
    ASSERT_EQ(ComputePlacedDistances(a.View(), c.View(), {1}, 1, nullptr, placed, error), 1) << error;
    SliceProfile profile;
    EXPECT_EQ(ComputeSliceProfile(a.View(), c.View(), {1}, 3, placed, profile, error), -1);
    EXPECT_NE(error.find("axis"), std::string::npos) << error;
    PlacedDistances other = placed;
    other.dims[2] = 4;
    EXPECT_EQ(ComputeSliceProfile(a.View(), c.View(), {1}, 2, other, profile, error), -1);
    EXPECT_NE(error.find("grid"), std::string::npos) << error;
    EXPECT_EQ(ComputeSliceProfile(a.View(), b.View(), {1}, 2, placed, profile, error), -1);
}


// Speckled masks whose boundaries hold most of their voxels, with no near
// search: every distance goes through the lists sorted in parts by the
// workers (an odd count of parts with 3 workers), which must give the same
// ascending lists, bit for bit, as one worker.
TEST(SurfaceDistances, SortedListsDoNotDependOnTheWorkers)
{
    std::mt19937 rng(5);
    Image<uint8_t> a(160, 150, 40, 0.7, 1.1, 2.3), b = a;
    std::bernoulli_distribution denseA(0.3), sparseB(0.04);
    a.Fill([&](int, int, int) { return uint8_t(denseA(rng)); });
    b.Fill([&](int, int, int) { return uint8_t(sparseB(rng)); });
    const LabelSet labels = {1};
    PairScan scan;
    std::string error;
    ASSERT_EQ(ScanPair(a.View(), b.View(), 1, scan, error), 1) << error;
    SurfaceDistances one;
    ASSERT_TRUE(ComputeSurfaceDistances(a.View(), b.View(), labels, scan.Box(labels), 1, 0, one));
    ASSERT_GT(one.referenceToTest.size(), size_t(4) << 16);
    EXPECT_TRUE(std::is_sorted(one.referenceToTest.begin(), one.referenceToTest.end()));
    EXPECT_TRUE(std::is_sorted(one.testToReference.begin(), one.testToReference.end()));
    for (int workers : {3, 4}) {
        SurfaceDistances many;
        ASSERT_TRUE(ComputeSurfaceDistances(a.View(), b.View(), labels, scan.Box(labels), workers, 0, many));
        for (const auto& [x, y] : {std::pair{&one.referenceToTest, &many.referenceToTest},
                                   std::pair{&one.testToReference, &many.testToReference}}) {
            ASSERT_EQ(x->size(), y->size()) << workers;
            EXPECT_EQ(std::memcmp(x->data(), y->data(), x->size() * sizeof(double)), 0) << workers;
        }
    }
}

}  // namespace
}  // namespace zepris::evaluation::test
