// Connected components of a mask, held as runs.
//
// A mask ({voxels whose label belongs to a set}) is seen as its runs: the
// maximal intervals of mask voxels along the image axis with the smallest
// memory step (the run axis), row by row.  Runs make the components, the
// overlaps of two masks and the dilation cost in proportion to the mask's
// surface rather than to the image.  A mask read from an image keeps the
// number of runs of each row (8 bytes per row) and its runs (8 bytes each)
// when they take at most one byte per voxel; a more fragmented mask reads a
// row's runs from the image again when they are needed.  A mask made by a
// dilation stores its runs.  A component number takes 4 bytes per
// run, and a mask has at most one run per two voxels, so the labelling of
// any image takes at most 2 bytes per voxel (plus 8 bytes per row and the
// stored runs).
// Component records (count, box, coordinate sums: 56 bytes) are made on
// demand, a bounded number at a time (ForComponentRecords), so no memory
// grows with the number of components but one byte each in the callers.
//
// Connectivity: two voxels are neighbours when their offset (dx, dy, dz)
// has every coordinate in {-1, 0, 1} and at most 1 (connectivity 6), 2
// (connectivity 18) or 3 (connectivity 26) non-zero coordinates.  Outside
// the image is outside the mask.
//
// Components are found by a two-pass union-find over the runs, without
// recursion: the first pass joins each run with the runs it touches in the
// rows already seen (union by the smaller run index, path halving), the
// second numbers the roots.  Components are numbered 1, 2, ... in the order
// of their first voxel in the image's memory order.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "Boundary.h"
#include "LabelView.h"
#include "Workers.h"

namespace zepris::evaluation {

struct Run {
    int32_t begin = 0, end = 0;  // voxels [begin, end) along the run axis
};

// The runs of a mask over the whole image.  Frame axis 0 is the run axis
// (the image axis with the smallest memory step), axis 2 the one with the
// largest; row (i1, i2) has index i2 * dims[1] + i1, and its runs, ascending
// and separated by at least one voxel, have the indices rowStart[r] ..
// rowStart[r+1]).  They are `runs` when stored, else read from the image
// (`source`) when asked for.
struct RunMask {
    int axes[3] = {0, 1, 2};  // image axis of each frame axis
    int dims[3] = {0, 0, 0};  // extent along each frame axis
    std::vector<int64_t> rowStart;
    std::vector<Run> runs;  // stored runs; empty when read from `source`

    // The image the runs are read from: its voxels, its element strides per
    // frame axis, its label type and the labels of the mask.
    struct Source {
        const void* data = nullptr;
        int64_t strides[3] = {0, 0, 0};
        LabelType type = kLabelU8;
        LabelSet labels;
    };
    Source source;
    bool stored = true;

