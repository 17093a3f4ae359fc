#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "EvalFixtures.h"
#include "evaluation/DistanceTransform.h"
#include "evaluation/PairEvaluation.h"

namespace zepris::evaluation::test {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

template <class T>
PairMeasures MeasureLabel(const Image<T>& a, const Image<T>& b, int32_t label, const EvaluationOptions& base = {})
{
    EvaluationOptions o = base;
    o.labels = {label};
    std::vector<LabelResult> results;
    std::string error;
    EXPECT_EQ(EvaluatePair(a.View(), b.View(), o, results, error), 1) << error;
    return results.empty() ? PairMeasures() : results[0].measures;
}

// Every distance measure against all pairs of boundary voxels, on random
// masks with anisotropic spacing, one seed per case.
struct RandomCase {
    unsigned seed;
    int dims[3];
    double spacing[3];
};

TEST(PairEvaluation, DistanceMeasuresMatchBruteForceOnRandomMasks)
{
    std::vector<RandomCase> cases;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        std::mt19937 pick(seed);
        const double spacings[] = {0.7, 1.0, 1.3, 2.5, 0.45};
        RandomCase c{seed, {int(6 + pick() % 9), int(6 + pick() % 9), int(4 + pick() % 9)}, {}};
        for (double& s : c.spacing)
            s = spacings[pick() % 5];
        cases.push_back(c);
    }
    int measured = 0;
    for (const RandomCase& c : cases) {
        SCOPED_TRACE("seed " + std::to_string(c.seed));
        std::mt19937 rng(c.seed * 7919u);
        Image<int16_t> a(c.dims[0], c.dims[1], c.dims[2], c.spacing[0], c.spacing[1], c.spacing[2]);
        Image<int16_t> b = a;
        RandomBlobs<int16_t>(a, rng, 3);
        RandomBlobs<int16_t>(b, rng, 3);
        auto in = [](int16_t v) { return v == 3; };
        const auto da = BruteBoundary<int16_t>(a, in), db = BruteBoundary<int16_t>(b, in);
        if (da.empty() || db.empty())
            continue;
        ++measured;
        const auto ab = BruteDistances(da, db, c.spacing), ba = BruteDistances(db, da, c.spacing);
        std::vector<double> pooled = ab;
        pooled.insert(pooled.end(), ba.begin(), ba.end());

        // Radius 0: every distance from the transform; 1: a mix of the
        // near-step search and the transform; the default: mostly the search.
        for (int radius : {0, 1, kDefaultSearchRadius}) {
            SCOPED_TRACE("search radius " + std::to_string(radius));
            EvaluationOptions o;
            o.searchRadius = radius;
            o.measures.tolerances = {0.0, 1.0, 2.6};
            o.measures.percentile = 90.0;
            const PairMeasures m = MeasureLabel(a, b, 3, o);
            EXPECT_EQ(m.referenceBoundaryVoxels, int64_t(da.size()));
            EXPECT_EQ(m.testBoundaryVoxels, int64_t(db.size()));
            EXPECT_REL(m.maxReferenceToTest, ab.back());
            EXPECT_REL(m.maxTestToReference, ba.back());
            EXPECT_REL(m.hausdorff, std::max(ab.back(), ba.back()));
            const double pab = NumpyPercentile(ab, 90.0), pba = NumpyPercentile(ba, 90.0);
            EXPECT_REL(m.percentileReferenceToTest, pab);
            EXPECT_REL(m.percentileTestToReference, pba);
            EXPECT_REL(m.hausdorffPercentile, std::max(pab, pba));
            EXPECT_REL(m.hausdorffPercentilePooled, NumpyPercentile(pooled, 90.0));
            EXPECT_REL(m.hausdorffPercentileMean, (pab + pba) / 2.0);
            EXPECT_REL(m.meanReferenceToTest, Mean(ab));
            EXPECT_REL(m.meanTestToReference, Mean(ba));
            EXPECT_REL(m.assd, Mean(pooled));
            EXPECT_REL(m.masd, (Mean(ab) + Mean(ba)) / 2.0);
            ASSERT_EQ(m.surfaceDice.size(), 3u);
            for (const SurfaceDiceAt& s : m.surfaceDice) {
                auto within = [&](const std::vector<double>& v) {
                    return double(std::count_if(v.begin(), v.end(), [&](double d) { return d <= s.tolerance; }));
                };
                EXPECT_EQ(s.referenceWithin, within(ab) / double(ab.size()));
                EXPECT_EQ(s.testWithin, within(ba) / double(ba.size()));
                EXPECT_EQ(s.surfaceDice, (within(ab) + within(ba)) / double(pooled.size()));
            }
        }
    }
    // Seeds whose masks came out empty prove nothing here.
    EXPECT_GE(measured, 30);
}

