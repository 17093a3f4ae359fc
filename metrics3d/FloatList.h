// A list of 32-bit floats with 1-based positional access, used to collect
// distances for medians and quartiles.  The values are held in one
// contiguous array; sorting is ascending (std::sort) and is remembered until
// the list changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zepris {

class FloatList {
public:
    void Append(float value);
    int64_t Count() const { return int64_t(values_.size()); }
    // The value at 1-based position k, 0 when there is none.
    float Get(int64_t k) const;
    // 1-based position of the smallest value among positions k to the end
    // (the first on ties); k itself when none is smaller or k is outside.
    int64_t IndexOfMin(int64_t k) const;
    // Replaces the value at position k (nothing when there is none).
    void Set(int64_t k, float value);
    void Clear();
    // Ascending order; a list already sorted since its last change is left.
    void Sort();
    bool Sorted() const { return sorted_; }
    // The value at 1-based position k of the sorted list, 0 when there is
    // none: the median is at (n + 1) / 2, the first quartile at (n + 1) / 4
    // and the third at 3 * (n + 1) / 4 (integer division, n the count).
    float SortedAt(int64_t k);
    void Reserve(int64_t n) { values_.reserve(std::size_t(n)); }

private:
    std::vector<float> values_;
    bool sorted_ = false;
};

// Positions of the median and the quartiles in a sorted list of n values.
inline int64_t MedianPosition(int64_t n)
{
    return (n + 1) / 2;
}
inline int64_t FirstQuartilePosition(int64_t n)
{
    return (n + 1) / 4;
}
inline int64_t ThirdQuartilePosition(int64_t n)
{
    return 3 * (n + 1) / 4;
}

}  // namespace zepris
