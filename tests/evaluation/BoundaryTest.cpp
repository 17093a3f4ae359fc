#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "EvalFixtures.h"
#include "evaluation/Boundary.h"

namespace zepris::evaluation::test {
namespace {

template <class T>
void CheckBoundaries(unsigned seed)
{
    std::mt19937 rng(seed);
    Image<T> a(13, 10, 9, 1.0, 1.4, 0.6), b = a;
    for (int k = 0; k < 3; ++k) {
        RandomBlobs<T>(a, rng, T(1 + 2 * k % 3));
        RandomBlobs<T>(b, rng, T(1 + 2 * k % 3));
    }
    a.Box(0, 0, 0, 5, 4, 9, 1);  // on the image's faces
    std::vector<T> ga, gb;
    const LabelView views[][2] = {{a.View(), b.View()}, {GridView(a, ga), b.View()}, {a.View(), GridView(b, gb)}};
    // One label, a region of two, and a label that the type cannot hold.
    for (const LabelSet& labels : {LabelSet{1}, LabelSet{1, 3}, LabelSet{300}}) {
        auto in = [&](T v) { return std::binary_search(labels.begin(), labels.end(), int32_t(v)); };
        const std::vector<Voxel> boundaries[2] = {BruteBoundary<T>(a, in), BruteBoundary<T>(b, in)};
        for (const auto& pair : views) {
            SCOPED_TRACE(testing::Message() << "labels " << labels.size() << " first " << labels[0] << " strides "
                                            << pair[0].strides[0] << "/" << pair[1].strides[0]);
            VoxelBox whole;
            whole.hi[0] = a.dims[0], whole.hi[1] = a.dims[1], whole.hi[2] = a.dims[2];
            BoundaryMask m;
            ASSERT_TRUE(BuildBoundaryMask(pair[0], pair[1], labels, whole, 2, m));
            const uint8_t bit[2] = {kReferenceBoundary, kTestBoundary};
            const int64_t counts[2] = {m.referenceBoundary, m.testBoundary};
            for (int side = 0; side < 2; ++side) {
                EXPECT_EQ(counts[side], int64_t(boundaries[side].size()));
                int64_t marked = 0;
                for (size_t i = 0; i < size_t(whole.VoxelCount()); ++i)
                    marked += (m.bits[i] & bit[side]) != 0;
                EXPECT_EQ(marked, counts[side]);
                for (const Voxel& v : boundaries[side]) {
                    const int c[3] = {v.x, v.y, v.z};
                    const int64_t i = (int64_t(c[m.axes[0]]) * m.dims[1] + c[m.axes[1]]) * m.dims[2] + c[m.axes[2]];
                    ASSERT_TRUE(m.bits[size_t(i)] & bit[side]) << v.x << "," << v.y << "," << v.z;
                }
            }
        }
    }
}

TEST(BoundaryMask, MarksTheFaceBoundaryOfEveryMemoryOrderLabelSetAndType)
{
    for (unsigned seed : {3u, 8u}) {
        CheckBoundaries<uint8_t>(seed);
        CheckBoundaries<int16_t>(seed);
    }
}

}  // namespace
}  // namespace zepris::evaluation::test