TEST(PairEvaluation, OverlapMeasuresFromCounts)
{
    // A: 4x4x4 box (64 voxels), B: 4x4x2 slab across A's top face (16
    // voxels inside A, 16 outside) in a 10x10x10 grid of 0.5 x 1 x 2 mm.
    Image<> a(10, 10, 10, 0.5, 1.0, 2.0), b = a;
    a.Box(2, 2, 2, 6, 6, 6, 1);
    b.Box(2, 2, 5, 6, 6, 7, 1);
    const PairMeasures m = MeasureLabel(a, b, 1);
    const double TP = 16, FP = 16, FN = 48, TN = 1000 - 80, N = 1000;
    EXPECT_EQ(m.truePositives, 16);
    EXPECT_EQ(m.falsePositives, 16);
    EXPECT_EQ(m.falseNegatives, 48);
    EXPECT_EQ(m.trueNegatives, 920);
    EXPECT_EQ(m.dice, 2 * TP / (2 * TP + FP + FN));
    EXPECT_EQ(m.jaccard, TP / (TP + FP + FN));
    EXPECT_EQ(m.sensitivity, 0.25);
    EXPECT_EQ(m.precision, 0.5);
    EXPECT_EQ(m.specificity, TN / (TN + FP));
    const double po = (TP + TN) / N, pe = (64.0 * 32 + 936.0 * 968) / (N * N);
    EXPECT_NEAR(m.cohenKappa, (po - pe) / (1 - pe), 1e-15);
    EXPECT_EQ(m.relativeVolumeDifference, -0.5);
    EXPECT_EQ(m.volumeSimilaritySigned, 2.0 * (32 - 64) / 96.0);
    EXPECT_EQ(m.volumeSimilarityOverlap, 1.0 - 32.0 / 96.0);
    EXPECT_EQ(m.referenceVolume, 64.0);  // 64 voxels of 1 mm^3
    EXPECT_EQ(m.testVolume, 32.0);
}

// Two 4x4x4 cubes, the second shifted by k voxels along one axis, spacing
// (1, 1, 2.5): the farthest boundary voxels are the faces across the shift,
// k * spacing apart, and the overlap is (4 - k) planes of 16 voxels.
TEST(PairEvaluation, ShiftedCubes)
{
    const double spacing[3] = {1.0, 1.0, 2.5};
    for (int axis = 0; axis < 3; ++axis)
        for (int k = 1; k <= 2; ++k) {
            SCOPED_TRACE("axis " + std::to_string(axis) + " shift " + std::to_string(k));
            Image<> a(12, 12, 12, spacing[0], spacing[1], spacing[2]), b = a;
            a.Box(3, 3, 3, 7, 7, 7, 5);
            int lo[3] = {3, 3, 3};
            lo[axis] += k;
            b.Box(lo[0], lo[1], lo[2], lo[0] + 4, lo[1] + 4, lo[2] + 4, 5);
            const PairMeasures m = MeasureLabel(a, b, 5);
            EXPECT_EQ(m.hausdorff, k * spacing[axis]);
            EXPECT_EQ(m.maxReferenceToTest, k * spacing[axis]);
            EXPECT_EQ(m.maxTestToReference, k * spacing[axis]);
            EXPECT_EQ(m.dice, (4.0 - k) / 4.0);
            EXPECT_EQ(m.jaccard, (4.0 - k) / (4.0 + k));
            EXPECT_EQ(m.referenceBoundaryVoxels, 64 - 8);
        }
}

