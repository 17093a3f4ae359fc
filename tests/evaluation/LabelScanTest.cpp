/*
 * Checks ScanPair against a slow count that looks at each voxel on its own. Random label images
 * are built from runs, counted by brute force, then scanned in several memory orders, voxel types
 * and worker counts. The label values are the same in each of these views, so one expected result
 * per image size serves them, and a mismatch points to how the scan walks memory or splits its
 * work. The generator has a fixed seed, so a failure can be repeated.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "EvalFixtures.h"
#include "evaluation/LabelScan.h"

namespace zepris::evaluation::test {
namespace {

// Rows of random runs (lengths 1 to 40, so runs both shorter and longer
// than a word, across row ends that are not a multiple of 8) of a few
// labels, one of them above the small ones.
template <class T>
Image<T> RunImage(std::mt19937& rng, int dx, int dy, int dz)
{
    Image<T> img(dx, dy, dz);
    // Zero stands twice among the six entries, so about a third of the runs are background. 200
    // does not fit a signed byte and would turn negative if it were read as one.
    const T labels[] = {0, 0, 1, 2, 3, 200};
    size_t i = 0;
    while (i < img.values.size()) {
        const T v = labels[rng() % 6];
        const size_t n = 1 + rng() % 40;
        // The index runs on over row and slice ends; the second condition cuts the last run at the
        // end of the image.
        for (size_t k = 0; k < n && i < img.values.size(); ++k)
            img.values[i++] = v;
    }
    return img;
}

struct Expected {
    std::map<std::pair<int32_t, int32_t>, int64_t> joint;
    std::map<int32_t, VoxelBox> ref, test;
};

template <class A, class B>
Expected BruteForce(const Image<A>& a, const Image<B>& b)
{
    Expected e;
    auto grow = [](std::map<int32_t, VoxelBox>& boxes, int32_t label, int x, int y, int z) {
        VoxelBox one;
        one.lo[0] = x, one.lo[1] = y, one.lo[2] = z;
        one.hi[0] = x + 1, one.hi[1] = y + 1, one.hi[2] = z + 1;
        auto it = boxes.find(label);
        if (it == boxes.end())
            boxes.emplace(label, one);
        else
            it->second.Merge(one);
    };
    for (int z = 0; z < a.dims[2]; ++z)
        for (int y = 0; y < a.dims[1]; ++y)
            for (int x = 0; x < a.dims[0]; ++x) {
                const int32_t va = int32_t(a.at(x, y, z)), vb = int32_t(b.at(x, y, z));
                // A voxel that is background in both images adds nothing, so the pair (0, 0) must
                // be absent from the scan too, while a pair such as (0, 3) is counted.
                if (va != 0 || vb != 0)
                    ++e.joint[{va, vb}];
                if (va != 0)
                    grow(e.ref, va, x, y, z);
                if (vb != 0)
                    grow(e.test, vb, x, y, z);
            }
    return e;
}

void ExpectScan(const PairScan& scan, const Expected& e, const std::string& what)
{
    // Copied into an ordered map so that the comparison does not depend on the order in which the
    // scan holds its pairs.
    std::map<std::pair<int32_t, int32_t>, int64_t> joint(scan.joint.begin(), scan.joint.end());
    EXPECT_EQ(joint, e.joint) << what;
    auto same = [&](const std::map<int32_t, VoxelBox>& got, const std::map<int32_t, VoxelBox>& want) {
        // A failed ASSERT leaves just this lambda, so the other image's boxes are still compared.
        ASSERT_EQ(got.size(), want.size()) << what;
        for (const auto& [label, box] : want) {
            ASSERT_TRUE(got.count(label)) << what << " label " << label;
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(got.at(label).lo[k], box.lo[k]) << what << " label " << label;
                EXPECT_EQ(got.at(label).hi[k], box.hi[k]) << what << " label " << label;
            }
        }
    };
    same(scan.referenceBoxes, e.ref);
    same(scan.testBoxes, e.test);
}

// The joint counts and boxes equal a voxel-by-voxel count, whether both
// images are byte images walked along contiguous rows (words at a time),
// one is laid out in another order, or their types differ; with one
// worker and several.
TEST(LabelScan, JointCountsAndBoxesEqualAVoxelByVoxelCount)
{
    std::mt19937 rng(20270101);
    // Widths 37 and 9 leave 5 and 1 voxels after whole groups of 8, 64 leaves none, and width 1
    // never fills a group.
    const int sizes[][3] = {{37, 5, 3}, {64, 4, 2}, {9, 11, 13}, {1, 3, 50}};
    for (const auto& d : sizes) {
        const Image<uint8_t> a = RunImage<uint8_t>(rng, d[0], d[1], d[2]);
        const Image<uint8_t> b = RunImage<uint8_t>(rng, d[0], d[1], d[2]);
        Image<int16_t> b16(d[0], d[1], d[2]);
        for (size_t i = 0; i < b.values.size(); ++i)
            b16.values[i] = int16_t(b.values[i]);
        const Expected e = BruteForce(a, b);
        std::vector<uint8_t> aGrid, bGrid;
        const LabelView aGridView = GridView(a, aGrid), bGridView = GridView(b, bGrid);
        struct Case {
            const char* name;
            LabelView ref, test;
        } cases[] = {{"file order", a.View(), b.View()},
                     {"grid order", aGridView, bGridView},
                     {"mixed orders", a.View(), bGridView},
                     {"byte and 16-bit", a.View(), b16.View()}};
        for (const Case& c : cases)
            for (int workers : {1, 3}) {
                PairScan scan;
                std::string error;
                ASSERT_EQ(ScanPair(c.ref, c.test, workers, scan, error), 1) << error;
                ExpectScan(scan, e,
                           std::string(c.name) + ", " + std::to_string(d[0]) + "x" + std::to_string(d[1]) + "x" +
                               std::to_string(d[2]) + ", workers " + std::to_string(workers));
            }
    }
}

}  // namespace
}  // namespace zepris::evaluation::test
