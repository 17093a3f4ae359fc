/*
 * Keeps floats in a vector and sorts them only on demand: Append, Set and Clear drop the sorted
 * flag, and SortedAt sorts before it reads.
 */
#include "FloatList.h"

#include <algorithm>

namespace zepris {

void FloatList::Append(float value)
{
    values_.push_back(value);
    sorted_ = false;
}

float FloatList::Get(int64_t k) const
{
    return k >= 1 && k <= Count() ? values_[size_t(k - 1)] : 0.0f;
}

int64_t FloatList::IndexOfMin(int64_t k) const
{
    if (k < 1 || k > Count())
        return k;
    // The strict comparison keeps the earliest of equal values: with 5, 2, 2 and k = 1 the result
    // is 2.
    int64_t best = k;
    for (int64_t j = k + 1; j <= Count(); ++j)
        if (values_[size_t(j - 1)] < values_[size_t(best - 1)])
            best = j;
    return best;
}

void FloatList::Set(int64_t k, float value)
{
    if (k < 1 || k > Count())
        return;
    values_[size_t(k - 1)] = value;
    sorted_ = false;
}

void FloatList::Clear()
{
    values_.clear();
    values_.shrink_to_fit();
    sorted_ = false;
}

void FloatList::Sort()
{
    if (sorted_)
        return;
    std::sort(values_.begin(), values_.end());
    sorted_ = true;
}

float FloatList::SortedAt(int64_t k)
{
    // Sorts in place, so positions used before this call may hold other values afterwards.
    Sort();
    return Get(k);
}

}  // namespace zepris