TEST(PairEvaluation, HandDerivedShapes)
{
    {
        SCOPED_TRACE("ball against itself");
        Image<> a(15, 15, 15, 0.8, 0.8, 1.5);
        a.Fill([](int x, int y, int z) {
            return uint8_t((x - 7) * (x - 7) + (y - 7) * (y - 7) + (z - 7) * (z - 7) <= 25);
        });
        EvaluationOptions o;
        o.measures.tolerances = {0.0};
        const PairMeasures m = MeasureLabel(a, a, 1, o);
        EXPECT_EQ(m.dice, 1.0);
        EXPECT_EQ(m.hausdorff, 0.0);
        EXPECT_EQ(m.assd, 0.0);
        EXPECT_EQ(m.surfaceDice[0].surfaceDice, 1.0);
        EXPECT_EQ(m.falsePositives + m.falseNegatives, 0);
    }
    {
        SCOPED_TRACE("box in a corner: the image faces are boundary");
        // 4x4x4 voxels at the corner of an 8^3 grid: every voxel but the
        // 2x2x2 core at 1..2 touches the outside (or the image border).
        Image<> a(8, 8, 8), b = a;
        a.Box(0, 0, 0, 4, 4, 4, 1);
        b.Box(0, 0, 0, 3, 4, 4, 1);
        const PairMeasures m = MeasureLabel(a, b, 1);
        EXPECT_EQ(m.referenceBoundaryVoxels, 64 - 8);
        EXPECT_EQ(m.testBoundaryVoxels, 48 - 4);  // core x=1, y,z = 1..2
        EXPECT_EQ(m.hausdorff, 1.0);
    }
    {
        SCOPED_TRACE("full image against one voxel at its centre");
        // A fills a 7^3 grid: its boundary is the image's faces.  B is the
        // centre voxel (3,3,3): 3 voxels from the nearest face, 3*sqrt(3)
        // from the corners.
        Image<> a(7, 7, 7), b = a;
        a.Box(0, 0, 0, 7, 7, 7, 1);
        b.at(3, 3, 3) = 1;
        const PairMeasures m = MeasureLabel(a, b, 1);
        EXPECT_EQ(m.referenceBoundaryVoxels, 343 - 125);
        EXPECT_EQ(m.maxTestToReference, 3.0);
        EXPECT_EQ(m.maxReferenceToTest, 3.0 * std::sqrt(3.0));
        EXPECT_EQ(m.trueNegatives, 0);
        EXPECT_TRUE(std::isnan(m.specificity));  // TN + FP = 0
    }
    {
        SCOPED_TRACE("full image against itself");
        Image<> a(5, 6, 7);
        a.Box(0, 0, 0, 5, 6, 7, 1);
        const PairMeasures m = MeasureLabel(a, a, 1);
        EXPECT_FALSE(m.referenceEmpty);
        EXPECT_EQ(m.referenceBoundaryVoxels, 210 - 3 * 4 * 5);
        EXPECT_EQ(m.dice, 1.0);
        EXPECT_EQ(m.hausdorff, 0.0);
        EXPECT_TRUE(std::isnan(m.cohenKappa));  // pe = 1
    }
    {
        SCOPED_TRACE("single voxels");
        Image<> a(6, 6, 6, 1.0, 1.0, 2.5), b = a;
        a.at(1, 1, 1) = 1;
        b.at(2, 3, 1) = 1;
        const PairMeasures m = MeasureLabel(a, b, 1);
        EXPECT_EQ(m.referenceBoundaryVoxels, 1);
        EXPECT_EQ(m.hausdorff, std::sqrt(5.0));
        EXPECT_EQ(m.assd, std::sqrt(5.0));
        EXPECT_EQ(m.dice, 0.0);
    }
}

