// The k-th element of two sorted lists against their merge, on values with
// many ties and infinities as distance lists have, with either list empty.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <vector>

#include "evaluation/MergedRank.h"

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

TEST(MergedRank, KthOfTwoSortedListsIsTheirMergesKth)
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
