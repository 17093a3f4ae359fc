#include "LabelScan.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <numeric>
#include <type_traits>
#include <unordered_map>

#include "Workers.h"

namespace zepris::evaluation {
namespace {

// A bounding box in the walk's frame axes, both ends inclusive.
struct FrameBox {
    int lo[3] = {INT_MAX, INT_MAX, INT_MAX};
    int hi[3] = {INT_MIN, INT_MIN, INT_MIN};
    void Add(int a, int b, int c)
    {
        lo[0] = std::min(lo[0], a);
        hi[0] = std::max(hi[0], a);
        lo[1] = std::min(lo[1], b);
        hi[1] = std::max(hi[1], b);
        lo[2] = std::min(lo[2], c);
        hi[2] = std::max(hi[2], c);
    }
};

struct WorkerScan {
    std::unordered_map<uint64_t, int64_t> joint;
    std::unordered_map<int32_t, FrameBox> referenceBoxes, testBoxes;
    bool tooLarge = false;
    int64_t badValue = 0;  // the first value beyond 32 bits of the scanned planes, in memory order
    int64_t badPlane = 0;  // its plane
};

uint64_t PairKey(int32_t a, int32_t b)
{
    return (uint64_t(uint32_t(a)) << 32) | uint32_t(b);
}

// Label value of an element, or false when it does not fit 32 bits signed.
template <class T>
bool ToLabel(T v, int32_t& label)
{
    if constexpr (std::is_same<T, uint32_t>::value) {
        if (v > uint32_t(INT32_MAX))
            return false;
    }
    label = int32_t(v);
    return true;
}

template <class A, class B>
void ScanRange(const LabelView& ref, const LabelView& test, const int axes[3], int64_t begin, int64_t end,
               WorkerScan& w, const std::atomic<bool>* cancel)
{
    const A* ra = static_cast<const A*>(ref.data);
    const B* tb = static_cast<const B*>(test.data);
    const int n1 = ref.dims[axes[1]], n2 = ref.dims[axes[2]];
    const int64_t ra0 = ref.strides[axes[0]], ra1 = ref.strides[axes[1]], ra2 = ref.strides[axes[2]];
    const int64_t tb0 = test.strides[axes[0]], tb1 = test.strides[axes[1]], tb2 = test.strides[axes[2]];
    uint64_t lastKey = 0;
    int64_t* lastCount = nullptr;
    int32_t lastA = 0, lastB = 0;
    FrameBox* boxA = nullptr;
    FrameBox* boxB = nullptr;
    const bool contiguous = ra2 == 1 && tb2 == 1;
    for (int64_t i0 = begin; i0 < end && !Cancelled(cancel); ++i0)
        for (int i1 = 0; i1 < n1; ++i1) {
            const A* rowA = ra + i0 * ra0 + i1 * ra1;
            const B* rowB = tb + i0 * tb0 + i1 * tb1;
            // Runs of equal (reference, test) pairs are counted and boxed
            // once: label images are mostly long runs.
            for (int i2 = 0; i2 < n2;) {
                const A va = rowA[i2 * ra2];
                const B vb = rowB[i2 * tb2];
                int j = i2 + 1;
                if constexpr (sizeof(A) == 1 && sizeof(B) == 1) {
                    // Byte labels in rows laid out one after the other: eight
                    // voxels at a time up to the first that leaves the run.
                    if (contiguous) {
                        const uint64_t wa = 0x0101010101010101ull * uint8_t(va);
                        const uint64_t wb = 0x0101010101010101ull * uint8_t(vb);
                        while (j + 8 <= n2) {
                            uint64_t x, y;
                            std::memcpy(&x, rowA + j, 8);
                            std::memcpy(&y, rowB + j, 8);
                            const uint64_t differ = (x ^ wa) | (y ^ wb);
                            if (differ) {
                                j += __builtin_ctzll(differ) / 8;
                                break;
                            }
                            j += 8;
                        }
                    }
                }
                while (j < n2 && rowA[j * ra2] == va && rowB[j * tb2] == vb)
                    ++j;
                const int first = i2, lastInRun = j - 1;
                i2 = j;
                if (va == 0 && vb == 0)
                    continue;
                int32_t a, b;
                if (!ToLabel(va, a) || !ToLabel(vb, b)) {
                    if (!w.tooLarge || i0 < w.badPlane) {
                        w.tooLarge = true;
                        w.badValue = ToLabel(va, a) ? int64_t(vb) : int64_t(va);
                        w.badPlane = i0;
                    }
                    return;
                }
                const uint64_t key = PairKey(a, b);
                if (!lastCount || key != lastKey) {
                    lastCount = &w.joint[key];
                    lastKey = key;
                }
                *lastCount += lastInRun - first + 1;
                if (a != 0) {
                    if (!boxA || a != lastA) {
                        boxA = &w.referenceBoxes[a];
                        lastA = a;
                    }
                    boxA->Add(int(i0), i1, first);
                    boxA->Add(int(i0), i1, lastInRun);
                }
                if (b != 0) {
                    if (!boxB || b != lastB) {
                        boxB = &w.testBoxes[b];
                        lastB = b;
                    }
                    boxB->Add(int(i0), i1, first);
                    boxB->Add(int(i0), i1, lastInRun);
                }
            }
        }
}

void MergeBoxes(const std::unordered_map<int32_t, FrameBox>& from, const int axes[3], std::map<int32_t, VoxelBox>& into)
{
    for (const auto& [label, f] : from) {
        VoxelBox b;
        for (int a = 0; a < 3; ++a) {
            b.lo[axes[a]] = f.lo[a];
            b.hi[axes[a]] = f.hi[a] + 1;
        }
        auto it = into.find(label);
        if (it == into.end())
            into.emplace(label, b);
        else
            it->second.Merge(b);
    }
}

bool SameSpacing(double a, double b)
{
    return std::fabs(a - b) <= 1e-6 * std::max(std::fabs(a), std::fabs(b));
}

}  // namespace

std::vector<int32_t> PairScan::Labels() const
{
    std::vector<int32_t> labels;
    for (const auto& [label, box] : referenceBoxes)
        labels.push_back(label);
    for (const auto& [label, box] : testBoxes)
        labels.push_back(label);
    std::sort(labels.begin(), labels.end());
    labels.erase(std::unique(labels.begin(), labels.end()), labels.end());
    return labels;
}

void PairScan::Count(const LabelSet& labels, int64_t& reference, int64_t& test, int64_t& both) const
{
    reference = test = both = 0;
    for (const auto& [key, count] : joint) {
        const bool inA = std::binary_search(labels.begin(), labels.end(), key.first);
        const bool inB = std::binary_search(labels.begin(), labels.end(), key.second);
        reference += inA ? count : 0;
        test += inB ? count : 0;
        both += inA && inB ? count : 0;
    }
}

VoxelBox PairScan::Box(const LabelSet& labels) const
{
    VoxelBox box;
    for (int32_t label : labels) {
        if (auto it = referenceBoxes.find(label); it != referenceBoxes.end())
            box.Merge(it->second);
        if (auto it = testBoxes.find(label); it != testBoxes.end())
            box.Merge(it->second);
    }
    return box;
}

std::string CheckPair(const LabelView& ref, const LabelView& test)
{
    if (!ref.data || !test.data)
        return "a label image holds no data";
    for (int a = 0; a < 3; ++a) {
        if (ref.dims[a] < 1 || ref.dims[a] != test.dims[a])
            return "the label images differ in size (" + std::to_string(ref.dims[0]) + "x" +
                   std::to_string(ref.dims[1]) + "x" + std::to_string(ref.dims[2]) + " and " +
                   std::to_string(test.dims[0]) + "x" + std::to_string(test.dims[1]) + "x" +
                   std::to_string(test.dims[2]) + ")";
        if (!(ref.spacing[a] > 0.0) || !SameSpacing(ref.spacing[a], test.spacing[a]))
            return "the label images differ in voxel spacing, or a spacing is not positive";
    }
    return std::string();
}

int ScanPair(const LabelView& ref, const LabelView& test, int workers, PairScan& out, std::string& error,
             const std::atomic<bool>* cancel)
{
    error = CheckPair(ref, test);
    if (!error.empty())
        return -1;
    const BorrowedWorkers share(workers);
    workers = share.Count();
    int axes[3];
    std::iota(axes, axes + 3, 0);
    std::stable_sort(axes, axes + 3, [&](int a, int b) { return ref.strides[a] > ref.strides[b]; });

    std::vector<WorkerScan> scans(static_cast<size_t>(workers));
    WithLabelType(ref.type, [&](auto a) {
        WithLabelType(test.type, [&](auto b) {
            // A few planes at a time to whichever worker is free.
            ForBlocks(workers, ref.dims[axes[0]], 2, [&](int64_t begin, int64_t end, int w) {
                ScanRange<decltype(a), decltype(b)>(ref, test, axes, begin, end, scans[size_t(w)], cancel);
            });
        });
    });
    if (Cancelled(cancel)) {
        error = "cancelled";
        return -1;
    }

    out = PairScan();
    out.voxels = ref.VoxelCount();
    std::map<std::pair<int32_t, int32_t>, int64_t> joint;
    const WorkerScan* bad = nullptr;  // the first value too large in memory order is the one told
    for (const WorkerScan& w : scans)
        if (w.tooLarge && (!bad || w.badPlane < bad->badPlane))
            bad = &w;
    if (bad) {
        error = "label value " + std::to_string(bad->badValue) + " is above 2147483647";
        return -1;
    }
    for (const WorkerScan& w : scans) {
        for (const auto& [key, count] : w.joint)
            joint[{int32_t(uint32_t(key >> 32)), int32_t(uint32_t(key))}] += count;
        MergeBoxes(w.referenceBoxes, axes, out.referenceBoxes);
        MergeBoxes(w.testBoxes, axes, out.testBoxes);
    }
    out.joint.assign(joint.begin(), joint.end());
    return 1;
}

}  // namespace zepris::evaluation