// Reference A: two voxels (0,0,0), (1,0,0) relative to (4,4,2).  Test B: A
// plus one voxel 4 planes up in z; with spacing 2.5 along z it is D = 10 mm
// from A's first voxel (sqrt(1 + 100) from the second).
//   D_AB = {0, 0}; D_BA = {0, 0, 10}; pooled = {0, 0, 0, 0, 10}.
//   P95(D_BA): h = 2 * 0.95 = 1.9, 0 + 0.9 * (10 - 0) = 9
//   P95(pooled): h = 4 * 0.95 = 3.8, 0 + 0.8 * 10 = 8
//   max definition 9, pooled 8, mean (0 + 9) / 2 = 4.5
//   ASSD = 10 / 5 = 2; MASD = (0 + 10/3) / 2 = 5/3; HD = 10
//   NSD at 1 mm: (2 + 2) / 5 = 0.8
TEST(PairEvaluation, PercentileDefinitionsAndMeansDiffer)
{
    Image<> a(10, 10, 10, 1.0, 1.0, 2.5);
    a.at(4, 4, 2) = 1;
    a.at(5, 4, 2) = 1;
    Image<> b = a;
    b.at(4, 4, 6) = 1;
    const PairMeasures m = MeasureLabel(a, b, 1);
    EXPECT_DOUBLE_EQ(m.hausdorffPercentile, 9.0);
    EXPECT_DOUBLE_EQ(m.hausdorffPercentilePooled, 8.0);
    EXPECT_DOUBLE_EQ(m.hausdorffPercentileMean, 4.5);
    EXPECT_EQ(m.hausdorff, 10.0);
    EXPECT_DOUBLE_EQ(m.assd, 2.0);
    EXPECT_DOUBLE_EQ(m.masd, 5.0 / 3.0);
    EXPECT_DOUBLE_EQ(m.surfaceDice[0].surfaceDice, 0.8);
    EXPECT_DOUBLE_EQ(m.surfaceDice[0].testWithin, 2.0 / 3.0);
}

