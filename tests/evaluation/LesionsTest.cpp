// Lesion-wise evaluation: components and dilation against brute force,
// hand-made cases of each matching rule, per-lesion measures against the
// whole-mask measures, and the messages for bad options.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <random>
#include <string>

#include "EvalFixtures.h"
#include "tools/DenseField.h"
#include "evaluation/Components.h"
#include "evaluation/Lesions.h"
#include "evaluation/PairEvaluation.h"

namespace zepris::evaluation {
namespace {

using test::Image;

// Components by flood fill, numbered by first voxel in file order (x fastest).
std::vector<int> BruteComponents(const Image<uint8_t>& img, int connectivity, int& count)
{
    const int nx = img.dims[0], ny = img.dims[1], nz = img.dims[2];
    std::vector<int> id(img.values.size(), 0);
    count = 0;
    // Starts are tried in ascending index, so the lowest index of a component gives it its number.
    // This is what makes the ids comparable with those of FindComponents, and not just the
    // partition.
    for (size_t start = 0; start < id.size(); ++start) {
        if (!img.values[start] || id[start])
            continue;
        // The id also serves as the visited mark. It is set when a voxel enters the queue, here
        // and below, so no voxel is queued twice.
        id[start] = ++count;
        std::deque<size_t> queue{start};
        while (!queue.empty()) {
            const size_t v = queue.front();
            queue.pop_front();
            // Undoes index = x + nx * (y + ny * z). In a 9x8x7 image, voxel 100 gives x = 100 % 9
            // = 1, y = 11 % 8 = 3 and z = 11 / 8 = 1, and 1 + 9 * (3 + 8) is 100 again.
            const int x = int(v % nx), y = int(v / nx % ny), z = int(v / nx / ny);
            for (int dz = -1; dz <= 1; ++dz)
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        // The number of axes that change tells the kind of contact: 1 is a face, 2
                        // an edge, 3 a corner. Connectivity 6 takes faces, 18 adds edges, and 26
                        // passes both tests and so takes corners as well.
                        const int nonZero = (dx != 0) + (dy != 0) + (dz != 0);
                        if (nonZero == 0 || (connectivity == 6 && nonZero > 1) || (connectivity == 18 && nonZero > 2))
                            continue;
                        const int a = x + dx, b = y + dy, c = z + dz;
                        // Without this test a step past the end of a row would land on the first
                        // voxel of the next row and join voxels that do not touch.
                        if (a < 0 || b < 0 || c < 0 || a >= nx || b >= ny || c >= nz)
                            continue;
                        const size_t w = size_t(a) + size_t(nx) * (size_t(b) + size_t(ny) * c);
                        if (img.values[w] && !id[w]) {
                            id[w] = count;
                            queue.push_back(w);
                        }
                    }
        }
    }
    return id;
}

// Independent voxels, set with the given probability. The three sides differ (n, n - 1, n - 2), so
// code that swaps two axes gives a visibly wrong result; n must be at least 3 for an image with
// voxels in it.
Image<uint8_t> RandomSpeckle(std::mt19937& rng, int n, double density)
{
    Image<uint8_t> img(n, n - 1, n - 2);
    std::bernoulli_distribution on(density);
    img.Fill([&](int, int, int) { return uint8_t(on(rng) ? 1 : 0); });
    return img;
}

// The component id of every voxel from the runs.
std::vector<int> RunLabels(const RunMask& mask, const Components& comps, const Image<uint8_t>& img)
{
    // Voxels that no run covers keep 0, the same background value as in the flood fill, so the two
    // vectors can be compared whole.
    std::vector<int> id(img.values.size(), 0);
    // Just hi is filled in, so this relies on a new VoxelBox having lo at zero.
    VoxelBox all;
    for (int k = 0; k < 3; ++k)
        all.hi[k] = img.dims[k];
    ForRunsInBox(mask, all, [&](int x, int y, int z, int length, int64_t run) {
        for (int i = 0; i < length; ++i) {
            // A run extends along the mask's own first axis, which is x for file order and z for
            // the transposed view. Stepping along that axis and then writing at the x-fastest
            // index brings masks of either memory order into one common layout.
            int p[3] = {x, y, z};
            p[mask.axes[0]] += i;
            id[size_t(p[0]) + size_t(img.dims[0]) * (size_t(p[1]) + size_t(img.dims[1]) * p[2])] =
                int(comps.runComponent[size_t(run)]);
        }
    });
    return id;
}

// Each random image is read twice, in file order and transposed. The file-order result must equal
// the flood fill id for id; the transposed one numbers its components differently and is compared
// through a renaming. Six sizes alternate between a denser and a sparser fill.
TEST(Components, MatchFloodFillForEachConnectivityAndMemoryOrder)
{
    std::mt19937 rng(7);
    for (int trial = 0; trial < 6; ++trial) {
        const Image<uint8_t> img = RandomSpeckle(rng, 9 + trial, trial % 2 ? 0.25 : 0.45);
        // The same voxels seen with x fastest and, transposed, with z fastest.
        std::vector<uint8_t> zFastest(img.values.size());
        const int nx = img.dims[0], ny = img.dims[1], nz = img.dims[2];
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x)
                    zFastest[(size_t(x) * ny + y) * nz + z] = img.at(x, y, z);
        // The view keeps the image's dims and changes the data pointer and strides alone, so (x,
        // y, z) still names the same voxel. For 9x8x7 the strides become 56, 7 and 1. The view
        // points into zFastest, which therefore has to outlive it.
        LabelView transposed = img.View();
        transposed.data = zFastest.data();
        transposed.strides[0] = int64_t(ny) * nz;
        transposed.strides[1] = nz;
        transposed.strides[2] = 1;
        for (int connectivity : {6, 18, 26}) {
            int count = 0;
            const std::vector<int> expected = BruteComponents(img, connectivity, count);
            RunMask mask;
            ASSERT_TRUE(ReadRunMask(img.View(), {1}, 2, mask));
            const Components comps = FindComponents(mask, connectivity);
            // This has to stop the test on a mismatch, because the loop below indexes the
            // components up to the brute-force count.
            ASSERT_EQ(comps.components.size(), size_t(count)) << connectivity;
            EXPECT_EQ(RunLabels(mask, comps, img), expected) << connectivity;
            // Voxel counts, boxes and centroids of each component.
            for (int c = 1; c <= count; ++c) {
                int64_t voxels = 0;
                double sum[3] = {0, 0, 0};
                // Starts inverted, with lo at the image size and hi at 0, so the first voxel of
                // the component sets both ends through min and max.
                VoxelBox box{{nx, ny, nz}, {0, 0, 0}};
                for (size_t v = 0; v < expected.size(); ++v)
                    if (expected[v] == c) {
                        const int p[3] = {int(v % nx), int(v / nx % ny), int(v / nx / ny)};
                        ++voxels;
                        for (int k = 0; k < 3; ++k) {
                            sum[k] += p[k];
                            box.lo[k] = std::min(box.lo[k], p[k]);
                            box.hi[k] = std::max(box.hi[k], p[k] + 1);
                        }
                    }
                // Ids start at 1 and the vector at 0, so component c is entry c - 1.
                const Component& got = comps.components[size_t(c - 1)];
                EXPECT_EQ(got.voxels, voxels);
                for (int k = 0; k < 3; ++k) {
                    // The sums are small whole numbers, which a double holds exactly, so no
                    // tolerance is needed whatever the order of addition.
                    EXPECT_EQ(got.coordinateSum[k], sum[k]);
                    EXPECT_EQ(got.box.lo[k], box.lo[k]);
                    EXPECT_EQ(got.box.hi[k], box.hi[k]);
                }
            }
            // The transposed memory order runs along another axis and
            // numbers the components in its own order: the partition is
            // the same.
            RunMask other;
            ASSERT_TRUE(ReadRunMask(transposed, {1}, 1, other));
            // Axis 2 is z, the axis with stride 1 in this view: the runs must follow memory and
            // not x.
            EXPECT_EQ(other.axes[0], 2);
            const Components otherComps = FindComponents(other, connectivity);
            ASSERT_EQ(otherComps.components.size(), size_t(count));
            const std::vector<int> labels = RunLabels(other, otherComps, img);
            // Maps a flood-fill id to the id found in the transposed order. Ids start at 1, so 0
            // can mean that the component has not been met yet, and entry 0 stays unused.
            std::vector<int> renamed(size_t(count) + 1, 0);
            for (size_t v = 0; v < labels.size(); ++v)
                if (expected[v]) {
                    // The first voxel of a component fixes its new name, and each later voxel must
                    // carry the same one. A component that the transposed order had split would
                    // fail here.
                    if (!renamed[size_t(expected[v])])
                        renamed[size_t(expected[v])] = labels[v];
                    EXPECT_EQ(renamed[size_t(expected[v])], labels[v]);
                }
        }
    }
}