    int64_t Rows() const { return int64_t(dims[1]) * dims[2]; }
    int64_t RunCount() const { return rowStart.empty() ? 0 : rowStart.back(); }
    int64_t VoxelCount() const;
    // The runs of row r: a pointer into `runs`, or `scratch` filled from the
    // image.  Holds rowStart[r+1] - rowStart[r] runs.
    const Run* Row(int64_t r, std::vector<Run>& scratch) const;
    // The runs of every row of plane i2 (frame axis 2), those of row r at
    // rowStart[r] - rowStart[i2 * dims[1]].
    const Run* Plane(int i2, std::vector<Run>& scratch) const;
};

// Reads the mask {view in labels} (labels sorted, without 0: the background
// is skipped eight bytes at a time along contiguous rows): the runs per row,
// and the runs themselves when they fit one byte per voxel, else they are
// read again from `view`, which must then outlive `out`.
// `workers`: threads, 0 for the hardware's.  False when `cancel` (null:
// never) was set.
bool ReadRunMask(const LabelView& view, const LabelSet& labels, int workers, RunMask& out,
                 const std::atomic<bool>* cancel = nullptr);

// The mask dilated `steps` times by the 18-neighbourhood (the 3x3x3 cube
// without its 8 corners), clipped to the image; its runs are stored.
RunMask Dilate18(const RunMask& mask, int steps);

// One component: its voxel count, bounding box in image voxels and the sums
// of its voxels' image coordinates (the centroid is sum / voxels).
struct Component {
    int64_t voxels = 0;
    VoxelBox box;
    double coordinateSum[3] = {0.0, 0.0, 0.0};
};

struct Components {
    std::vector<uint32_t> runComponent;  // the component (1..) of each run of the mask
    std::vector<Component> components;   // component k at index k - 1
};

// Whether `connectivity` is one of 6, 18, 26.
inline bool ValidConnectivity(int connectivity)
{
    return connectivity == 6 || connectivity == 18 || connectivity == 26;
}

// The component (1..) of each run of `mask` at `connectivity` (6, 18 or
// 26) into `runComponent`; returns the number of components.  The runs'
// count must stay below 2^32 (at most one run per two voxels).
uint32_t LabelRuns(const RunMask& mask, int connectivity, std::vector<uint32_t>& runComponent);

// The components of `mask` at `connectivity` (6, 18 or 26): LabelRuns and
// each component's record (56 bytes each, held together).
Components FindComponents(const RunMask& mask, int connectivity);

// Calls f(k, record) for k = 1 .. count in ascending order with the record
// of the runs r of `mask` with unit(runComponent[r]) == k (unit maps a
// component number to a number 1 .. count, or 0 for none).  Records are
// made by sweeps over the mask, at most max(2^16, voxels of the image / 64)
// at a time (under one byte per voxel), so a mask of many components is
// swept several times.  False when `cancel` (null: never) was set.
template <class Unit, class F>
bool ForComponentRecords(const RunMask& mask, const std::vector<uint32_t>& runComponent, size_t count, Unit&& unit,
                         F&& f, const std::atomic<bool>* cancel = nullptr);

// Voxels shared by the components of two masks of the same image: one entry
// per pair of components (a of the first, b of the second) that share at
// least one voxel, ascending by (a, b).
struct ComponentOverlap {
    uint32_t a = 0, b = 0;
    int64_t voxels = 0;
};
std::vector<ComponentOverlap> OverlapComponents(const RunMask& maskA, const Components& a, const RunMask& maskB,
                                                const Components& b);
// The same from the component numbers of the runs (LabelRuns), for the
// components b of the second mask with takeB(b) only (null: all).  Takes
// 16 bytes per pair and at most as much again while they are gathered.
std::vector<ComponentOverlap> OverlapRuns(const RunMask& maskA, const std::vector<uint32_t>& runComponentA,
                                          const RunMask& maskB, const std::vector<uint32_t>& runComponentB,
                                          const std::function<bool(uint32_t)>& takeB = nullptr);

// How many component records ForComponentRecords makes in one sweep of `mask`.
size_t RecordsPerSweep(const RunMask& mask);

// For a mask `inner` within `outer` (every voxel of inner in outer), the
// component of outer (1..) holding each component c of inner, at
// outerOf[c] (outerOf[0] is 0); 4 bytes per component of inner.
std::vector<uint32_t> HoldingComponents(const RunMask& inner, const std::vector<uint32_t>& innerRuns,
                                        size_t innerCount, const RunMask& outer,
                                        const std::vector<uint32_t>& outerRuns);

// Calls f(x, y, z, length, run) in image voxels for every run of `mask` in
// rows that meet `box` (image voxels), the run clipped to the box: a run
// covers `length` voxels from (x, y, z) along the run axis.
template <class F>
void ForRunsInBox(const RunMask& mask, const VoxelBox& box, F&& f)
{
    const int a0 = mask.axes[0], a1 = mask.axes[1], a2 = mask.axes[2];
    std::vector<Run> scratch;
    for (int i2 = box.lo[a2]; i2 < box.hi[a2]; ++i2)
        for (int i1 = box.lo[a1]; i1 < box.hi[a1]; ++i1) {
            const int64_t r = int64_t(i2) * mask.dims[1] + i1;
            const int64_t first = mask.rowStart[size_t(r)], n = mask.rowStart[size_t(r + 1)] - first;
            if (n == 0)
                continue;
            const Run* runs = mask.Row(r, scratch);
            for (int64_t k = 0; k < n; ++k) {
                const Run& run = runs[k];
                const int begin = std::max(run.begin, box.lo[a0]), end = std::min(run.end, box.hi[a0]);
                if (begin >= end)
                    continue;
                int p[3];
                p[a0] = begin;
                p[a1] = i1;
                p[a2] = i2;
                f(p[0], p[1], p[2], end - begin, first + k);
            }
        }
}

// Adds run `run` of row (i1, i2) to `c`.
inline void AddRun(const RunMask& mask, const Run& run, int i1, int i2, Component& c)
{
    const int a0 = mask.axes[0], a1 = mask.axes[1], a2 = mask.axes[2];
    const int64_t len = run.end - run.begin;
    VoxelBox b;
    b.lo[a0] = run.begin;
    b.hi[a0] = run.end;
    b.lo[a1] = i1;
    b.hi[a1] = i1 + 1;
    b.lo[a2] = i2;
    b.hi[a2] = i2 + 1;
    if (c.voxels == 0)
        c.box = b;
    else
        c.box.Merge(b);
    c.voxels += len;
    c.coordinateSum[a0] += double(len) * (run.begin + run.end - 1) / 2.0;
    c.coordinateSum[a1] += double(len) * i1;
    c.coordinateSum[a2] += double(len) * i2;
}

template <class Unit, class F>
bool ForComponentRecords(const RunMask& mask, const std::vector<uint32_t>& runComponent, size_t count, Unit&& unit,
                         F&& f, const std::atomic<bool>* cancel)
{
    const size_t chunk = RecordsPerSweep(mask);
    std::vector<Component> records(std::min(chunk, count));
    std::vector<Run> scratch;
    const int n1 = mask.dims[1], n2 = mask.dims[2];
    for (size_t k0 = 1; k0 <= count; k0 += chunk) {
        const size_t k1 = std::min(count + 1, k0 + chunk);
        std::fill(records.begin(), records.end(), Component());
        for (int i2 = 0; i2 < n2; ++i2) {
            if (Cancelled(cancel))
                return false;
            for (int i1 = 0; i1 < n1; ++i1) {
                const int64_t r = int64_t(i2) * n1 + i1;
                const int64_t first = mask.rowStart[size_t(r)], last = mask.rowStart[size_t(r + 1)];
                const Run* runs = nullptr;
                for (int64_t k = first; k < last; ++k) {
                    const size_t u = unit(runComponent[size_t(k)]);
                    if (u < k0 || u >= k1)
                        continue;
                    if (!runs)
                        runs = mask.Row(r, scratch);
                    AddRun(mask, runs[k - first], i1, i2, records[u - k0]);
                }
            }
        }
        for (size_t k = k0; k < k1; ++k)
            f(k, static_cast<const Component&>(records[k - k0]));
    }
    return true;
}

}  // namespace zepris::evaluation