TEST(PairEvaluation, EmptyMasksFollowOnePolicy)
{
    Image<> empty(6, 6, 6), box = empty;
    box.Box(1, 1, 1, 4, 4, 4, 1);
    struct Case {
        const char* name;
        const Image<>* a;
        const Image<>* b;
        bool aEmpty, bEmpty;
        double score, distance;
    } cases[] = {
        {"both empty", &empty, &empty, true, true, 1.0, 0.0},
        {"reference empty", &empty, &box, true, false, 0.0, kInf},
        {"test empty", &box, &empty, false, true, 0.0, kInf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PairMeasures m = MeasureLabel(*c.a, *c.b, 1);
        EXPECT_EQ(m.referenceEmpty, c.aEmpty);
        EXPECT_EQ(m.testEmpty, c.bEmpty);
        EXPECT_EQ(m.dice, c.score);
        EXPECT_EQ(m.jaccard, c.score);
        EXPECT_EQ(m.surfaceDice[0].surfaceDice, c.score);
        EXPECT_EQ(m.surfaceDice[0].referenceWithin, c.score);
        EXPECT_EQ(m.surfaceDice[0].testWithin, c.score);
        for (double d : {m.hausdorff, m.maxReferenceToTest, m.maxTestToReference, m.hausdorffPercentile,
                         m.hausdorffPercentilePooled, m.hausdorffPercentileMean, m.percentileReferenceToTest,
                         m.percentileTestToReference, m.assd, m.masd, m.meanReferenceToTest, m.meanTestToReference})
            EXPECT_EQ(d, c.distance);
        EXPECT_EQ(std::isnan(m.sensitivity), c.aEmpty);
        EXPECT_EQ(std::isnan(m.precision), c.bEmpty);
        EXPECT_EQ(std::isnan(m.relativeVolumeDifference), c.aEmpty);
        EXPECT_EQ(std::isnan(m.volumeSimilaritySigned), c.aEmpty && c.bEmpty);
    }
}

// Every double of a result, for bitwise comparison.
std::vector<double> Fields(const PairMeasures& m)
{
    std::vector<double> f = {m.dice,
                             m.jaccard,
                             m.sensitivity,
                             m.specificity,
                             m.precision,
                             m.cohenKappa,
                             m.hausdorff,
                             m.maxReferenceToTest,
                             m.maxTestToReference,
                             m.percentileReferenceToTest,
                             m.percentileTestToReference,
                             m.hausdorffPercentile,
                             m.hausdorffPercentilePooled,
                             m.hausdorffPercentileMean,
                             m.assd,
                             m.masd,
                             m.meanReferenceToTest,
                             m.meanTestToReference,
                             double(m.referenceBoundaryVoxels),
                             double(m.testBoundaryVoxels)};
    for (const SurfaceDiceAt& s : m.surfaceDice)
        f.insert(f.end(), {s.surfaceDice, s.referenceWithin, s.testWithin});
    return f;
}

void ExpectBitIdentical(const PairMeasures& x, const PairMeasures& y)
{
    const std::vector<double> a = Fields(x), b = Fields(y);
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(double)), 0);
}

// Overlap ratios use the grid's TN, which a larger grid changes: cropping
// is about the distance measures and the boundary counts.
std::vector<double> DistanceFields(const PairMeasures& m)
{
    std::vector<double> f = Fields(m);
    return std::vector<double>(f.begin() + 6, f.end());
}