// The 18-neighbourhood applied `steps` times, by the definition.
Image<uint8_t> BruteDilate18(const Image<uint8_t>& img, int steps)
{
    // With 0 steps this copy is returned as it is, which is the expected result of a dilation by
    // nothing.
    Image<uint8_t> out = img;
    for (int s = 0; s < steps; ++s) {
        // Each step reads out and writes next. Writing into the image being read would let a voxel
        // set early in the sweep spread again within the same step.
        Image<uint8_t> next = out;
        for (int z = 0; z < img.dims[2]; ++z)
            for (int y = 0; y < img.dims[1]; ++y)
                for (int x = 0; x < img.dims[0]; ++x)
                    for (int dz = -1; dz <= 1; ++dz)
                        for (int dy = -1; dy <= 1; ++dy)
                            for (int dx = -1; dx <= 1; ++dx) {
                                const int a = x + dx, b = y + dy, c = z + dz;
                                // Corner offsets, where all three axes change, are outside the
                                // 18-neighbourhood. The voxel diagonal by (1, 1, 1) is thus missed
                                // by one step but reached by two, through (1, 1, 0) and then (0,
                                // 0, 1). The zero offset passes and changes nothing, since next
                                // already holds the voxel.
                                if ((dx != 0) + (dy != 0) + (dz != 0) == 3 || a < 0 || b < 0 || c < 0 ||
                                    a >= img.dims[0] || b >= img.dims[1] || c >= img.dims[2])
                                    continue;
                                if (out.at(a, b, c))
                                    next.at(x, y, z) = 1;
                            }
        out = next;
    }
    return out;
}

// Compares voxel sets and not components. The 10x9x8 image has 720 voxels, of which about 22 are
// set at this density, so the growth comes from scattered seeds, some of them near the image
// border where it has to be clipped.
TEST(Components, Dilate18MatchesBruteForce)
{
    std::mt19937 rng(11);
    const Image<uint8_t> img = RandomSpeckle(rng, 10, 0.03);
    for (int steps : {0, 1, 2}) {
        const Image<uint8_t> expected = BruteDilate18(img, steps);
        RunMask mask;
        ASSERT_TRUE(ReadRunMask(img.View(), {1}, 1, mask));
        const RunMask dilated = Dilate18(mask, steps);
        // Components are found here just because RunLabels needs them to paint the runs. The ids
        // are of no interest and are reduced to 0 or 1 below.
        const Components comps = FindComponents(dilated, 26);
        std::vector<int> got = RunLabels(dilated, comps, img);
        for (int& v : got)
            v = v != 0;
        EXPECT_EQ(got, std::vector<int>(expected.values.begin(), expected.values.end())) << steps;
    }
}

// A hand-made case: reference and prediction images, a rule, and the
// expected counts and scores.
struct LesionCase {
    const char* name;
    // Draws into two blank images of equal size and spacing, reference first. Cases that leave one
    // of them blank omit the parameter's name.
    std::function<void(Image<uint8_t>&, Image<uint8_t>&)> draw;
    double spacing[3];
    const char* rule;
    int connectivity;
    // A negative value keeps the minimum size that the rule itself sets; 0 or more replaces it.
    double minimumMm3;
    // The order matters, since the cases fill these by position: reference lesions kept, lesions
    // left out for their size, then TP, FP, FN and the predicted components that count.
    int64_t lesions, ignored, tp, fp, fn, components;
    double dice;  // lesion-wise; NaN: not checked
    // NaN: not checked, as for the Dice.
    double hd;
};

