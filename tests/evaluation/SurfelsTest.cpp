// Surface elements: areas of single cubes by hand, distances and areas
// against a brute force over every pair of surfels, the area-weighted
// percentile, and balls against the analytic surface distance and area at
// several spacings, with boundary voxels beside them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

#include "EvalFixtures.h"
#include "evaluation/Measures.h"
#include "evaluation/PairEvaluation.h"
#include "evaluation/Surfels.h"

namespace zepris::evaluation {
namespace {

using test::Image;

// The area of a flat polygon through `points` (voxel units, in order),
// scaled by the spacing.
double FlatArea(std::vector<std::array<double, 3>> points, const double s[3])
{
    for (auto& p : points)
        for (int k = 0; k < 3; ++k)
            p[size_t(k)] *= s[k];
    double c[3] = {0, 0, 0};
    for (size_t i = 0; i < points.size(); ++i) {
        const auto& p = points[i];
        const auto& q = points[(i + 1) % points.size()];
        c[0] += p[1] * q[2] - p[2] * q[1];
        c[1] += p[2] * q[0] - p[0] * q[2];
        c[2] += p[0] * q[1] - p[1] * q[0];
    }
    return 0.5 * std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
}

int CodeOf(std::initializer_list<int> corners)
{
    int code = 0;
    for (int c : corners)
        code |= 1 << c;
    return code;
}

TEST(Surfels, AreasOfSingleCubesByHand)
{
    const double spacings[][3] = {{1, 1, 1}, {0.5, 2.0, 1.5}, {1, 2, 3}};
    for (const auto& s : spacings) {
        SCOPED_TRACE(testing::Message() << s[0] << " x " << s[1] << " x " << s[2]);
        // One corner: the triangle through the midpoints of its three edges.
        const double a = s[1] * s[2] / 4, b = s[0] * s[2] / 4, c = s[0] * s[1] / 4;
        const double corner = 0.5 * std::sqrt(a * a + b * b + c * c);
        EXPECT_DOUBLE_EQ(SurfelArea(1, s), corner);
        // Two corners along x: a rectangle sx by half the y-z diagonal.
        EXPECT_DOUBLE_EQ(SurfelArea(CodeOf({0, 1}), s), s[0] * std::hypot(s[1], s[2]) / 2);
        // The face z = 0: a square at mid height.
        EXPECT_DOUBLE_EQ(SurfelArea(CodeOf({0, 1, 2, 3}), s), s[0] * s[1]);
        // Four around corner 0: the flat hexagon x + y + z = 3/2.
        EXPECT_NEAR(SurfelArea(CodeOf({0, 1, 2, 4}), s),
                    FlatArea({{1, .5, 0}, {.5, 1, 0}, {0, 1, .5}, {0, .5, 1}, {.5, 0, 1}, {1, 0, .5}}, s), 1e-12);
        // An L of three in the face z = 0 (0 its middle): the triangle of the
        // midpoints above its three corners, and the flat rest.
        EXPECT_NEAR(SurfelArea(CodeOf({0, 1, 2}), s),
                    s[0] * s[1] / 2 + FlatArea({{1, 0, .5}, {1, .5, 0}, {.5, 1, 0}, {0, 1, .5}}, s), 1e-12);
        // A path 4-0-1-3 (steps z, x, y): the fan from (1/2, 1, 0), on the
        // edge at the end 3 parallel to the middle step 0-1.
        const std::array<double, 3> apex = {.5, 1, 0};
        const std::array<double, 3> rim[] = {{1, 1, .5}, {1, 0, .5}, {.5, 0, 1}, {0, .5, 1}, {0, .5, 0}};
        double fan = 0;
        for (int i = 0; i + 1 < 5; ++i)
            fan += FlatArea({apex, rim[i], rim[i + 1]}, s);
        EXPECT_NEAR(SurfelArea(CodeOf({4, 0, 1, 3}), s), fan, 1e-12);
        // Three outside corners pairwise diagonal: three corner triangles,
        // not one surface around the five inside.
        EXPECT_NEAR(SurfelArea(255 - CodeOf({1, 2, 4}), s), 3 * corner, 1e-12);
        EXPECT_EQ(SurfelArea(0, s), 0.0);
        EXPECT_EQ(SurfelArea(255, s), 0.0);
    }
}

// Together with the shapes above, these fix every code: the area does not
// change with the cube's 48 rotations and reflections (the spacing turned
// along), a cube and its complement hold the same surface, and groups of
// at most four inside corners that no cube edge joins add up.
TEST(Surfels, AreasFollowTheCubesSymmetries)
{
    const double s[3] = {0.7, 1.3, 2.1};
    int perm[3] = {0, 1, 2};
    do {
        for (int flips = 0; flips < 8; ++flips) {
            double turned[3];
            for (int k = 0; k < 3; ++k)
                turned[k] = s[perm[k]];
            for (int code = 1; code < 255; ++code) {
                int image = 0;
                for (int corner = 0; corner < 8; ++corner) {
                    if (!((code >> corner) & 1))
                        continue;
                    int to = 0;
                    for (int k = 0; k < 3; ++k)
                        to |= (((corner >> perm[k]) & 1) ^ ((flips >> k) & 1)) << k;
                    image |= 1 << to;
                }
                ASSERT_NEAR(SurfelArea(image, turned), SurfelArea(code, s), 1e-12)
                    << code << " -> " << image << " axes " << perm[0] << perm[1] << perm[2] << " flips " << flips;
            }
        }
    } while (std::next_permutation(perm, perm + 3));
    for (int code = 1; code < 255; ++code) {
        EXPECT_NEAR(SurfelArea(code, s), SurfelArea(255 - code, s), 1e-12) << code;
        EXPECT_GT(SurfelArea(code, s), 0.0) << code;
        int inside = 0;
        for (int corner = 0; corner < 8; ++corner)
            inside += (code >> corner) & 1;
        if (inside > 4)
            continue;
        // Its groups by cube edges.
        int left = code;
        double sum = 0;
        while (left) {
            int group = left & -left;
            for (bool grew = true; grew;) {
                grew = false;
                for (int corner = 0; corner < 8; ++corner)
                    if (((left >> corner) & 1) && !((group >> corner) & 1))
                        for (int bit : {1, 2, 4})
                            if ((group >> (corner ^ bit)) & 1) {
                                group |= 1 << corner;
                                grew = true;
                                break;
                            }
            }
            sum += SurfelArea(group, s);
            left &= ~group;
        }
        EXPECT_NEAR(SurfelArea(code, s), sum, 1e-12) << code;
    }
}

// The areas and measures of the surface-distance library of Nikolov et al.
// (google-deepmind/surface-distance, version 0.1, run with numpy 1.24 and
// scipy 1.10), measured once: its cube codes mapped to these by their
// voxels.
TEST(Surfels, AgreeWithReferenceValuesOfThePublishedLibrary)
{
    const double s1[3] = {0.7, 0.7, 1.5}, s2[3] = {1, 2, 3};
    EXPECT_NEAR(SurfelArea(CodeOf({0, 1, 2}), s1), 0.8313805824718277, 1e-12);
    EXPECT_NEAR(SurfelArea(CodeOf({0, 1, 3, 4}), s2), 6.758189813209032, 1e-12);
    EXPECT_NEAR(SurfelArea(255 - CodeOf({1, 2, 4}), s2), 2.625, 1e-12);
    EXPECT_NEAR(SurfelArea(CodeOf({0, 1, 2, 4}), s1), 1.1727611649436553, 1e-12);

    // Two balls (centres and radii in mm) on a 30 x 30 x 16 grid of
    // 0.7 x 0.7 x 1.5 mm, voxel centres at index times spacing.
    Image<uint8_t> a(30, 30, 16, s1[0], s1[1], s1[2]), b = a;
    auto ball = [&](double cx, double cy, double cz, double r) {
        return [=](int x, int y, int z) {
            return uint8_t(std::hypot(x * s1[0] - cx, y * s1[1] - cy, z * s1[2] - cz) <= r);
        };
    };
    a.Fill(ball(10.0, 10.0, 11.0, 6.0));
    b.Fill(ball(11.0, 9.5, 11.5, 5.0));
    EvaluationOptions o;
    o.labels = {1};
    o.measures.surfels = true;
    o.measures.tolerances = {1.0};
    std::vector<LabelResult> results;
    std::string error;
    ASSERT_EQ(EvaluatePair(a.View(), b.View(), o, results, error), 1) << error;
    const auto& m = results[0].measures;
    EXPECT_NEAR(m.hausdorffPercentile, 2.0518284528683193, 1e-12);
    EXPECT_NEAR(m.meanReferenceToTest, 0.9148761810493581, 1e-12);
    EXPECT_NEAR(m.meanTestToReference, 0.6487065979689705, 1e-12);
    ASSERT_EQ(m.surfaceDice.size(), 1u);
    EXPECT_NEAR(m.surfaceDice[0].surfaceDice, 0.6186387697048312, 1e-12);
}

struct Surfel {
    double p[3];
    double area;
};

// Every surfel of a mask by the definition: each cube of 2 x 2 x 2 voxels
// (outside the image counts as outside) that is neither all in nor all out.
std::vector<Surfel> BruteSurfels(const Image<uint8_t>& img, uint8_t label)
{
    std::vector<Surfel> out;
    auto in = [&](int x, int y, int z) {
        return x >= 0 && y >= 0 && z >= 0 && x < img.dims[0] && y < img.dims[1] && z < img.dims[2] &&
               img.at(x, y, z) == label;
    };
    for (int z = -1; z < img.dims[2]; ++z)
        for (int y = -1; y < img.dims[1]; ++y)
            for (int x = -1; x < img.dims[0]; ++x) {
                int code = 0;
                for (int c = 0; c < 8; ++c)
                    code |= int(in(x + (c & 1), y + ((c >> 1) & 1), z + ((c >> 2) & 1))) << c;
                if (code != 0 && code != 255)
                    out.push_back({{(x + 0.5) * img.spacing[0], (y + 0.5) * img.spacing[1], (z + 0.5) * img.spacing[2]},
                                   SurfelArea(code, img.spacing)});
            }
    return out;
}

// (distance, area) of each surfel of `from` to the nearest of `to`, ascending.
std::vector<std::pair<double, double>> BruteDistances(const std::vector<Surfel>& from, const std::vector<Surfel>& to)
{
    std::vector<std::pair<double, double>> d;
    for (const Surfel& a : from) {
        double best = std::numeric_limits<double>::infinity();
        for (const Surfel& b : to)
            best = std::min(best, std::hypot(a.p[0] - b.p[0], a.p[1] - b.p[1], a.p[2] - b.p[2]));
        d.emplace_back(best, a.area);
    }
    std::sort(d.begin(), d.end());
    return d;
}

// Equal up to rounding; an empty other mask gives +inf on both sides.
bool Close(double a, double b)
{
    return a == b || std::fabs(a - b) <= 1e-9;
}

TEST(Surfels, DistancesAndAreasMatchBruteForce)
{
    std::mt19937 rng(5);
    for (int trial = 0; trial < 4; ++trial) {
        Image<uint8_t> ref(14, 12, 9, 0.9, 1.3, 2.1), pred = ref;
        test::RandomBlobs(ref, rng, uint8_t(1));
        test::RandomBlobs(pred, rng, uint8_t(1));
        if (trial == 3)
            pred.Box(0, 0, 0, 14, 12, 9, 1);  // fills the image: its surfels lie on the image's faces
        SurfaceDistances d;
        VoxelBox box;
        for (int k = 0; k < 3; ++k)
            box.hi[k] = ref.dims[k];
        ASSERT_TRUE(ComputeSurfelDistances(ref.View(), pred.View(), {1}, box, 2, d));
        const std::vector<Surfel> a = BruteSurfels(ref, 1), b = BruteSurfels(pred, 1);
        const auto ab = BruteDistances(a, b), ba = BruteDistances(b, a);
        ASSERT_EQ(d.referenceToTest.size(), ab.size());
        ASSERT_EQ(d.testToReference.size(), ba.size());
        for (size_t i = 0; i < ab.size(); ++i)
            EXPECT_TRUE(Close(d.referenceToTest[i], ab[i].first)) << d.referenceToTest[i] << " " << ab[i].first;
        for (size_t i = 0; i < ba.size(); ++i)
            EXPECT_TRUE(Close(d.testToReference[i], ba[i].first)) << d.testToReference[i] << " " << ba[i].first;
        // The areas beside their distances (ties of distance in any order).
        auto pairs = [](const std::vector<double>& dist, const std::vector<double>& area) {
            std::vector<std::pair<double, double>> p;
            for (size_t i = 0; i < dist.size(); ++i)
                p.emplace_back(std::round(dist[i] * 1e6), std::round(area[i] * 1e9));
            std::sort(p.begin(), p.end());
            return p;
        };
        std::vector<double> abD, abW, baD, baW;
        for (const auto& [dist, area] : ab) {
            abD.push_back(dist);
            abW.push_back(area);
        }
        for (const auto& [dist, area] : ba) {
            baD.push_back(dist);
            baW.push_back(area);
        }
        EXPECT_EQ(pairs(d.referenceToTest, d.referenceAreas), pairs(abD, abW));
        EXPECT_EQ(pairs(d.testToReference, d.testAreas), pairs(baD, baW));
    }
}

TEST(Surfels, WeightedPercentileIsTheFirstValueReachingTheShareOfArea)
{
    const std::vector<double> v = {1, 2, 3, 4}, w = {1, 1, 6, 2};
    EXPECT_EQ(WeightedPercentile(v, w, 0), 1.0);
    EXPECT_EQ(WeightedPercentile(v, w, 20), 2.0);  // the running area 2 of 10 reaches 20 %
    EXPECT_EQ(WeightedPercentile(v, w, 21), 3.0);
    EXPECT_EQ(WeightedPercentile(v, w, 80), 3.0);
    EXPECT_EQ(WeightedPercentile(v, w, 95), 4.0);
    EXPECT_TRUE(std::isnan(WeightedPercentile({}, {}, 95)));
}

// Balls of radius r and r + delta (mm) about the same centre: every point of
// either surface is delta from the other, and the surfaces' areas are
// 4 pi r^2 and 4 pi (r + delta)^2.
TEST(Surfels, BallsAgainstTheAnalyticDistanceAtSeveralSpacings)
{
    const double r = 10.0, delta = 2.0, pi = 3.14159265358979;
    const double spacings[][3] = {{1, 1, 1}, {0.5, 0.5, 0.5}, {0.7, 0.7, 1.4}, {1.2, 0.8, 1.0}};
    for (const auto& s : spacings) {
        SCOPED_TRACE(testing::Message() << s[0] << " x " << s[1] << " x " << s[2]);
        int n[3];
        for (int k = 0; k < 3; ++k)
            n[k] = int(std::ceil(2 * (r + delta + 2) / s[k]));
        Image<uint8_t> a(n[0], n[1], n[2], s[0], s[1], s[2]), b = a;
        auto radius = [&](int x, int y, int z) {
            return std::hypot((x - (n[0] - 1) / 2.0) * s[0], (y - (n[1] - 1) / 2.0) * s[1],
                              (z - (n[2] - 1) / 2.0) * s[2]);
        };
        a.Fill([&](int x, int y, int z) { return uint8_t(radius(x, y, z) <= r); });
        b.Fill([&](int x, int y, int z) { return uint8_t(radius(x, y, z) <= r + delta); });
        const double largest = std::max({s[0], s[1], s[2]});

        SurfaceDistances d;
        VoxelBox box;
        for (int k = 0; k < 3; ++k)
            box.hi[k] = n[k];
        ASSERT_TRUE(ComputeSurfelDistances(a.View(), b.View(), {1}, box, 1, d));
        double areaA = 0, areaB = 0;
        for (double w : d.referenceAreas)
            areaA += w;
        for (double w : d.testAreas)
            areaB += w;
        // Triangles through edge midpoints overestimate a curved surface's
        // area by several per cent (about 8 to 12 here).
        EXPECT_NEAR(areaA / (4 * pi * r * r), 1.10, 0.04);
        EXPECT_NEAR(areaB / (4 * pi * (r + delta) * (r + delta)), 1.10, 0.04);

        double masd[2], hd95[2];
        for (int surfels = 0; surfels < 2; ++surfels) {
            EvaluationOptions o;
            o.labels = {1};
            o.measures.surfels = surfels == 1;
            std::vector<LabelResult> results;
            std::string error;
            ASSERT_EQ(EvaluatePair(a.View(), b.View(), o, results, error), 1) << error;
            masd[surfels] = results[0].measures.masd;
            hd95[surfels] = results[0].measures.hausdorffPercentile;
            // Both definitions stay within a voxel of the analytic distance:
            // boundary voxels lie inside both surfaces alike, surfel points
            // straddle each surface in a band about a cube thick, so the
            // nearest of the other band is nearer than its surface.
            EXPECT_NEAR(hd95[surfels], delta, largest + 1e-9);
            EXPECT_NEAR(masd[surfels], delta, 0.6 * largest);
        }
        EXPECT_LT(masd[1], masd[0]);
    }
}

}  // namespace
}  // namespace zepris::evaluation