TEST(PairEvaluation, CropAndThreadCountChangeNothing)
{
    for (unsigned seed : {3u, 11u, 29u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        Image<uint16_t> a(23, 17, 13, 0.7, 1.1, 2.3), b = a;
        RandomBlobs<uint16_t>(a, rng, 2);
        RandomBlobs<uint16_t>(b, rng, 2);
        // The same pair 5, 7 and 3 voxels into a larger empty grid.
        Image<uint16_t> bigA(31, 30, 19, 0.7, 1.1, 2.3), bigB = bigA;
        bigA.Fill([&](int x, int y, int z) {
            return x >= 5 && y >= 7 && z >= 3 && x < 28 && y < 24 && z < 16 ? a.at(x - 5, y - 7, z - 3) : uint16_t(0);
        });
        bigB.Fill([&](int x, int y, int z) {
            return x >= 5 && y >= 7 && z >= 3 && x < 28 && y < 24 && z < 16 ? b.at(x - 5, y - 7, z - 3) : uint16_t(0);
        });
        for (int radius : {0, 2}) {
            SCOPED_TRACE("search radius " + std::to_string(radius));
            EvaluationOptions o;
            o.workers = 1;
            o.searchRadius = radius;
            o.measures.tolerances = {0.5, 1.5};
            const PairMeasures one = MeasureLabel(a, b, 2, o);
            const std::vector<double> cropped = DistanceFields(one);
            const std::vector<double> embedded = DistanceFields(MeasureLabel(bigA, bigB, 2, o));
            EXPECT_EQ(std::memcmp(cropped.data(), embedded.data(), cropped.size() * sizeof(double)), 0);
            for (int workers : {2, 7}) {
                o.workers = workers;
                ExpectBitIdentical(one, MeasureLabel(a, b, 2, o));
            }
        }
    }
}

// A rule that counts the outside of the image as inside the mask, or that
// looks at all 26 neighbours, passes every check on masks away from the
// border and on convex boxes; here both would give other numbers.
TEST(PairEvaluation, OffByOneBoundaryRulesAreCaught)
{
    Image<> a(9, 8, 7, 1.0, 1.2, 2.0), b = a;
    a.Box(0, 0, 0, 5, 5, 4, 1);
    a.Box(3, 3, 3, 8, 7, 7, 1);  // a second box meeting the first along an edge
    b.Box(0, 1, 0, 6, 5, 5, 1);
    auto in = [](uint8_t v) { return v == 1; };
    const PairMeasures m = MeasureLabel(a, b, 1);
    const auto right = BruteDistances(BruteBoundary<uint8_t>(a, in), BruteBoundary<uint8_t>(b, in), a.spacing);
    EXPECT_EQ(m.referenceBoundaryVoxels, int64_t(right.size()));
    EXPECT_REL(m.meanReferenceToTest, Mean(right));
    for (Rule wrong : {Rule::kBorderInside, Rule::kFull26}) {
        const auto da = BruteBoundary<uint8_t>(a, in, wrong), db = BruteBoundary<uint8_t>(b, in, wrong);
        EXPECT_NE(int64_t(da.size()), m.referenceBoundaryVoxels);
        EXPECT_GT(std::fabs(Mean(BruteDistances(da, db, a.spacing)) - m.meanReferenceToTest), 0.01);
    }
}

TEST(PairEvaluation, AllLabelsAndRegionsInOnePass)
{
    // Labels 1, 7 and 70000 (a value only wide files hold) in int32 images.
    Image<int32_t> a(12, 10, 8, 1.0, 0.9, 1.7), b = a;
    a.Box(1, 1, 1, 5, 5, 5, 1);
    a.Box(6, 2, 2, 10, 7, 6, 7);
    a.Box(2, 6, 5, 4, 9, 7, 70000);
    b.Box(1, 2, 1, 5, 6, 5, 1);
    b.Box(5, 2, 2, 10, 8, 6, 7);
    b.Box(1, 1, 6, 3, 3, 8, 70000);
    EvaluationOptions o;
    o.regions = {{"one and seven", {7, 1}}};
    std::vector<LabelResult> all;
    std::string error;
    ASSERT_EQ(EvaluatePair(a.View(), b.View(), o, all, error), 1) << error;
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].label, 1);
    EXPECT_EQ(all[1].label, 7);
    EXPECT_EQ(all[2].label, 70000);
    EXPECT_EQ(all[3].region, "one and seven");
    // Each label alone gives what the all-labels pass gave.
    for (int i = 0; i < 3; ++i)
        ExpectBitIdentical(all[size_t(i)].measures, MeasureLabel(a, b, all[size_t(i)].label));
    // The region is the mask of the relabelled images.
    Image<int32_t> ra = a, rb = b;
    for (auto* img : {&ra, &rb})
        for (int32_t& v : img->values)
            v = v == 1 || v == 7 ? 9 : v;
    const PairMeasures merged = MeasureLabel(ra, rb, 9);
    ExpectBitIdentical(all[3].measures, merged);
    EXPECT_EQ(all[3].measures.truePositives, merged.truePositives);
    // A listed label present in neither image is two empty masks.
    const PairMeasures absent = MeasureLabel(a, b, 4);
    EXPECT_TRUE(absent.referenceEmpty && absent.testEmpty);
}