// Dice from voxel counts: a and b are the sizes of the two masks and both is their overlap. At
// least one size must be above zero, or the quotient is 0/0.
double BoxDice(int64_t a, int64_t b, int64_t both)
{
    return 2.0 * double(both) / double(a + b);
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Each case draws its two images, parses its rule, lays its own connectivity and minimum size over
// it and compares counts and scores. The numbers are small enough to work out by hand, so a
// failure can be checked against the boxes in the case.
TEST(Lesions, HandMadeCases)
{
    const LesionCase cases[] = {
        // Two 2x2x2 cubes 2 voxels apart: dilated once they touch and make
        // one lesion; without the dilation they are two.  The prediction is
        // the first cube only: Dice 2*8/(16+8).
        {"merged by dilation",
         [](Image<uint8_t>& r, Image<uint8_t>& p) {
             r.Box(2, 2, 2, 4, 4, 4, 1);
             // Box ends are exclusive: the cubes cover x 2 to 3 and x 6 to 7, leaving 4 and 5
             // free. One step of dilation fills x 4 from the left and x 5 from the right, which
             // are neighbours.
             r.Box(6, 2, 2, 8, 4, 4, 1);
             p.Box(2, 2, 2, 4, 4, 4, 1);
         },
         {1, 1, 1},
         "dilate:1",
         26,
         0,
         1,
         0,
         1,
         0,
         0,
         1,
         2.0 * 8 / 24,
         kNaN},
        {"kept apart without dilation",
         [](Image<uint8_t>& r, Image<uint8_t>& p) {
             r.Box(2, 2, 2, 4, 4, 4, 1);
             // The same boxes as above under a rule without dilation. The first cube matches
             // exactly and scores 1, the second is missed and scores 0, and the mean over the two
             // lesions is 0.5.
             r.Box(6, 2, 2, 8, 4, 4, 1);
             p.Box(2, 2, 2, 4, 4, 4, 1);
         },
         {1, 1, 1},
         "overlap:1",
         26,
         0,
         2,
         0,
         1,
         0,
         1,
         1,
         (1.0 + 0.0) / 2,
         kNaN},
        // One prediction bar over two lesions: both detected, each scored
        // against the whole bar (4 of the bar's 12 voxels are the lesion's).
        {"one component over two lesions",
         [](Image<uint8_t>& r, Image<uint8_t>& p) {
             r.Box(1, 1, 1, 3, 3, 2, 1);
             r.Box(7, 1, 1, 9, 3, 2, 1);
             // The two boxes meet at x 7 and form a single component of 12 + 4 = 16 voxels. Each
             // lesion has 4 voxels, all inside it, so each scores 2 * 4 / (4 + 16) = 0.4, and so
             // does their mean.
             p.Box(1, 1, 1, 7, 3, 2, 1);
             p.Box(7, 1, 1, 9, 3, 2, 1);
         },
         {1, 1, 1},
         "overlap:1",
         26,
         0,
         2,
         0,
         2,
         0,
         0,
         1,
         BoxDice(4, 16, 4),
         kNaN},
        // 0.5 x 2 x 1.5 mm: 1.5 mm^3 a voxel.  33 voxels (49.5 mm^3) are
        // under 50 mm^3, 34 voxels (51 mm^3) over; the prediction over the
        // small lesion only is neither TP nor FP.
        {"size threshold in mm3, anisotropic",
         [](Image<uint8_t>& r, Image<uint8_t>& p) {
             r.Box(0, 0, 0, 33, 1, 1, 1);
             r.Box(0, 3, 0, 34, 4, 1, 1);
             // This component touches just the lesion that is left out. It disappears from the
             // counts along with it, which is why one predicted component is expected although two
             // are drawn.
             p.Box(0, 0, 0, 5, 1, 1, 1);
             p.Box(0, 3, 0, 34, 4, 1, 1);
         },
         {0.5, 2.0, 1.5},
         "overlap:1",
         26,
         50.0,
         1,
         1,
         1,
         0,
         0,
         1,
         1.0,
         0.0},
        // Exactly at the minimum: left out (it must be greater).
        {"size exactly at the minimum",
         [](Image<uint8_t>& r, Image<uint8_t>&) { r.Box(0, 0, 0, 50, 1, 1, 1); },
         {0.5, 2.0, 1.0},
         "overlap:1",
         26,
         50.0,
         0,
         1,
         0,
         0,
         0,
         0,
         1.0,
         0.0},
        // False positives only: Dice 0 and the penalty for each; the
        // 8-voxel component is under the preset's 50 mm^3 and dropped.
        {"false positives only",
         [](Image<uint8_t>&, Image<uint8_t>& p) {
             p.Box(1, 1, 1, 5, 5, 5, 1);
             // Each 4x4x4 cube has 64 mm^3 and is kept. One free voxel lies between them on each
             // axis, and still two false positives are expected: the preset's dilation must not
             // merge predicted components. Both take the penalty, so the mean distance is 374
             // itself.
             p.Box(6, 6, 6, 10, 10, 10, 1);
             p.Box(0, 8, 0, 2, 10, 2, 1);
         },
         {1, 1, 1},
         "brats-gli",
         26,
         -1,
         0,
         0,
         0,
         2,
         0,
         2,
         0.0,
         374.0},
        {"both empty",
         [](Image<uint8_t>&, Image<uint8_t>&) {},
         {1, 1, 1},
         "dilate:2",
         26,
         0,
         0,
         0,
         0,
         0,
         0,
         0,
         1.0,
         0.0},
        // Diagonal contacts: an edge neighbour joins at 18 and 26, a corner
        // neighbour at 26 only.
        {"edge contact, 6",
         [](Image<uint8_t>& r, Image<uint8_t>&) { r.at(1, 1, 1) = r.at(2, 2, 1) = 1; },
         {1, 1, 1},
         "overlap:1",
         6,
         0,
         2,
         0,
         0,
         0,
         2,
         0,
         0.0,
         kNaN},
        {"edge contact, 18",
         [](Image<uint8_t>& r, Image<uint8_t>&) { r.at(1, 1, 1) = r.at(2, 2, 1) = 1; },
         {1, 1, 1},
         "overlap:1",
         18,
         0,
         1,
         0,
         0,
         0,
         1,
         0,
         0.0,
         kNaN},
        {"corner contact, 18",
         [](Image<uint8_t>& r, Image<uint8_t>&) { r.at(1, 1, 1) = r.at(2, 2, 2) = 1; },
         {1, 1, 1},
         "overlap:1",
         18,
         0,
         2,
         0,
         0,
         0,
         2,
         0,
         0.0,
         kNaN},
        {"corner contact, 26",
         [](Image<uint8_t>& r, Image<uint8_t>&) { r.at(1, 1, 1) = r.at(2, 2, 2) = 1; },
         {1, 1, 1},
         "overlap:1",
         26,
         0,
         1,
         0,
         0,
         0,
         1,
         0,
         0.0,
         kNaN},
        // overlap:N needs N shared voxels.
        {"overlap below N",
         [](Image<uint8_t>& r, Image<uint8_t>& p) {
             // The rows cover x 0 to 3 and x 2 to 5 and share two voxels, one fewer than overlap:3
             // asks for. The lesion is then missed and the component becomes a false positive,
             // although they do overlap.
             r.Box(0, 0, 0, 4, 1, 1, 1);
             p.Box(2, 0, 0, 6, 1, 1, 1);
         },
         {1, 1, 1},
         "overlap:3",
         26,
         0,
         1,
         0,
         0,
         1,
         1,
         1,
         0.0,
         kNaN},
    };
    for (const LesionCase& c : cases) {
        SCOPED_TRACE(c.name);
        Image<uint8_t> ref(10, 10, 10, c.spacing[0], c.spacing[1], c.spacing[2]);
        Image<uint8_t> pred = ref;
        // The case's name picks the image size here. The cases with "size" in their names draw
        // rows of up to 50 voxels along x, which do not fit in 10. A new case whose name contains
        // that word gets the 60x5x2 image as well.
        if (std::string(c.name).find("size") != std::string::npos) {
            ref = Image<uint8_t>(60, 5, 2, c.spacing[0], c.spacing[1], c.spacing[2]);
            pred = ref;
        }
        c.draw(ref, pred);
        LesionOptions o;
        std::string error;
        // The rule is parsed before the case's own values are set, so that these override what it
        // brings, such as a preset's minimum size.
        ASSERT_TRUE(ParseLesionRule(c.rule, o, error)) << error;
        o.connectivity = c.connectivity;
        if (c.minimumMm3 >= 0)
            o.minimumSize = c.minimumMm3;
        LesionEvaluation e;
        // EvaluateLesions returns 1 on success and -1 on an error, so the result is compared with
        // 1 and not tested as a truth value.
        ASSERT_EQ(EvaluateLesions(ref.View(), pred.View(), {1}, o, MeasureOptions(), 1, e, error), 1) << error;
        const LesionScores& s = e.scores;
        EXPECT_EQ(s.referenceLesions, c.lesions);
        EXPECT_EQ(s.ignoredLesions, c.ignored);
        EXPECT_EQ(s.truePositives, c.tp);
        EXPECT_EQ(s.falsePositives, c.fp);
        EXPECT_EQ(s.falseNegatives, c.fn);
        EXPECT_EQ(s.predictionComponents, c.components);
        // NaN compares unequal even to itself, so an unchecked score has to be skipped, not
        // compared.
        if (!std::isnan(c.dice)) {
            EXPECT_DOUBLE_EQ(s.dice, c.dice);
        }
        if (!std::isnan(c.hd)) {
            EXPECT_DOUBLE_EQ(s.hd, c.hd);
        }
    }
}

// One lesion found, one missed and one false alarm, small enough to check the summary scores and
// each record by hand. A voxel has 1 * 1 * 2 = 2 mm^3, which keeps volumes apart from voxel
// counts.
TEST(Lesions, DetectionScoresAndRecords)
{
    // Lesions 1 (detected) and 2 (missed), component 2 a false positive.
    Image<uint8_t> ref(12, 6, 4, 1.0, 1.0, 2.0), pred(12, 6, 4, 1.0, 1.0, 2.0);
    ref.Box(0, 0, 0, 3, 3, 1, 1);
    ref.Box(8, 0, 0, 10, 2, 1, 1);
    // Covers 6 of the first lesion's 9 voxels. The other component, with 2 voxels, lies three
    // slices away from both lesions.
    pred.Box(0, 0, 0, 3, 2, 1, 1);
    pred.Box(5, 4, 3, 6, 6, 4, 1);
    LesionOptions o;
    LesionEvaluation e;
    std::string error;
    ASSERT_EQ(EvaluateLesions(ref.View(), pred.View(), {1}, o, MeasureOptions(), 2, e, error), 1) << error;
    const LesionScores& s = e.scores;
    EXPECT_EQ(s.truePositives, 1);
    EXPECT_EQ(s.falseNegatives, 1);
    EXPECT_EQ(s.falsePositives, 1);
    // One TP and one FP give a precision of 1/2, one TP and one FN a recall of 1/2, and F1 is 2 *
    // 1 / (2 + 1 + 1).
    EXPECT_DOUBLE_EQ(s.precision, 0.5);
    EXPECT_DOUBLE_EQ(s.recall, 0.5);
    EXPECT_DOUBLE_EQ(s.f1, 0.5);
    // The missed lesion has 4 voxels and the false component 2, at 2 mm^3 each.
    EXPECT_DOUBLE_EQ(s.fnVolume, 4 * 2.0);
    EXPECT_DOUBLE_EQ(s.fpVolume, 2 * 2.0);
    // Two lesions and two components: the counts agree although just one pair matches, so a zero
    // here does not mean a perfect detection.
    EXPECT_EQ(s.countDifference, 0);
    // The penalty of overlap:1 is that of an empty mask: +inf.
    EXPECT_TRUE(std::isinf(s.hd));
    // The detected lesion scores 2 * 6 / (9 + 6) = 0.8. The sum is divided by TP + FP + FN = 3, so
    // the miss and the false alarm both count as 0, and the result is about 0.267.
    EXPECT_DOUBLE_EQ(s.dice, BoxDice(9, 6, 6) / 3);

    // The records list the reference lesions first and the predicted components after them, each
    // group in order of id. The indexes below depend on that.
    ASSERT_EQ(e.lesions.size(), 4u);
    const LesionRecord& first = e.lesions[0];
    EXPECT_TRUE(first.reference);
    EXPECT_EQ(first.status, LesionStatus::kTruePositive);
    // The ids of the matched components, counted from 1 within the prediction, not positions in
    // the record list.
    EXPECT_EQ(first.matched, std::vector<int>{1});
    EXPECT_EQ(first.voxels, 9);
    EXPECT_DOUBLE_EQ(first.volume, 18.0);
    // The mean of x 0, 1 and 2: centroids refer to voxel centres at whole indices. The box next to
    // it has an exclusive upper end, so its hi is 3 for a last x of 2.
    EXPECT_DOUBLE_EQ(first.centroid[0], 1.0);
    EXPECT_EQ(first.box.hi[0], 3);
    EXPECT_EQ(e.lesions[1].status, LesionStatus::kFalseNegative);
    EXPECT_EQ(e.lesions[2].status, LesionStatus::kTruePositive);
    EXPECT_FALSE(e.lesions[2].reference);
    EXPECT_EQ(e.lesions[3].status, LesionStatus::kFalsePositive);
    EXPECT_DOUBLE_EQ(e.lesions[3].centroid[1], 4.5);
}

TEST(Lesions, GreedyAndOptimalIouMatchingDiffer)
{
    // One row: lesions L1 (x 0..7) and L2 (x 9..10); components P2 (x 0..1,
    // id 1) and P1 (x 3..10, id 2).  Greedy takes the largest IoU, L1-P1,
    // and leaves L2 and P2 unmatched; the optimum pairs L1-P2 and L2-P1.
    Image<uint8_t> ref(16, 1, 1), pred(16, 1, 1);
    ref.Box(0, 0, 0, 8, 1, 1, 1);
    ref.Box(9, 0, 0, 11, 1, 1, 1);
    pred.Box(0, 0, 0, 2, 1, 1, 1);
    pred.Box(3, 0, 0, 11, 1, 1, 1);
    // IoU of two half-open x ranges, counted on the drawn images. L1 and P1 share x 3 to 7, so 5 /
    // (8 + 8 - 5) is about 0.455; L2 with P1 and L1 with P2 both give 2 / 8 = 0.25.
    auto iou = [&](int l0, int l1, int p0, int p1) {
        int both = 0, a = 0, b = 0;
        for (int x = 0; x < 16; ++x) {
            const bool inL = x >= l0 && x < l1 && ref.at(x, 0, 0), inP = x >= p0 && x < p1 && pred.at(x, 0, 0);
            a += inL;
            b += inP;
            both += inL && inP;
        }
        return double(both) / double(a + b - both);
    };
    const double l1p1 = iou(0, 8, 3, 11), l2p1 = iou(9, 11, 3, 11), l1p2 = iou(0, 8, 0, 2);
    // These guard the example itself. The greedy choice must be the largest single value, 0.455,
    // the two other pairs must add up to more, 0.5, and the three must pass the 0.1 threshold. If
    // the boxes are changed so that one fails, the two methods need no longer differ.
    ASSERT_GT(l1p1, std::max(l2p1, l1p2));
    ASSERT_GT(l2p1 + l1p2, l1p1);
    ASSERT_GT(std::min({l1p1, l2p1, l1p2}), 0.1);

    for (const bool optimal : {false, true}) {
        const std::string rule = optimal ? "iou:0.1,optimal" : "iou:0.1";
        SCOPED_TRACE(rule);
        LesionOptions o;
        std::string error;
        ASSERT_TRUE(ParseLesionRule(rule, o, error)) << error;
        LesionEvaluation e;
        ASSERT_EQ(EvaluateLesions(ref.View(), pred.View(), {1}, o, MeasureOptions(), 1, e, error), 1) << error;
        ASSERT_EQ(e.lesions.size(), 4u);
        if (optimal) {
            EXPECT_EQ(e.lesions[0].matched, std::vector<int>{1});
            EXPECT_EQ(e.lesions[1].matched, std::vector<int>{2});
            EXPECT_EQ(e.scores.truePositives, 2);
            EXPECT_EQ(e.scores.falsePositives, 0);
        } else {
            // L1 takes P1, whose id is 2 because it comes second along x. L2 overlaps nothing else
            // and is missed, and P2 is left as a false positive.
            EXPECT_EQ(e.lesions[0].matched, std::vector<int>{2});
            EXPECT_TRUE(e.lesions[1].matched.empty());
            EXPECT_EQ(e.scores.truePositives, 1);
            EXPECT_EQ(e.scores.falsePositives, 1);
            EXPECT_EQ(e.scores.falseNegatives, 1);
        }
        // Under the threshold no pair is a candidate.
        ASSERT_TRUE(ParseLesionRule(optimal ? "iou:0.6,optimal" : "iou:0.6", o, error));
        ASSERT_EQ(EvaluateLesions(ref.View(), pred.View(), {1}, o, MeasureOptions(), 1, e, error), 1) << error;
        EXPECT_EQ(e.scores.truePositives, 0);
    }
}

// Every measured lesion's Dice and HDp against the whole-mask measures of an
// image holding just that lesion and its matches, bit for bit.  Counts the
// lesions measured and those merged from several components.
struct Measured {
    int lesions = 0, merged = 0;
    bool dilate = false;
};
void ExpectWholeMaskMeasures(const Image<uint8_t>& ref, const Image<uint8_t>& pred, const std::string& rule,
                             Measured& out, double percentile = 95.0)
{
    SCOPED_TRACE(rule);
    // Cleared first because a failed ASSERT below returns early, to the caller and not out of the
    // test. The caller then sees the counts reached so far and none from an earlier rule.
    out = Measured();
    LesionOptions o;
    std::string error;
    ASSERT_TRUE(ParseLesionRule(rule, o, error));
    // Size filtering is switched off so that small lesions are compared too, also under brats-met,
    // which would otherwise leave out those of 2 mm^3 or less.
    o.minimumSize = 0;
    MeasureOptions measures;
    measures.surfels = o.surfels;  // the presets: surface elements
    measures.percentile = percentile;
    LesionEvaluation e;
    ASSERT_EQ(EvaluateLesions(ref.View(), pred.View(), {1}, o, measures, 3, e, error), 1) << error;

    // A lesion is a component of the reference, or under dilate:D the
    // reference voxels of one component of the dilated reference.
    int count = 0;
    out.dilate = o.matching == LesionMatching::kDilate;
    // The flood fill numbers in file order, as the evaluation does for these views, so its ids can
    // be looked up by the record's id and matched list.
    const std::vector<int> lesionIds =
        BruteComponents(out.dilate ? BruteDilate18(ref, o.dilation) : ref, 26, count);
    const std::vector<int> predIds = BruteComponents(pred, 26, count);
    for (const LesionRecord& r : e.lesions) {
        if (!r.reference || r.status != LesionStatus::kTruePositive)
            continue;
        Image<uint8_t> a = ref, b = pred;
        int64_t voxels = 0;
        for (size_t v = 0; v < a.values.size(); ++v) {
            // Testing the reference as well matters under dilation: there the ids also cover
            // voxels that were added around the lesion, and these must not enter its mask.
            a.values[v] = ref.values[v] && lesionIds[v] == r.id;
            voxels += a.values[v];
            // Background has id 0 while component ids start at 1, so background voxels are not
            // found in the list and stay 0.
            b.values[v] = std::find(r.matched.begin(), r.matched.end(), predIds[v]) != r.matched.end();
        }
        // Confirms that the id picked out the same voxels as the record before the measures are
        // compared. A numbering mismatch is then reported as such and not as a wrong distance.
        ASSERT_EQ(voxels, r.voxels);
        EvaluationOptions whole;
        whole.labels = {1};
        // The whole-mask run has to use the same surface setting and percentile, or the two
        // results would differ by definition.
        whole.measures.surfels = measures.surfels;
        whole.measures.percentile = percentile;
        std::vector<LabelResult> results;
        ASSERT_EQ(EvaluatePair(a.View(), b.View(), whole, results, error), 1) << error;
        // Plain equality with no tolerance: working within a lesion's surroundings must give the
        // same double as working on the full image.
        EXPECT_EQ(r.dice, results[0].measures.dice) << "lesion " << r.id;
        EXPECT_EQ(r.hd, results[0].measures.hausdorffPercentile) << "lesion " << r.id;
        ++out.lesions;
        out.merged += r.parts > 1;
    }
}

TEST(Lesions, LesionMeasuresEqualWholeMaskMeasuresOfJustThatLesion)
{
    std::mt19937 rng(3);
    for (const char* rule : {"overlap:1", "dilate:2", "iou:0.05,optimal", "brats-met"}) {
        Image<uint8_t> ref(24, 20, 16, 0.8, 1.1, 2.0), pred = ref;
        for (int k = 0; k < 3; ++k)
            test::RandomBlobs(ref, rng, uint8_t(1));
        // The prediction is the reference moved by one voxel towards lower x, wrapping round at
        // the border, so what lies at x 0 turns up at x 23. Most overlaps survive while the
        // surfaces no longer coincide, which gives distances other than 0.
        pred.Fill([&](int x, int y, int z) { return ref.at((x + 1) % 24, y, z); });
        test::RandomBlobs(pred, rng, uint8_t(1));
        // Brings nonzero values to 1, the one label that is evaluated.
        for (auto* img : {&ref, &pred})
            for (uint8_t& v : img->values)
                v = v != 0;
        Measured m;
        ExpectWholeMaskMeasures(ref, pred, rule, m);
        // Dilation may join the blobs into a single lesion, so one is enough there; the other
        // rules must yield at least two.
        EXPECT_GE(m.lesions, m.dilate ? 1 : 2) << rule;
        if (m.dilate) {
            // Without a lesion made of several components, the dilation rules would repeat what
            // the others already cover.
            EXPECT_GT(m.merged, 0) << rule;
        }
    }
}

// Dense cases, where one large predicted component is matched by many small
// lesions and the pair's box is nearly the image: a smooth random field cut
// at a level (the prediction: the field plus another one), and a thick ball
// holding small lesions deep inside it and beside larger ones, so that both
// directions meet voxels farther than the near steps, compared pairwise and
// through the transform.
TEST(Lesions, DenseCaseLesionMeasuresEqualWholeMaskMeasures)
{
    const int dims[3] = {96, 80, 40};
    std::vector<float> field, noise;
    SmoothField(dims, 11, 2, field);
    SmoothField(dims, 12, 2, noise);
    std::vector<float> sum(field.size());
    for (size_t i = 0; i < field.size(); ++i)
        sum[i] = field[i] + 0.3f * noise[i];
    const float level = FillLevel(field, 0.12);
    Image<uint8_t> ref(dims[0], dims[1], dims[2], 0.8, 0.8, 2.5), pred = ref;
    // Both masks are cut at the same level, taken from the reference field. The added noise moves
    // the prediction's outline, and makes or removes small pieces, without turning it into an
    // unrelated mask.
    for (size_t i = 0; i < field.size(); ++i) {
        ref.values[i] = field[i] > level;
        pred.values[i] = sum[i] > level;
    }
    Image<uint8_t> ballRef(dims[0], dims[1], dims[2], 0.7, 0.9, 1.6), ballPred = ballRef;
    // A ball of radius 24 mm, with offsets scaled to mm first. In voxels it reaches about 34 along
    // x, 26 along y and 15 along z from (40, 40, 20), so it lies wholly inside the image.
    ballPred.Fill([](int x, int y, int z) {
        const double dx = (x - 40) * 0.7, dy = (y - 40) * 0.9, dz = (z - 20) * 1.6;
        return uint8_t(dx * dx + dy * dy + dz * dz <= 24.0 * 24.0);
    });
    std::mt19937 rng(5);
    for (int k = 0; k < 40; ++k) {  // small lesions, in and around the ball
        // The ranges leave room for the largest box: x ends at 87 + 3 = 90 of 96, y at 71 + 3 + 1
        // = 75 of 80 and z at 35 + 3 = 38 of 40. A larger box size would need smaller ranges here.
        const int x = int(rng() % 88), y = int(rng() % 72), z = int(rng() % 36);
        const int s = 1 + int(rng() % 3);
        ballRef.Box(x, y, z, x + s, y + s + int(rng() % 2), z + s, 1);
    }
    ballRef.Box(36, 36, 18, 42, 41, 21, 1);  // deep inside
    ballRef.Box(70, 30, 10, 86, 46, 18, 1);  // large, across the ball's edge
    ballRef.Box(2, 2, 2, 4, 4, 3, 1);       // far away, matched by a small component
    // Shares just the voxel (3, 3, 2) with the lesion above. That is enough for overlap:1, and
    // with 4 and 2 voxels the IoU is 1 / (4 + 2 - 1) = 0.2, which passes iou:0.01 too.
    ballPred.Box(3, 3, 2, 5, 4, 3, 1);
    ballPred.Box(60, 70, 30, 62, 72, 32, 1);  // a false positive
    struct Case {
        const char* name;
        const Image<uint8_t>* ref;
        const Image<uint8_t>* pred;
    };
    for (const Case& c : {Case{"field", &ref, &pred}, Case{"ball", &ballRef, &ballPred}})
        for (const char* rule : {"overlap:1", "dilate:1", "iou:0.01"}) {
            SCOPED_TRACE(c.name);
            Measured m;
            ExpectWholeMaskMeasures(*c.ref, *c.pred, rule, m);
            // One-to-one rules measure a lesion per component.
            EXPECT_GE(m.lesions, rule[0] == 'i' ? 1 : 3) << rule;
        }
    // The percentile's two order statistics at other percentiles.
    for (double p : {0.0, 50.0, 99.5, 100.0}) {
        SCOPED_TRACE(p);
        Measured m;
        ExpectWholeMaskMeasures(ballRef, ballPred, "overlap:1", m, p);
        EXPECT_GE(m.lesions, 3);
    }
}

// A lesion that is the whole reference, matched by the whole prediction,
// takes the whole-mask measures it is given; those equal the ones it would
// be measured to.  Any other lesion is measured as before.
TEST(Lesions, AWholePairLesionTakesTheWholeMaskMeasures)
{
    // Adds a ball to what the image already holds. The voxels are copied into the inner lambda
    // before Fill starts, so the old content is read from the copy while the image is being
    // overwritten. The centre is in voxels and the radius in mm.
    auto ball = [](Image<uint8_t>& img, double cx, double cy, double cz, double r) {
        img.Fill([&, old = img.values](int x, int y, int z) {
            const double dx = (x - cx) * img.spacing[0], dy = (y - cy) * img.spacing[1],
                         dz = (z - cz) * img.spacing[2];
            return uint8_t(old[size_t(x) + size_t(img.dims[0]) * (size_t(y) + size_t(img.dims[1]) * size_t(z))] ||
                           dx * dx + dy * dy + dz * dz <= r * r);
        });
    };
    const Image<uint8_t> empty(40, 36, 20, 0.8, 0.9, 2.0);
    Image<uint8_t> ref = empty, pred = empty;
    ball(ref, 18, 17, 9, 9.0);
    ball(pred, 20, 16, 10, 8.5);
    Image<uint8_t> split = pred;  // two components, both in the lesion
    // Clears the plane x = 20, which passes through the ball's centre, and so cuts it into two
    // halves that do not touch.
    split.Box(20, 0, 0, 21, 36, 20, 0);
    Image<uint8_t> twoLesions = empty;  // merged by dilate:2
    twoLesions.Box(6, 6, 5, 14, 14, 12, 1);
    // The boxes end at x 13 and start again at x 16. Two steps of dilation from both sides more
    // than close that gap of two voxels, and the predicted ball reaches into both boxes.
    twoLesions.Box(16, 6, 5, 24, 14, 12, 1);
    Image<uint8_t> extraComponent = pred;  // a false positive
    extraComponent.Box(36, 32, 17, 38, 34, 19, 1);
    Image<uint8_t> tinyComponent = pred;  // dropped under brats-met's 2 mm^3
    // A single voxel of 0.8 * 0.9 * 2.0 = 1.44 mm^3. Even though it is dropped from the scores,
    // the whole-mask measures still include it, so they are not those of the lesion and must not
    // be taken.
    tinyComponent.Box(37, 33, 18, 38, 34, 19, 1);
    Image<uint8_t> extraLesion = ref;
    extraLesion.Box(1, 1, 1, 3, 3, 3, 1);
    // Holds references, so the images above have to stay alive and unchanged while the cases run.
    struct Case {
        const char* name;
        const Image<uint8_t>& ref;
        const Image<uint8_t>& pred;
        const char* rule;
        double percentile;     // of the whole-mask measures given
        bool takesWhole;
    };
    const Case cases[] = {
        {"one lesion, one component", ref, pred, "overlap:1", 95.0, true},
        {"two components", ref, split, "overlap:1", 95.0, true},
        {"iou", ref, pred, "iou:0.3", 95.0, true},
        {"merged lesions", twoLesions, pred, "dilate:2", 95.0, true},
        {"surfels", ref, pred, "brats-met", 95.0, true},
        {"a false positive", ref, extraComponent, "overlap:1", 95.0, false},
        {"a dropped component", ref, tinyComponent, "brats-met", 95.0, false},
        {"another lesion", extraLesion, pred, "overlap:1", 95.0, false},
        {"another percentile", ref, pred, "overlap:1", 90.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LesionOptions o;
        std::string error;
        ASSERT_TRUE(ParseLesionRule(c.rule, o, error));
        MeasureOptions measures;
        measures.surfels = o.surfels;
        EvaluationOptions eo;
        eo.labels = {1};
        eo.measures = measures;
        // Just the measures handed over use the case's percentile; the lesion options keep the
        // default. In the last case they thus differ, and a distance taken at 90 must not stand in
        // for the one asked for.
        eo.measures.percentile = c.percentile;
        std::vector<LabelResult> results;
        ASSERT_EQ(EvaluatePair(c.ref.View(), c.pred.View(), eo, results, error), 1) << error;
        PairMeasures given = results[0].measures;
        // A Dice or a distance is never negative, so finding these values in a record proves that
        // it was taken over and not measured.
        given.dice = -1.0;  // marks the measures as taken
        given.hausdorffPercentile = -2.0;
        LesionEvaluation measured, taken;
        // The same evaluation twice, without and with the whole-mask measures. The first shows
        // what would be measured, the second whether the shortcut was used.
        ASSERT_EQ(EvaluateLesions(c.ref.View(), c.pred.View(), {1}, o, measures, 2, measured, error), 1) << error;
        ASSERT_EQ(EvaluateLesions(c.ref.View(), c.pred.View(), {1}, o, measures, 2, taken, error, nullptr, nullptr,
                                  nullptr, &given),
                  1)
            << error;
        ASSERT_EQ(measured.lesions.size(), taken.lesions.size());
        // Without a detected lesion there would be nothing to take or to measure.
        ASSERT_GE(measured.scores.truePositives, 1);
        for (size_t i = 0; i < measured.lesions.size(); ++i) {
            const LesionRecord &m = measured.lesions[i], &t = taken.lesions[i];
            if (c.takesWhole && i == 0) {
                EXPECT_EQ(t.dice, -1.0);
                EXPECT_EQ(t.hd, -2.0);
                // The measured values equal the real whole-mask ones, so taking them changes the
                // cost and not the result.
                EXPECT_EQ(m.dice, results[0].measures.dice);
                EXPECT_EQ(m.hd, results[0].measures.hausdorffPercentile);
            } else if (std::isnan(m.dice)) {
                // A NaN has to be matched by NaN, which EXPECT_EQ cannot do since NaN is unequal
                // to itself.
                EXPECT_TRUE(std::isnan(t.dice)) << "record " << i;
            } else {
                EXPECT_EQ(t.dice, m.dice) << "record " << i;
                EXPECT_EQ(t.hd, m.hd) << "record " << i;
            }
        }
    }
}

// The full text of each message is compared, so rewording one in the parser or the evaluation
// means changing it here. Rule errors come from ParseLesionRule, while values set directly in the
// options are caught by EvaluateLesions.
TEST(Lesions, BadOptionsGetOneLine)
{
    struct Bad {
        const char* rule;
        const char* message;
    };
    const Bad bad[] = {
        {"closest",
         "unknown lesion rule \"closest\" (overlap:N, iou:T, iou:T,optimal, dilate:D, brats-gli, brats-ssa, "
         "brats-ped, brats-men or brats-met)"},
        {"overlap:0", "overlap:N needs a whole number of voxels N >= 1, not \"0\""},
        {"overlap:-3", "overlap:N needs a whole number of voxels N >= 1, not \"-3\""},
        {"iou:1.5", "iou:T needs a threshold 0 <= T < 1, not \"1.5\""},
        {"iou:0.5,best", "iou:T takes \",greedy\" or \",optimal\", not \",best\""},
        {"dilate:x", "dilate:D needs a whole number of voxel steps 0 <= D <= 1000, not \"x\""},
    };
    for (const Bad& b : bad) {
        LesionOptions o;
        std::string error;
        EXPECT_FALSE(ParseLesionRule(b.rule, o, error));
        EXPECT_EQ(error, b.message);
    }
    Image<uint8_t> img(4, 4, 4);
    LesionOptions o;
    LesionEvaluation e;
    std::string error;
    // Set past the parser, so the evaluation itself has to reject it. The blank image shows that
    // the options are checked even when there is nothing to match.
    o.connectivity = 8;
    EXPECT_EQ(EvaluateLesions(img.View(), img.View(), {1}, o, MeasureOptions(), 1, e, error), -1);
    EXPECT_EQ(error, "the lesion connectivity must be 6, 18 or 26, not 8");
    // Made valid again so that the next error can come from the minimum size alone. The unit is
    // set because the message ends with it.
    o.connectivity = 26;
    o.minimumSize = -1;
    o.sizeUnit = SizeUnit::kVoxels;
    EXPECT_EQ(EvaluateLesions(img.View(), img.View(), {1}, o, MeasureOptions(), 1, e, error), -1);
    EXPECT_EQ(error, "the minimum lesion size must be a number 0 or more (voxels)");
}

TEST(Lesions, ACancelFlagStopsTheEvaluation)
{
    Image<uint8_t> img(8, 8, 8);
    img.Box(1, 1, 1, 4, 4, 4, 1);
    // Set before the call, so the outcome does not depend on timing between threads.
    std::atomic<bool> cancel{true};
    LesionEvaluation e;
    std::string error;
    EXPECT_EQ(EvaluateLesions(img.View(), img.View(), {1}, LesionOptions(), MeasureOptions(), 1, e, error, &cancel),
              -1);
    EXPECT_EQ(error, "cancelled");
    // A cancelled evaluation hands back no partial records.
    EXPECT_TRUE(e.lesions.empty());
    // The same flag, cleared, lets the same call finish: it is the value that stops the work, not
    // the presence of a flag. The image is compared with itself, hence one true positive.
    cancel = false;
    EXPECT_EQ(EvaluateLesions(img.View(), img.View(), {1}, LesionOptions(), MeasureOptions(), 1, e, error, &cancel), 1);
    EXPECT_EQ(e.scores.truePositives, 1);
}

TEST(Lesions, PresetsCarryThePublishedValues)
{
    struct P {
        const char* name;
        int dilation;
        double minimum;
    };
    // The five presets share their matching, unit, penalty and surface setting, and differ in
    // dilation steps and minimum size. Other tests lean on these values, such as the 374 expected
    // for false positives and the 2 mm^3 under which a component is dropped.
    for (const P& p : {P{"brats-gli", 3, 50}, P{"brats-ssa", 3, 50}, P{"brats-ped", 3, 50}, P{"brats-men", 1, 50},
                       P{"brats-met", 1, 2}}) {
        LesionOptions o;
        std::string error;
        ASSERT_TRUE(ParseLesionRule(p.name, o, error));
        EXPECT_EQ(o.matching, LesionMatching::kDilate);
        EXPECT_EQ(o.dilation, p.dilation);
        EXPECT_EQ(o.minimumSize, p.minimum);
        EXPECT_EQ(o.sizeUnit, SizeUnit::kMm3);
        EXPECT_EQ(o.penalty, 374.0);
        EXPECT_TRUE(o.surfels);
    }
}

// The checkerboard (x + y + z even) against its complement or itself: at
// connectivity 6 every mask voxel is a lesion or a component of its own,
// numbered in memory order; at 18 and 26 the diagonals join each mask into
// one.  The large board holds more components than one sweep of records
// makes, so the records come from two sweeps.  Records handed to a sink are
// those the list holds.
TEST(Lesions, CheckerboardsGiveOneLesionPerVoxelInOrder)
{
    struct Board {
        int dims[3];
        bool matched;
        int connectivity;
    };
    const Board boards[] = {
        {{64, 64, 34}, false, 6}, {{7, 6, 5}, true, 6}, {{7, 6, 5}, false, 18}, {{7, 6, 5}, true, 26}};
    for (const Board& board : boards) {
        const int nx = board.dims[0], ny = board.dims[1], nz = board.dims[2];
        // A voxel is 0.5 * 1 * 2 = 1 mm^3, so volumes can be compared with voxel counts directly.
        Image<uint8_t> ref(nx, ny, nz, 0.5, 1.0, 2.0), pred(nx, ny, nz, 0.5, 1.0, 2.0);
        ref.Fill([](int x, int y, int z) { return uint8_t((x + y + z) % 2 == 0); });
        pred.Fill([&](int x, int y, int z) { return uint8_t(((x + y + z) % 2 == 0) == board.matched); });
        LesionOptions o;
        std::string error;
        ASSERT_TRUE(ParseLesionRule("overlap:1", o, error));
        o.connectivity = board.connectivity;
        std::vector<LesionRecord> sunk;
        const LesionSink sink = [&](const LesionRecord& r) { sunk.push_back(r); };
        LesionEvaluation e, listed;
        ASSERT_EQ(EvaluateLesions(ref.View(), pred.View(), {1}, o, MeasureOptions(), 2, e, error, nullptr, nullptr,
                                  &sink),
                  1)
            << error;
        // With a sink the records go there and the list stays empty, so a large result is not held
        // twice.
        EXPECT_TRUE(e.lesions.empty());
        const std::string name = std::to_string(nx) + (board.matched ? " matched " : " complement ") +
                                 std::to_string(board.connectivity);
        const int64_t voxels = int64_t(nx) * ny * nz;
        // Voxel (0, 0, 0) is in the reference, so with an odd total the reference would have one
        // more voxel than its complement; the rounding allows for that.
        const int64_t refVoxels = (voxels + 1) / 2, predVoxels = board.matched ? refVoxels : voxels / 2;
        const LesionScores& s = e.scores;
        // One lesion and one component are left, each holding its whole mask. The complement
        // touches the reference everywhere but shares no voxel with it, so contact alone must not
        // count as a match. The check voxel by voxel below does not apply.
        if (board.connectivity != 6) {
            ASSERT_EQ(sunk.size(), 2u) << name;
            EXPECT_EQ(sunk[0].voxels, refVoxels);
            EXPECT_EQ(sunk[1].voxels, predVoxels);
            EXPECT_EQ(s.truePositives, board.matched ? 1 : 0) << name;
            EXPECT_EQ(s.falsePositives, board.matched ? 0 : 1) << name;
            continue;
        }
        ASSERT_EQ(int64_t(sunk.size()), refVoxels + predVoxels) << name;
        EXPECT_EQ(s.referenceLesions, refVoxels);
        EXPECT_EQ(s.predictionComponents, predVoxels);
        EXPECT_EQ(s.truePositives, board.matched ? refVoxels : 0);
        EXPECT_EQ(s.falseNegatives, board.matched ? 0 : refVoxels);
        EXPECT_EQ(s.falsePositives, board.matched ? 0 : predVoxels);
        EXPECT_EQ(s.dice, board.matched ? 1.0 : 0.0);
        // A missed lesion or false component takes the infinite penalty of overlap:1, and the mean
        // over them is infinite as well.
        EXPECT_EQ(s.hd, board.matched ? 0.0 : std::numeric_limits<double>::infinity());
        EXPECT_EQ(s.fnVolume, board.matched ? 0.0 : double(refVoxels));
        EXPECT_EQ(s.fpVolume, board.matched ? 0.0 : double(predVoxels));
        // Lesion k and component k are the k-th voxel of their mask in memory order.
        size_t next[2] = {0, size_t(refVoxels)};
        // Failures are counted and reported once, since a wrong order could otherwise print a
        // message for each of more than a hundred thousand records.
        int64_t bad = 0;
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x) {
                    // Both sides are tried at each voxel because on a matched board it belongs to
                    // both masks, and each has its own record for it.
                    for (int side = 0; side < 2; ++side) {
                        if ((side == 0 ? ref : pred).at(x, y, z) == 0)
                            continue;
                        const LesionRecord& r = sunk[next[side]++];
                        // The position was advanced on the line before, so subtracting the group's
                        // start gives an id from 1. On a 7x6x5 board the first component moves it
                        // from 105 to 106, and 106 - 105 = 1.
                        const int id = int(next[side] - (side == 0 ? 0 : size_t(refVoxels)));
                        const LesionStatus expected = board.matched ? LesionStatus::kTruePositive
                                                      : side == 0   ? LesionStatus::kFalseNegative
                                                                    : LesionStatus::kFalsePositive;
                        // Identical masks are numbered alike, so lesion k must be matched with
                        // component k.
                        const std::vector<int> matched = board.matched ? std::vector<int>{id} : std::vector<int>{};
                        const bool right = r.reference == (side == 0) && r.id == id && r.voxels == 1 &&
                                           r.volume == 1.0 && r.status == expected && r.matched == matched &&
                                           r.box.lo[0] == x && r.box.hi[0] == x + 1 && r.box.lo[1] == y &&
                                           r.box.hi[1] == y + 1 && r.box.lo[2] == z && r.box.hi[2] == z + 1 &&
                                           r.centroid[0] == x && r.centroid[1] == y && r.centroid[2] == z;
                        bad += !right;
                    }
                }
        EXPECT_EQ(bad, 0) << name;
        // The same records in the list when no sink is given.
        ASSERT_EQ(EvaluateLesions(ref.View(), pred.View(), {1}, o, MeasureOptions(), 1, listed, error), 1);
        // Checked before the loop, which indexes both lists by one position.
        ASSERT_EQ(listed.lesions.size(), sunk.size());
        for (size_t i = 0; i < sunk.size(); ++i) {
            const LesionRecord &a = listed.lesions[i], &b = sunk[i];
            // One ASSERT over the joined fields stops at the first record that differs. Two NaN
            // scores count as equal here, since a missed lesion need not have a measured Dice.
            ASSERT_TRUE(a.reference == b.reference && a.id == b.id && a.status == b.status &&
                        a.matched == b.matched && a.voxels == b.voxels &&
                        (a.dice == b.dice || (std::isnan(a.dice) && std::isnan(b.dice))))
                << name << " record " << i;
        }
    }
}

}  // namespace
}  // namespace zepris::evaluation
