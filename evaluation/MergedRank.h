// The k-th smallest element of two ascending lists taken together, read
// from the lists in place: the element their ascending merge holds at k,
// without making the merge.  The distance lists of a dense case hold
// millions of values, so that a percentile of both lists pooled would
// otherwise copy them all on one thread.  For numbers without NaN (a strict
// weak order under which equal elements are indistinguishable).
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace zepris::evaluation {

// How many of the k smallest elements of the union of ascending lists a
// (length na) and b (length nb) lie in a; the rest, k minus that, lie in b.
// 0 <= k <= na + nb.
template <class T>
size_t SplitOfMerged(const T* a, size_t na, const T* b, size_t nb, size_t k)
{
    // The smallest i with i + j = k, j >= 0, such that a[i] is not below
    // b[j - 1]: a binary search on i over the feasible range.
    size_t lo = k > nb ? k - nb : 0, hi = std::min(k, na);
    while (lo < hi) {
        const size_t i = lo + (hi - lo) / 2;
        const size_t j = k - i;
        if (b[j - 1] < a[i])
            hi = i;
        else
            lo = i + 1;
    }
    return lo;
}

// The element at position k (from 0) of the ascending merge of a and b.
// k < a.size() + b.size().
template <class T>
const T& KthOfMerged(const std::vector<T>& a, const std::vector<T>& b, size_t k)
{
    const size_t i = SplitOfMerged(a.data(), a.size(), b.data(), b.size(), k + 1);
    const size_t j = k + 1 - i;
    // The last of the k + 1 smallest: the larger of the last taken from each.
    if (i == 0)
        return b[j - 1];
    if (j == 0)
        return a[i - 1];
    return b[j - 1] < a[i - 1] ? a[i - 1] : b[j - 1];
}

}  // namespace zepris::evaluation