TEST(PairEvaluation, WithoutDistancesOnlyTheCountsAreComputed)
{
    // The overlap and volume measures are the full run's, and no voxel went
    // through the boundary or transform work (boxVoxels 0).
    Image<int32_t> a(12, 10, 8, 1.0, 0.9, 1.7), b = a;
    a.Box(1, 1, 1, 5, 5, 5, 1);
    a.Box(6, 2, 2, 10, 7, 6, 7);
    b.Box(1, 2, 1, 5, 6, 5, 1);
    b.Box(5, 2, 2, 10, 8, 6, 7);
    EvaluationOptions full, counts;
    full.regions = counts.regions = {{"both", {1, 7}}};
    counts.distances = false;
    std::vector<LabelResult> withDistances, without;
    std::string error;
    ASSERT_EQ(EvaluatePair(a.View(), b.View(), full, withDistances, error), 1) << error;
    ASSERT_EQ(EvaluatePair(a.View(), b.View(), counts, without, error), 1) << error;
    ASSERT_EQ(without.size(), withDistances.size());
    for (size_t i = 0; i < without.size(); ++i) {
        const PairMeasures &m = without[i].measures, &f = withDistances[i].measures;
        EXPECT_GT(withDistances[i].boxVoxels, 0);
        EXPECT_EQ(without[i].boxVoxels, 0);
        EXPECT_EQ(m.truePositives, f.truePositives);
        EXPECT_EQ(m.falsePositives, f.falsePositives);
        EXPECT_EQ(m.trueNegatives, f.trueNegatives);
        EXPECT_EQ(m.dice, f.dice);
        EXPECT_EQ(m.cohenKappa, f.cohenKappa);
        EXPECT_EQ(m.testVolume, f.testVolume);
        EXPECT_EQ(m.referenceBoundaryVoxels, 0);
    }
}

TEST(PairEvaluation, GridAndFileOrderViewsAgree)
{
    // The program's grid layout ([x][y][z], z fastest) read through strides
    // gives the same counts and distances as the file-order buffer.
    std::mt19937 rng(5);
    Image<uint8_t> a(14, 11, 9, 1.0, 1.4, 0.6), b = a;
    RandomBlobs<uint8_t>(a, rng, 1);
    RandomBlobs<uint8_t>(b, rng, 1);
    a.Box(2, 2, 2, 6, 5, 4, 1);
    b.Box(3, 2, 2, 7, 6, 5, 1);
    std::vector<uint8_t> ga, gb;
    EvaluationOptions o;
    o.labels = {1};
    std::vector<LabelResult> r;
    std::string error;
    ASSERT_EQ(EvaluatePair(GridView(a, ga), GridView(b, gb), o, r, error), 1);
    const PairMeasures f = MeasureLabel(a, b, 1);
    EXPECT_EQ(r[0].measures.truePositives, f.truePositives);
    EXPECT_EQ(r[0].measures.referenceBoundaryVoxels, f.referenceBoundaryVoxels);
    EXPECT_REL(r[0].measures.assd, f.assd);
    EXPECT_REL(r[0].measures.hausdorffPercentile, f.hausdorffPercentile);
}

TEST(PairEvaluation, RefusesWhatItCannotMeasure)
{
    Image<uint32_t> a(4, 4, 4), b = a, other(4, 5, 4), fine = a;
    b.at(1, 1, 1) = 3000000000u;
    fine.at(2, 2, 2) = 2147483647u;
    struct Case {
        const char* name;
        const Image<uint32_t>* b;
        EvaluationOptions o;
        const char* error;
    };
    EvaluationOptions zero, region, percentile, tolerance;
    zero.labels = {0};
    region.regions = {{"nothing", {}}};
    percentile.measures.percentile = 101;
    tolerance.measures.tolerances = {-1.0};
    const Case cases[] = {
        {"size", &other, {}, "the label images differ in size (4x4x4 and 4x5x4)"},
        {"value", &b, {}, "label value 3000000000 is above 2147483647"},
        {"label 0", &a, zero, "label 0 is the background and cannot be measured"},
        {"empty region", &a, region, "region \"nothing\" names no label"},
        {"percentile", &a, percentile, "the percentile must lie between 0 and 100"},
        {"tolerance", &a, tolerance, "a surface Dice tolerance must be 0 or more (mm)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<LabelResult> r;
        std::string error;
        EXPECT_EQ(EvaluatePair(a.View(), c.b->View(), c.o, r, error), -1);
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(r.empty());
    }
    std::vector<LabelResult> r;
    std::string error;
    EXPECT_EQ(EvaluatePair(a.View(), fine.View(), {}, r, error), 1) << error;
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].label, 2147483647);
    EXPECT_TRUE(r[0].measures.referenceEmpty);
}

