/*
 * Turns a label image into rows of runs, joins touching runs into numbered components, and
 * intersects two masks run by run. ReadRunMask fixes the frame axes, counts the runs of each row
 * into rowStart, and stores the runs or leaves them in the image; Row and Plane hide that choice
 * from the code that follows. Runs are addressed by one index over the whole mask, shared by
 * rowStart and the per-run component arrays, so an array fits only the mask it was made from. Code
 * that walks two masks matches rows by index alone, so both need the same axes and dims.
 */
#include "Components.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Workers.h"

namespace zepris::evaluation {
namespace {

// Whether the 8 bytes at `p` are all zero.
template <class T>
bool ZeroWord(const T* p)
{
    // Copied rather than read through a cast pointer, because `p` need not be aligned to 8 bytes.
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word == 0;
}

// Walks the rows of the planes [p0, p1) (frame axis 2) and calls
// f(row, begin, end) for each run, in order.
template <class T, class In, class F>
void WalkPlanes(const LabelView& view, const int axes[3], const int dims[3], int p0, int p1, In in, F&& f,
                const std::atomic<bool>* cancel)
{
    const T* data = static_cast<const T*>(view.data);
    const int64_t s0 = view.strides[axes[0]], s1 = view.strides[axes[1]], s2 = view.strides[axes[2]];
    constexpr int kPerWord = int(8 / sizeof(T));
    for (int i2 = p0; i2 < p1; ++i2) {
        // Polled once per plane. The remaining planes get no calls of f, so a caller must test the
        // flag before it uses the results.
        if (Cancelled(cancel))
            return;
        for (int i1 = 0; i1 < dims[1]; ++i1) {
            const T* row = data + i1 * s1 + i2 * s2;
            const int64_t r = int64_t(i2) * dims[1] + i1;
            int i0 = 0;
            while (i0 < dims[0]) {
                // Background (0) is never in a mask: along a contiguous row,
                // skip it eight bytes at a time.
                if (s0 == 1)
                    while (i0 + kPerWord <= dims[0] && ZeroWord(row + i0))
                        i0 += kPerWord;
                // Steps over zeros the word skip left and labels outside the set. For the row 0 0
                // 5 5 0 7 and the set {5}, f gets (r, 2, 4); the scan then passes 0 and 7, reaches
                // 6 and stops.
                while (i0 < dims[0] && !in(int64_t(row[i0 * s0])))
                    ++i0;
                if (i0 == dims[0])
                    break;
                const int begin = i0;
                while (i0 < dims[0] && in(int64_t(row[i0 * s0])))
                    ++i0;
                f(r, begin, i0);
            }
        }
    }
}

// Counts each row's runs, then stores them or leaves them to be read again
// from the image when asked for.
template <class T, class In>
bool ReadMask(const LabelView& view, In in, int workers, RunMask& out, const std::atomic<bool>* cancel)
{
    const int planes = out.dims[2];
    const int count = std::max(1, std::min(WorkerCount(workers), planes));
    // The count of row r goes to entry r + 1, so that the running sum below turns counts into
    // start indices. Each row has its own entry, so workers on different planes do not write to
    // the same one.
    out.rowStart.assign(size_t(out.Rows()) + 1, 0);
    ForChunks(count, planes, [&](int64_t begin, int64_t end, int) {
        WalkPlanes<T>(
            view, out.axes, out.dims, int(begin), int(end), in,
            [&](int64_t r, int, int) { ++out.rowStart[size_t(r + 1)]; }, cancel);
    });
    if (Cancelled(cancel))
        return false;
    // For example, entries 0, 2, 0, 3 become 0, 2, 2, 5: row 0 has runs 0 and 1, row 1 has none,
    // and row 2 has runs 2 to 4.
    for (size_t r = 1; r < out.rowStart.size(); ++r)
        out.rowStart[r] += out.rowStart[r - 1];
    // Runs that take at most one byte per voxel are stored, so that they are
    // not read again; more fragmented masks are read again when needed.
    const int64_t voxels = int64_t(out.dims[0]) * out.Rows();
    // A Run takes 8 bytes, so an image of 1000 voxels stores up to 125 runs; with 126 it returns
    // here, with `stored` still false and rowStart complete.
    if (out.RunCount() * int64_t(sizeof(Run)) > voxels)
        return true;
    out.runs.assign(size_t(out.RunCount()), Run());
    ForChunks(count, planes, [&](int64_t begin, int64_t end, int) {
        // The first run of a row takes its place from rowStart and later ones follow on. This
        // works because a row's runs arrive in order from one worker, and it lets the workers fill
        // separate parts of `runs` without locking.
        int64_t row = -1, next = 0;
        WalkPlanes<T>(
            view, out.axes, out.dims, int(begin), int(end), in,
            [&](int64_t r, int b, int e) {
                if (r != row) {
                    row = r;
                    next = out.rowStart[size_t(r)];
                }
                out.runs[size_t(next++)] = Run{b, e};
            },
            cancel);
    });
    out.stored = true;
    // A cancel during the second walk can leave some runs unfilled although `stored` is set, so a
    // false result means the mask must not be used.
    return !Cancelled(cancel);
}

// The runs of rows [r0, r1) of plane i2 read from the image into `out`.
template <class T, class In>
void ReadRows(const RunMask& mask, In in, int i2, int r0, int r1, Run* out)
{
    // The scan must find the same runs as WalkPlanes did: `out` has room for just the number
    // counted in rowStart, and nothing here checks it. The image must therefore not change after
    // the count.
    const T* data = static_cast<const T*>(mask.source.data);
    // These strides are already in frame order, unlike those of the view in WalkPlanes, which are
    // looked up through the axes.
    const int64_t s0 = mask.source.strides[0], s1 = mask.source.strides[1];
    const int n0 = mask.dims[0];
    constexpr int kPerWord = int(8 / sizeof(T));
    for (int i1 = r0; i1 < r1; ++i1) {
        const size_t r = size_t(i2) * mask.dims[1] + size_t(i1);
        if (mask.rowStart[r] == mask.rowStart[r + 1])
            continue;  // no run: nothing to read
        const T* row = data + i1 * s1 + int64_t(i2) * mask.source.strides[2];
        int i0 = 0;
        while (i0 < n0) {
            if (s0 == 1)
                while (i0 + kPerWord <= n0 && ZeroWord(row + i0))
                    i0 += kPerWord;
            while (i0 < n0 && !in(int64_t(row[i0 * s0])))
                ++i0;
            if (i0 == n0)
                break;
            const int begin = i0;
            while (i0 < n0 && in(int64_t(row[i0 * s0])))
                ++i0;
            *out++ = Run{begin, i0};
        }
    }
}

void ReadSourceRows(const RunMask& mask, int i2, int r0, int r1, Run* out)
{
    WithLabelType(mask.source.type, [&](auto zero) {
        using T = decltype(zero);
        if (mask.source.labels.size() == 1)
            ReadRows<T>(mask, OneLabel{mask.source.labels[0]}, i2, r0, r1, out);
        else
            ReadRows<T>(mask, AnyLabel{&mask.source.labels}, i2, r0, r1, out);
        return 0;
    });
}

// Path halving: each visited entry is pointed at its grandparent on the way up. With parents 0, 0,
// 1, 2 and x = 3, entry 3 becomes 1, x moves to 1 and then to 0, the root.
uint32_t Root(std::vector<uint32_t>& parent, uint32_t x)
{
    while (parent[x] != x) {
        parent[x] = parent[parent[x]];
        x = parent[x];
    }
    return x;
}

// The smaller root wins, so a root is the first run of its component and no parent exceeds its own
// index. The numbering pass of LabelRuns depends on this.
void Join(std::vector<uint32_t>& parent, uint32_t a, uint32_t b)
{
    a = Root(parent, a);
    b = Root(parent, b);
    if (a < b)
        parent[b] = a;
    else if (b < a)
        parent[a] = b;
}

}  // namespace

int64_t RunMask::VoxelCount() const
{
    int64_t n = 0;
    std::vector<Run> scratch;
    for (int i2 = 0; i2 < dims[2]; ++i2) {
        const int64_t first = rowStart[size_t(i2) * dims[1]], last = rowStart[size_t(i2 + 1) * dims[1]];
        if (first == last)
            continue;
        const Run* p = Plane(i2, scratch);
        for (int64_t k = 0; k < last - first; ++k)
            n += p[k].end - p[k].begin;
    }
    return n;
}

// The result is indexed from 0 within the row. When it points into `scratch`, the next call with
// the same scratch overwrites it.
const Run* RunMask::Row(int64_t r, std::vector<Run>& scratch) const
{
    if (stored)
        return runs.data() + rowStart[size_t(r)];
    scratch.resize(size_t(rowStart[size_t(r + 1)] - rowStart[size_t(r)]));
    // Inverts r = i2 * dims[1] + i1: with dims[1] = 4, row 9 is i1 = 1 in plane i2 = 2.
    const int i1 = int(r % dims[1]), i2 = int(r / dims[1]);
    ReadSourceRows(*this, i2, i1, i1 + 1, scratch.data());
    return scratch.data();
}

const Run* RunMask::Plane(int i2, std::vector<Run>& scratch) const
{
    const size_t r0 = size_t(i2) * dims[1];
    if (stored)
        return runs.data() + rowStart[r0];
    scratch.resize(size_t(rowStart[r0 + size_t(dims[1])] - rowStart[r0]));
    ReadSourceRows(*this, i2, 0, dims[1], scratch.data());
    return scratch.data();
}

bool ReadRunMask(const LabelView& view, const LabelSet& labels, int workers, RunMask& out,
                 const std::atomic<bool>* cancel)
{
    // Strides are compared by magnitude, since they may be negative, and equal ones keep the axis
    // order. Strides 100, 10, 1 give the order 2, 1, 0, so runs then lie along image axis 2.
    int order[3] = {0, 1, 2};
    std::stable_sort(order, order + 3,
                     [&](int a, int b) { return std::llabs(view.strides[a]) < std::llabs(view.strides[b]); });
    out = RunMask();
    for (int k = 0; k < 3; ++k) {
        out.axes[k] = order[k];
        out.dims[k] = view.dims[order[k]];
        out.source.strides[k] = view.strides[order[k]];
    }
    // Set for every mask, because only the count that follows tells whether the runs will have to
    // be read from the image again.
    out.source.data = view.data;
    out.source.type = view.type;
    out.source.labels = labels;
    out.stored = false;
    return WithLabelType(view.type, [&](auto zero) {
        using T = decltype(zero);
        if (labels.size() == 1)
            return ReadMask<T>(view, OneLabel{labels[0]}, workers, out, cancel);
        return ReadMask<T>(view, AnyLabel{&labels}, workers, out, cancel);
    });
}

// Each step builds every output row from the up to nine rows around it: their runs are widened
// where allowed, sorted by begin and merged. With no steps, an unstored mask still makes one pass
// of reach 0, which copies its runs into storage.
RunMask Dilate18(const RunMask& mask, int steps)
{
    RunMask current;
    std::copy(mask.axes, mask.axes + 3, current.axes);
    std::copy(mask.dims, mask.dims + 3, current.dims);
    if (steps <= 0 && mask.stored)
        return mask;
    const RunMask* from = &mask;
    std::vector<Run> gathered, scratch;
    for (int s = 0; s < std::max(steps, 1); ++s) {
        // Built apart from `current`, because from the second step on `from` points at `current`
        // and its rows are still being read.
        RunMask next;
        std::copy(from->axes, from->axes + 3, next.axes);
        std::copy(from->dims, from->dims + 3, next.dims);
        next.rowStart.assign(1, 0);
        const int n0 = from->dims[0], n1 = from->dims[1], n2 = from->dims[2];
        // No step: the runs as they are (a mask read from an image, stored).
        const int reach = steps <= 0 ? 0 : 1;
        for (int i2 = 0; i2 < n2; ++i2)
            for (int i1 = 0; i1 < n1; ++i1) {
                gathered.clear();
                for (int d2 = -reach; d2 <= reach; ++d2)
                    for (int d1 = -reach; d1 <= reach; ++d1) {
                        const int j1 = i1 + d1, j2 = i2 + d2;
                        if (j1 < 0 || j1 >= n1 || j2 < 0 || j2 >= n2)
                            continue;
                        // Along the run axis a step may be taken with at most
                        // one other non-zero coordinate.
                        const int e = reach == 0 ? 0 : (d1 == 0 || d2 == 0) ? 1 : 0;
                        const int64_t r = int64_t(j2) * n1 + j1;
                        const int64_t count = from->rowStart[size_t(r + 1)] - from->rowStart[size_t(r)];
                        if (count == 0)
                            continue;
                        const Run* runs = from->Row(r, scratch);
                        // A run [5, 7) from a row with d1 or d2 zero becomes [4, 8); from a
                        // diagonal row it stays [5, 7), as widening it would add cube corners.
                        // Clipping keeps [8, 10) in a row of 10 from growing past 10.
                        for (int64_t k = 0; k < count; ++k)
                            gathered.push_back(Run{std::max(0, runs[k].begin - e), std::min(n0, runs[k].end + e)});
                    }
                std::sort(gathered.begin(), gathered.end(),
                          [](const Run& a, const Run& b) { return a.begin < b.begin; });
                for (const Run& g : gathered) {
                    // The size test is true only once this row has a run, so a run is not merged
                    // into the previous row's last one. Touching runs merge too, which keeps the
                    // gap between runs that LabelRuns needs: [2, 5), [4, 6), [6, 9) become [2, 9).
                    if (next.runs.size() > size_t(next.rowStart.back()) && g.begin <= next.runs.back().end)
                        next.runs.back().end = std::max(next.runs.back().end, g.end);
                    else
                        next.runs.push_back(g);
                }
                next.rowStart.push_back(int64_t(next.runs.size()));
            }
        next.runs.shrink_to_fit();
        current = std::move(next);
        from = &current;
    }
    return current;
}

// `parent` is first the union-find forest over run indices and is then overwritten in place with
// the component numbers. An empty mask gives an empty vector and 0.
uint32_t LabelRuns(const RunMask& mask, int connectivity, std::vector<uint32_t>& parent)
{
    const size_t n = size_t(mask.RunCount());
    parent.resize(n);
    for (size_t k = 0; k < n; ++k)
        parent[k] = uint32_t(k);

    // The rows already seen that a row's runs may touch, with the reach
    // along the run axis (1 when a step along it is allowed).
    struct Neighbour {
        int d1, d2, reach;
    };
    // The offsets name only rows before the current one, so each pair of neighbouring rows is
    // compared once. A diagonal row already uses two non-zero coordinates, which is why its reach
    // is 0 for 18 and 1 for 26.
    static constexpr Neighbour k6[] = {{-1, 0, 0}, {0, -1, 0}};
    static constexpr Neighbour k18[] = {{-1, 0, 1}, {0, -1, 1}, {-1, -1, 0}, {1, -1, 0}};
    static constexpr Neighbour k26[] = {{-1, 0, 1}, {0, -1, 1}, {-1, -1, 1}, {1, -1, 1}};
    // Any value other than 6 and 18 is treated as 26, so callers have to check the connectivity
    // beforehand.
    const Neighbour* neighbours = connectivity == 6 ? k6 : connectivity == 18 ? k18 : k26;
    const int neighbourCount = connectivity == 6 ? 2 : 4;

    const int n1 = mask.dims[1], n2 = mask.dims[2];
    // This plane's runs and the previous plane's, read once each.
    std::vector<Run> planeScratch[2];
    const Run* plane[2] = {nullptr, nullptr};
    for (int i2 = 0; i2 < n2; ++i2) {
        const int64_t p0 = mask.rowStart[size_t(i2) * n1];
        // Pointer and buffer move together: an unstored previous plane lives in the buffer that
        // becomes planeScratch[1], and without the swap reading this plane would overwrite it.
        // This comes before the skip of empty planes so that plane[1] is always plane i2 - 1.
        plane[1] = plane[0];
        std::swap(planeScratch[0], planeScratch[1]);
        // The null of an empty plane is not used by the next plane either, since its rows have no
        // runs and are skipped before rowB is formed.
        plane[0] = mask.rowStart[size_t(i2 + 1) * n1] == p0 ? nullptr : mask.Plane(i2, planeScratch[0]);
        if (!plane[0])
            continue;
        const int64_t q0 = i2 > 0 ? mask.rowStart[size_t(i2 - 1) * n1] : 0;
        for (int i1 = 0; i1 < n1; ++i1) {
            const int64_t r = int64_t(i2) * n1 + i1;
            const int64_t a0 = mask.rowStart[size_t(r)], a1 = mask.rowStart[size_t(r + 1)];
            if (a0 == a1)
                continue;
            for (int t = 0; t < neighbourCount; ++t) {
                const Neighbour& nb = neighbours[t];
                const int j1 = i1 + nb.d1, j2 = i2 + nb.d2;
                if (j1 < 0 || j1 >= n1 || j2 < 0)
                    continue;
                const int64_t q = int64_t(j2) * n1 + j1;
                int64_t a = a0, b = mask.rowStart[size_t(q)];
                const int64_t b1 = mask.rowStart[size_t(q + 1)];
                if (b == b1)
                    continue;
                const Run* rowB = nb.d2 == 0 ? plane[0] - p0 : plane[1] - q0;
                // Both rows are walked once, which relies on the gap between runs. If a run ending
                // at 5 is dropped, the other row's next run begins at 6 or later, out of range
                // even with reach 1.
                while (a < a1 && b < b1) {
                    const Run& ra = plane[0][a - p0];
                    const Run& rb = rowB[b];
                    // With reach 0 the runs must share a position; with reach 1 they may also meet
                    // end to end. [2, 5) and [5, 8) are joined only with reach 1, [2, 5) and [6,
                    // 8) with neither.
                    if (ra.begin < rb.end + nb.reach && rb.begin < ra.end + nb.reach)
                        Join(parent, uint32_t(a), uint32_t(b));
                    // The run that ends first touches nothing further on.
                    if (ra.end < rb.end)
                        ++a;
                    else
                        ++b;
                }
            }
        }
    }

    // Every parent index is at most its own, so in ascending order a run's
    // parent already holds its component number.
    uint32_t count = 0;
    // Parents 0, 1, 0, 2 become 1, 2, 1, 1: runs 0 and 1 are roots and get new numbers, run 2
    // takes the number of run 0, and run 3 that of run 2.
    for (size_t k = 0; k < n; ++k)
        parent[k] = parent[k] == k ? ++count : parent[parent[k]];
    return count;
}

// Labels the runs first, then sweeps the planes again to add each run to its component's record.
// An unstored mask is thus read from the image once more.
Components FindComponents(const RunMask& mask, int connectivity)
{
    Components out;
    const uint32_t count = LabelRuns(mask, connectivity, out.runComponent);
    out.components.resize(count);
    std::vector<Run> scratch;
    const int n1 = mask.dims[1], n2 = mask.dims[2];
    for (int i2 = 0; i2 < n2; ++i2) {
        const int64_t p0 = mask.rowStart[size_t(i2) * n1];
        if (mask.rowStart[size_t(i2 + 1) * n1] == p0)
            continue;
        const Run* plane = mask.Plane(i2, scratch);
        for (int i1 = 0; i1 < n1; ++i1) {
            const int64_t r = int64_t(i2) * n1 + i1;
            for (int64_t k = mask.rowStart[size_t(r)]; k < mask.rowStart[size_t(r + 1)]; ++k)
                AddRun(mask, plane[k - p0], i1, i2, out.components[out.runComponent[size_t(k)] - 1]);
        }
    }
    return out;
}

std::vector<ComponentOverlap> OverlapComponents(const RunMask& maskA, const Components& a, const RunMask& maskB,
                                                const Components& b)
{
    return OverlapRuns(maskA, a.runComponent, maskB, b.runComponent);
}

// Walks both masks row by row and notes the outer component at each inner run. Runs of one inner
// component write the same entry; they agree as long as the connectivity used for inner is no
// wider than that used for outer.
std::vector<uint32_t> HoldingComponents(const RunMask& inner, const std::vector<uint32_t>& innerRuns,
                                        size_t innerCount, const RunMask& outer,
                                        const std::vector<uint32_t>& outerRuns)
{
    std::vector<uint32_t> outerOf(innerCount + 1, 0);
    std::vector<Run> scratchA, scratchB;
    const int n1 = inner.dims[1], n2 = inner.dims[2];
    for (int i2 = 0; i2 < n2; ++i2) {
        const size_t r0 = size_t(i2) * n1, r1 = r0 + size_t(n1);
        const int64_t pa = inner.rowStart[r0], pb = outer.rowStart[r0];
        if (inner.rowStart[r1] == pa)
            continue;
        const Run* planeA = inner.Plane(i2, scratchA) - pa;
        const Run* planeB = outer.Plane(i2, scratchB) - pb;
        for (size_t r = r0; r < r1; ++r) {
            // Kept across the inner runs of a row, as both lists ascend. With outer [0, 4), [6,
            // 12) and inner [1, 2), [7, 8), [9, 11), j is 0, 1, 1. Only the outer run's end is
            // tested, so the answer holds only if inner lies within outer.
            int64_t j = outer.rowStart[r];
            const int64_t j1 = outer.rowStart[r + 1];
            for (int64_t i = inner.rowStart[r]; i < inner.rowStart[r + 1]; ++i) {
                // The outer run holding this one.
                while (j < j1 && planeB[j].end <= planeA[i].begin)
                    ++j;
                if (j < j1)
                    outerOf[innerRuns[size_t(i)]] = outerRuns[size_t(j)];
            }
        }
    }
    return outerOf;
}

size_t RecordsPerSweep(const RunMask& mask)
{
    const int64_t voxels = int64_t(mask.dims[0]) * mask.dims[1] * mask.dims[2];
    // The floor of 65536 records applies up to 4194304 voxels. An image of 512 x 512 x 512 gives
    // 2097152 records per sweep.
    return std::max(size_t(1) << 16, size_t(voxels / 64));
}

std::vector<ComponentOverlap> OverlapRuns(const RunMask& maskA, const std::vector<uint32_t>& runComponentA,
                                          const RunMask& maskB, const std::vector<uint32_t>& runComponentB,
                                          const std::function<bool(uint32_t)>& takeB)
{
    auto byPair = [](const ComponentOverlap& x, const ComponentOverlap& y) {
        return x.a != y.a ? x.a < y.a : x.b < y.b;
    };
    // The overlaps of runs, merged into pairs whenever they have doubled.
    std::vector<ComponentOverlap> out;
    // The length of the front part of `out` that is already sorted and free of duplicate pairs.
    size_t merged = 0;
    // Sorting brings equal pairs together, and they are then summed in place; w never passes i, so
    // no unread entry is overwritten.
    auto merge = [&] {
        std::sort(out.begin(), out.end(), byPair);
        size_t w = 0;
        for (size_t i = 0; i < out.size(); ++i) {
            if (w > 0 && out[w - 1].a == out[i].a && out[w - 1].b == out[i].b)
                out[w - 1].voxels += out[i].voxels;
            else
                out[w++] = out[i];
        }
        out.resize(w);
        merged = w;
    };
    std::vector<Run> scratchA, scratchB;
    const int n1 = maskA.dims[1], n2 = maskA.dims[2];
    for (int i2 = 0; i2 < n2; ++i2) {
        const size_t r0 = size_t(i2) * n1, r1 = r0 + size_t(n1);
        const int64_t pa = maskA.rowStart[r0], pb = maskB.rowStart[r0];
        if (maskA.rowStart[r1] == pa || maskB.rowStart[r1] == pb)
            continue;
        const Run* planeA = maskA.Plane(i2, scratchA) - pa;
        const Run* planeB = maskB.Plane(i2, scratchB) - pb;
        for (size_t r = r0; r < r1; ++r) {
            int64_t i = maskA.rowStart[r], j = maskB.rowStart[r];
            const int64_t i1 = maskA.rowStart[r + 1], j1 = maskB.rowStart[r + 1];
            while (i < i1 && j < j1) {
                const Run& ra = planeA[i];
                const Run& rb = planeB[j];
                // Length of the common part, zero or negative when there is none: [2, 8) and [5,
                // 12) share 8 - 5 = 3 voxels.
                const int n = std::min(ra.end, rb.end) - std::max(ra.begin, rb.begin);
                if (n > 0) {
                    const uint32_t a = runComponentA[size_t(i)], b = runComponentB[size_t(j)];
                    // Successive overlaps of one pair grow the last entry instead of adding more,
                    // without asking takeB again. The size test limits this to entries added since
                    // the last merge.
                    if (!out.empty() && out.back().a == a && out.back().b == b && out.size() > merged)
                        out.back().voxels += n;
                    else if (!takeB || takeB(b))
                        out.push_back(ComponentOverlap{a, b, n});
                    // Merges only when the next entry would force the vector to grow and enough
                    // new entries have gathered: at least 4096 at first, and 24096 in total after
                    // a merge that left 10000. This keeps sorting rare relative to the entries
                    // added.
                    if (out.size() >= 2 * merged + 4096 && out.size() == out.capacity())
                        merge();
                }
                if (ra.end < rb.end)
                    ++i;
                else
                    ++j;
            }
        }
    }
    // Needed in every case: it sums the entries added since the last merge and gives the ascending
    // order of the result.
    merge();
    out.shrink_to_fit();
    return out;
}

}  // namespace zepris::evaluation
