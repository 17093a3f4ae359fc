// Ascending sort of a list of numbers on several threads, and the k-th
// smallest element of two ascending lists taken together, without merging
// them.  The distance lists of a dense case hold millions of values: sorted
// on one thread they would be the longest serial step of a measurement.
//
// The result is the ascending order std::sort gives: for a strict weak order
// under which equal elements are indistinguishable (numbers without NaN), the
// same bytes for any worker count.  An empty list stays empty.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Workers.h"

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

// Sorts v ascending with up to `workers` threads: equal runs sorted in
// parallel, then merged in rounds, each merge cut into equal pieces of its
// output.  Below a few thousand elements per worker, one std::sort.
template <class T>
void ParallelSort(std::vector<T>& v, int workers)
{
    constexpr size_t kMinPerWorker = size_t(1) << 15;
    const size_t n = v.size();
    const int runs = int(std::min<size_t>(size_t(std::max(1, workers)), n / kMinPerWorker));
    if (runs <= 1) {
        std::sort(v.begin(), v.end());
        return;
    }
    std::vector<size_t> bounds(size_t(runs) + 1);
    for (int r = 0; r <= runs; ++r)
        bounds[size_t(r)] = n * size_t(r) / size_t(runs);
    ForChunks(runs, runs, [&](int64_t begin, int64_t end, int) {
        for (int64_t r = begin; r < end; ++r)
            std::sort(v.begin() + int64_t(bounds[size_t(r)]), v.begin() + int64_t(bounds[size_t(r) + 1]));
    });
    std::vector<T> scratch(n);
    std::vector<T>* from = &v;
    std::vector<T>* to = &scratch;
    while (bounds.size() > 2) {
        // Pairs of neighbouring runs merge into one; an odd last run is
        // copied.  Every merge is cut into `workers` pieces of its output.
        const size_t pairs = (bounds.size() - 1) / 2;
        const bool odd = (bounds.size() - 1) % 2 == 1;
        const int64_t pieces = int64_t(pairs + (odd ? 1 : 0)) * workers;
        ForBlocks(workers, pieces, 1, [&](int64_t piece, int64_t, int) {
            const size_t pair = size_t(piece / workers), part = size_t(piece % workers);
            const T* in = from->data();
            T* out = to->data();
            const size_t lo = bounds[2 * pair];
            if (odd && pair == pairs) {
                const size_t hi = bounds[2 * pair + 1], len = hi - lo;
                const size_t first = lo + len * part / size_t(workers), last = lo + len * (part + 1) / size_t(workers);
                std::copy(in + first, in + last, out + first);
                return;
            }
            const size_t mid = bounds[2 * pair + 1], hi = bounds[2 * pair + 2];
            const T* a = in + lo;
            const T* b = in + mid;
            const size_t na = mid - lo, nb = hi - mid, len = na + nb;
            const size_t k0 = len * part / size_t(workers), k1 = len * (part + 1) / size_t(workers);
            const size_t i0 = SplitOfMerged(a, na, b, nb, k0), i1 = SplitOfMerged(a, na, b, nb, k1);
            std::merge(a + i0, a + i1, b + (k0 - i0), b + (k1 - i1), out + lo + k0);
        });
        std::vector<size_t> next;
        for (size_t r = 0; r + 2 < bounds.size(); r += 2)
            next.push_back(bounds[r]);
        if (odd)
            next.push_back(bounds[bounds.size() - 2]);
        next.push_back(n);
        bounds.swap(next);
        std::swap(from, to);
    }
    if (from != &v)
        v.swap(*from);
}

}  // namespace zepris::evaluation