TEST(DistanceTransform, MatchesBruteForceEverywhere)
{
    // Random sparse features, and a box without any (+inf everywhere).
    const int dims[3] = {9, 13, 11};
    const double spacing[3] = {1.7, 0.6, 1.1};
    for (double density : {0.0, 0.01, 0.2}) {
        SCOPED_TRACE(density);
        std::mt19937 rng(17);
        std::bernoulli_distribution on(density);
        std::vector<uint8_t> mask(size_t(dims[0]) * dims[1] * dims[2]);
        std::vector<Voxel> features;
        for (int x = 0; x < dims[0]; ++x)
            for (int y = 0; y < dims[1]; ++y)
                for (int z = 0; z < dims[2]; ++z)
                    if (on(rng)) {
                        mask[(size_t(x) * dims[1] + y) * dims[2] + z] = 4;
                        features.push_back({x, y, z});
                    }
        std::vector<double> out(mask.size());
        SquaredDistanceTransform(mask.data(), dims, spacing, 4, nullptr, out.data(), 3);
        for (int x = 0; x < dims[0]; ++x)
            for (int y = 0; y < dims[1]; ++y)
                for (int z = 0; z < dims[2]; ++z) {
                    const double d = BruteDistances({{x, y, z}}, features, spacing)[0];
                    const double got = out[(size_t(x) * dims[1] + y) * dims[2] + z];
                    if (features.empty())
                        EXPECT_EQ(got, kInf);
                    else
                        EXPECT_REL(got, d * d);
                }
    }
}

TEST(DistanceTransform, ValuesAtChosenVoxelsEqualTheFullMapBitForBit)
{
    // Every density from none to dense, boxes narrower and wider than a
    // lane group, every voxel or a random few asked for, in any order.
    std::mt19937 rng(23);
    const int shapes[][3] = {{9, 13, 11}, {3, 2, 21}, {17, 5, 8}, {1, 1, 1}, {12, 30, 3}};
    const double spacing[3] = {0.9, 1.3, 2.1};
    for (const auto& dims : shapes)
        for (double density : {0.0, 0.003, 0.05, 0.5}) {
            SCOPED_TRACE(testing::Message() << dims[0] << "x" << dims[1] << "x" << dims[2] << " " << density);
            std::bernoulli_distribution on(density), asked(0.1);
            std::vector<uint8_t> mask(size_t(dims[0]) * dims[1] * dims[2]);
            for (uint8_t& m : mask)
                m = on(rng) ? 6 : 1;
            std::vector<double> full(mask.size());
            SquaredDistanceTransform(mask.data(), dims, spacing, 4, nullptr, full.data(), 2);
            for (bool all : {true, false}) {
                std::vector<int64_t> voxels;
                for (int64_t i = 0; i < int64_t(mask.size()); ++i)
                    if (all || asked(rng))
                        voxels.push_back(i);
                std::shuffle(voxels.begin(), voxels.end(), rng);
                std::vector<double> at(voxels.size(), -1.0);
                ASSERT_TRUE(SquaredDistancesAt(mask.data(), dims, spacing, 4, voxels.data(), voxels.size(), at.data(),
                                               3));
                for (size_t k = 0; k < voxels.size(); ++k)
                    ASSERT_EQ(std::memcmp(&at[k], &full[size_t(voxels[k])], sizeof(double)), 0)
                        << "voxel " << voxels[k] << ": " << at[k] << " against " << full[size_t(voxels[k])];
            }
        }
}

}  // namespace
}  // namespace zepris::evaluation::test
