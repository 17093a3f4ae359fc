#include "Boundary.h"

#include <algorithm>
#include <limits>
#include <new>
#include <numeric>

#include "Workers.h"

namespace zepris::evaluation {

void VoxelBox::Merge(const VoxelBox& other)
{
    if (other.Empty())
        return;
    if (Empty()) {
        *this = other;
        return;
    }
    for (int a = 0; a < 3; ++a) {
        lo[a] = std::min(lo[a], other.lo[a]);
        hi[a] = std::max(hi[a], other.hi[a]);
    }
}

VoxelBox VoxelBox::Grown(int margin, const int dims[3]) const
{
    if (Empty())
        return *this;
    VoxelBox g;
    for (int a = 0; a < 3; ++a) {
        g.lo[a] = std::max(0, lo[a] - margin);
        g.hi[a] = std::min(dims[a], hi[a] + margin);
    }
    return g;
}

namespace {

// Marks the voxels [lo, hi) of one row none of whose face neighbours lies
// outside the image, without a branch per voxel; returns the count of
// boundary voxels.  Unit: 1 when the row's voxels are adjacent in memory
// (the step is then known to the compiler), 0 for the step st[2].
template <class T, int Unit, class Member>
int64_t MarkRun(const T* row, int lo, int hi, const int64_t st[3], Member member, uint8_t inBit, uint8_t edgeBit,
                uint8_t* out, uint8_t* flags)
{
    const int64_t s2 = Unit == 1 ? 1 : st[2], s1 = st[1], s0 = st[0];
    auto in = [member](const T* q) { return uint8_t(member(int64_t(*q)) ? 1 : 0); };
    int64_t count = 0;
    for (int i2 = lo; i2 < hi; ++i2) {
        const T* p = row + i2 * s2;
        const uint8_t inside = in(p);
        const uint8_t around = in(p - s0) & in(p + s0) & in(p - s1) & in(p + s1) & in(p - s2) & in(p + s2);
        const uint8_t edge = inside & uint8_t(around ^ 1);
        out[i2] |= uint8_t(inside * inBit | edge * edgeBit);
        flags[i2] |= edge;
        count += edge;
    }
    return count;
}

// MarkRun for a mask of one label: comparisons of the stored values, which
// the compiler turns into vector code.
template <class T, int Unit>
int64_t MarkRun(const T* __restrict row, int lo, int hi, const int64_t st[3], OneLabel member, uint8_t inBit,
                uint8_t edgeBit, uint8_t* __restrict out, uint8_t* __restrict flags)
{
    if (member.value < int64_t(std::numeric_limits<T>::min()) || member.value > int64_t(std::numeric_limits<T>::max()))
        return 0;
    const T v = T(member.value);
    const int64_t s2 = Unit == 1 ? 1 : st[2], s1 = st[1], s0 = st[0];
    uint32_t count = 0;
    for (int i2 = lo; i2 < hi; ++i2) {
        const T* p = row + i2 * s2;
        const uint8_t inside = p[0] == v;
        const uint8_t around = uint8_t(p[-s0] == v) & uint8_t(p[s0] == v) & uint8_t(p[-s1] == v) & uint8_t(p[s1] == v) &
                               uint8_t(p[-s2] == v) & uint8_t(p[s2] == v);
        const uint8_t edge = inside & uint8_t(around ^ 1);
        out[i2] |= uint8_t(inside * inBit | edge * edgeBit);
        flags[i2] |= edge;
        count += edge;
    }
    return count;
}

// Marks the voxels of one view's mask and of its boundary.
template <class T, class Member>
void MarkView(const LabelView& view, Member member, uint8_t inBit, uint8_t edgeBit, int workers, BoundaryMask& m,
              std::vector<uint8_t>& rows, int64_t& edgeCount, const std::atomic<bool>* cancel)
{
    const T* data = static_cast<const T*>(view.data);
    const int d0 = m.dims[0], d1 = m.dims[1], d2 = m.dims[2];
    int64_t st[3], first[3], last[3];
    for (int a = 0; a < 3; ++a) {
        st[a] = view.strides[m.axes[a]];
        first[a] = m.box.lo[m.axes[a]];
        last[a] = view.dims[m.axes[a]] - 1;
    }
    const int64_t origin = first[0] * st[0] + first[1] * st[1] + first[2] * st[2];
    const int64_t rowCount = int64_t(d1) * d2;
    std::vector<std::vector<uint8_t>> workerRows(static_cast<size_t>(workers));
    std::vector<int64_t> workerCounts(size_t(workers), 0);
    ForChunks(workers, d0, [&](int64_t begin, int64_t end, int w) {
        std::vector<uint8_t>& flags = workerRows[size_t(w)];
        flags.assign(size_t(rowCount), 0);
        int64_t count = 0;
        for (int64_t i0 = begin; i0 < end && !Cancelled(cancel); ++i0) {
            const int64_t c0 = first[0] + i0;
            const bool border0 = c0 == 0 || c0 == last[0];
            for (int i1 = 0; i1 < d1; ++i1) {
                const int64_t c1 = first[1] + i1;
                const bool border01 = border0 || c1 == 0 || c1 == last[1];
                const T* row = data + origin + i0 * st[0] + i1 * st[1];
                uint8_t* out = m.bits.get() + (i0 * d1 + i1) * d2;
                uint8_t* rowFlags = flags.data() + size_t(i1) * d2;
                // A voxel on the image's faces is on the boundary when in
                // the mask; the others when a face neighbour is not.
                int lo = 0, hi = 0;  // the run marked without branches
                if (!border01) {
                    lo = first[2] == 0 ? 1 : 0;
                    hi = first[2] + d2 - 1 == last[2] ? d2 - 1 : d2;
                    if (st[2] == 1)
                        count += MarkRun<T, 1>(row, lo, hi, st, member, inBit, edgeBit, out, rowFlags);
                    else
                        count += MarkRun<T, 0>(row, lo, hi, st, member, inBit, edgeBit, out, rowFlags);
                }
                for (int i2 = 0; i2 < d2; ++i2) {
                    if (i2 == lo && lo < hi)
                        i2 = hi;
                    if (i2 >= d2)
                        break;
                    if (!member(int64_t(row[i2 * st[2]])))
                        continue;
                    out[i2] |= uint8_t(inBit | edgeBit);
                    rowFlags[i2] = 1;
                    ++count;
                }
            }
        }
        workerCounts[size_t(w)] = count;
    });
    edgeCount = 0;
    rows.assign(size_t(rowCount), 0);
    for (int w = 0; w < workers; ++w) {
        edgeCount += workerCounts[size_t(w)];
        const std::vector<uint8_t>& flags = workerRows[size_t(w)];
        for (size_t r = 0; r < flags.size(); ++r)
            rows[r] |= flags[r];
    }
}

template <class Member>
void MarkBoth(const LabelView& ref, const LabelView& test, Member member, int workers, BoundaryMask& m,
              const std::atomic<bool>* cancel)
{
    WithLabelType(ref.type, [&](auto t) {
        MarkView<decltype(t)>(ref, member, kInReference, kReferenceBoundary, workers, m, m.referenceRows,
                              m.referenceBoundary, cancel);
    });
    if (Cancelled(cancel))
        return;
    WithLabelType(test.type, [&](auto t) {
        MarkView<decltype(t)>(test, member, kInTest, kTestBoundary, workers, m, m.testRows, m.testBoundary, cancel);
    });
}

}  // namespace

bool BuildBoundaryMask(const LabelView& ref, const LabelView& test, const LabelSet& labels, const VoxelBox& box,
                       int workers, BoundaryMask& out, const std::atomic<bool>* cancel)
{
    workers = WorkerCount(workers);
    out.box = box;
    // Frame axes by decreasing step in the reference's memory.
    std::iota(out.axes, out.axes + 3, 0);
    std::stable_sort(out.axes, out.axes + 3, [&](int a, int b) { return ref.strides[a] > ref.strides[b]; });
    for (int a = 0; a < 3; ++a) {
        out.dims[a] = box.Empty() ? 0 : box.hi[out.axes[a]] - box.lo[out.axes[a]];
        out.spacing[a] = ref.spacing[out.axes[a]];
    }
    out.referenceBoundary = out.testBoundary = 0;
    out.referenceRows.clear();
    out.testRows.clear();
    if (box.Empty())
        return true;
    // Fresh zero pages: no pass to clear them.
    out.bits = AllocateZeroed<uint8_t>(size_t(box.VoxelCount()));
    if (!out.bits)
        return false;
    try {
        if (labels.size() == 1)
            MarkBoth(ref, test, OneLabel{labels[0]}, workers, out, cancel);
        else
            MarkBoth(ref, test, AnyLabel{&labels}, workers, out, cancel);
    } catch (const std::bad_alloc&) {
        out.bits.reset();
        return false;
    }
    return !Cancelled(cancel);
}

}  // namespace zepris::evaluation
