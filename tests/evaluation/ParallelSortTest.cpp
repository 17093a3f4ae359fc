// The parallel sort against std::sort, byte for byte, for lengths around the
// size where work is split and for several worker counts, on values with
// many ties and infinities as distance lists have; the k-th element of two
// sorted lists against their merge, with either list empty.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "evaluation/ParallelSort.h"

using namespace zepris::evaluation;

namespace {

std::vector<double> Distances(size_t n, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<double> v(n);
    for (double& d : v) {
        const unsigned r = random() % 1000;
        d = r == 0 ? std::numeric_limits<double>::infinity() : r < 600 ? double(r % 7) * 0.7 : r * 0.0173;
    }
    return v;
}

}  // namespace

TEST(ParallelSort, SameBytesAsStdSortForAnyWorkerCount)
{
    for (size_t n : {size_t(0), size_t(1), size_t(97), size_t(1) << 15, (size_t(1) << 16) + 1, size_t(300001)})
        for (int workers : {1, 2, 3, 4, 7}) {
            std::vector<double> v = Distances(n, unsigned(n) + 5);
            std::vector<double> expected = v;
            std::sort(expected.begin(), expected.end());
            ParallelSort(v, workers);
            ASSERT_EQ(v.size(), n);
            EXPECT_TRUE(n == 0 || std::memcmp(v.data(), expected.data(), n * sizeof(double)) == 0) << n << " " << workers;
        }
}

TEST(ParallelSort, KthOfTwoSortedListsIsTheirMergesKth)
{
    const size_t sizes[][2] = {{0, 5}, {5, 0}, {1, 1}, {40, 3}, {3, 40}, {500, 731}};
    for (const auto& size : sizes) {
        std::vector<double> a = Distances(size[0], 1), b = Distances(size[1], 2);
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        std::vector<double> merged(a.size() + b.size());
        std::merge(a.begin(), a.end(), b.begin(), b.end(), merged.begin());
        for (size_t k = 0; k < merged.size(); ++k)
            ASSERT_EQ(KthOfMerged(a, b, k), merged[k]) << size[0] << " " << size[1] << " k " << k;
    }
}
