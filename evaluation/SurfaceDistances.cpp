#include "SurfaceDistances.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "DistanceTransform.h"
#include "Workers.h"
#include "kernels/BigBlock.h"

namespace zepris::evaluation {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// A step from a voxel to a neighbour within the search radius, in frame
// axes, with its index step in the box and its length (mm), the squares
// summed in the order the transform sums them (axis 2, then 1, then 0) so
// that both give the same value for the same pair of voxels.
struct Step {
    int d[3];
    int64_t delta;
    double length;
};

// The steps of length at most radius * (smallest spacing): every voxel that
// near lies within `radius` voxels along each axis.  Ascending by length;
// steps of equal length keep the order in which they were made.
std::vector<Step> NearSteps(const BoundaryMask& m, int radius)
{
    std::vector<Step> steps;
    if (radius <= 0)
        return steps;
    const double limit = radius * std::min({m.spacing[0], m.spacing[1], m.spacing[2]});
    for (int d0 = -radius; d0 <= radius; ++d0)
        for (int d1 = -radius; d1 <= radius; ++d1)
            for (int d2 = -radius; d2 <= radius; ++d2) {
                const double t0 = d0 * m.spacing[0], t1 = d1 * m.spacing[1], t2 = d2 * m.spacing[2];
                const double length = std::sqrt((t2 * t2 + t1 * t1) + t0 * t0);
                if (length <= limit)
                    steps.push_back({{d0, d1, d2}, (int64_t(d0) * m.dims[1] + d1) * m.dims[2] + d2, length});
            }
    std::stable_sort(steps.begin(), steps.end(), [](const Step& a, const Step& b) { return a.length < b.length; });
    return steps;
}

// Below this many (pending voxel, boundary voxel) pairs per voxel of the
// box, comparing every pair costs less than a transform of the box.
constexpr double kDirectPerBoxVoxel = 16.0;

// Planes of the box a worker of the near search takes at a time.
constexpr int64_t kPlanesPerBlock = 8;

// The distances of a few voxels (box indices) to the nearest voxel carrying
// `to`, by comparing every pair, written to out[where[k]].
void Nearest(const BoundaryMask& m, uint8_t to, const std::vector<int64_t>& voxels, int workers,
             std::vector<double>& out, const std::vector<size_t>& where, const std::atomic<bool>* cancel)
{
    const int64_t plane = int64_t(m.dims[1]) * m.dims[2];
    std::vector<int> targets;  // i0, i1, i2 of every target voxel
    for (int64_t i = 0; i < m.box.VoxelCount(); ++i) {
        if (i % plane == 0 && Cancelled(cancel))
            return;
        if (m.bits[size_t(i)] & to) {
            targets.push_back(int(i / plane));
            targets.push_back(int(i % plane / m.dims[2]));
            targets.push_back(int(i % m.dims[2]));
        }
    }
    ForChunks(workers, int64_t(voxels.size()), [&](int64_t begin, int64_t end, int) {
        for (int64_t k = begin; k < end && !Cancelled(cancel); ++k) {
            const int64_t v = voxels[size_t(k)];
            const int c0 = int(v / plane), c1 = int(v % plane / m.dims[2]), c2 = int(v % m.dims[2]);
            double best = kInf;
            for (size_t t = 0; t < targets.size(); t += 3) {
                // Summed in the transform's order: axis 2, then 1, then 0.
                const double t0 = (targets[t] - c0) * m.spacing[0];
                const double t1 = (targets[t + 1] - c1) * m.spacing[1];
                const double t2 = (targets[t + 2] - c2) * m.spacing[2];
                best = std::min(best, (t2 * t2 + t1 * t1) + t0 * t0);
            }
            out[where[size_t(k)]] = std::sqrt(best);
        }
    });
}

// The distances of the voxels that the near steps left without a hit
// (box indices `pending`) to the nearest voxel carrying `to`, written to
// out[where[k]]: by comparing every pair when they are few, else from the
// distance transform at those voxels.  False when the memory cannot be had
// or `cancel` was set.
bool Far(const BoundaryMask& m, uint8_t to, const std::vector<Step>& steps, int64_t pairVoxels, int workers,
         const std::atomic<bool>* cancel, const std::vector<int64_t>& pending, const std::vector<size_t>& where,
         std::vector<double>& out)
{
    if (pending.empty())
        return true;
    const int64_t targets = to == kTestBoundary ? m.testBoundary : m.referenceBoundary;
    // Without near steps (radius 0) the transform gives every distance.
    const bool few = double(pending.size()) * double(targets) <= kDirectPerBoxVoxel * double(pairVoxels);
    if (!steps.empty() && few) {
        Nearest(m, to, pending, workers, out, where, cancel);
        return !Cancelled(cancel);
    }
    std::vector<double> squared(pending.size());
    // No feature lies within the steps' reach of a pending voxel.
    const double nearest = steps.empty() ? 0.0 : steps.back().length;
    if (!SquaredDistancesAt(m.bits.get(), m.dims, m.spacing, to, pending.data(), pending.size(), squared.data(),
                            workers, cancel, nearest))
        return false;
    for (size_t k = 0; k < pending.size(); ++k)
        out[where[k]] = std::sqrt(squared[k]);
    return true;
}

// Below this many values a list is sorted on one thread.
constexpr size_t kParallelSortValues = size_t(1) << 14;

// Sorts `values` ascending: one part per worker sorted at the same time,
// then neighbouring parts merged, pairs of them at the same time, until one
// is left.  The values, and so the list, are the same as one std::sort's.
void SortAscending(std::vector<double>& values, int workers)
{
    const size_t n = values.size();
    const int64_t parts = std::min<int64_t>(workers, int64_t(n / kParallelSortValues));
    if (parts < 2) {
        std::sort(values.begin(), values.end());
        return;
    }
    std::vector<size_t> bounds(size_t(parts) + 1);
    for (int64_t p = 0; p <= parts; ++p)
        bounds[size_t(p)] = size_t(int64_t(n) * p / parts);
    ForChunks(workers, parts, [&](int64_t begin, int64_t end, int) {
        for (int64_t p = begin; p < end; ++p)
            std::sort(values.begin() + std::ptrdiff_t(bounds[size_t(p)]),
                      values.begin() + std::ptrdiff_t(bounds[size_t(p) + 1]));
    });
    std::vector<double> other(n);
    while (bounds.size() > 2) {
        // Parts 2k and 2k + 1 merge into `other`; an odd last part is copied.
        const int64_t pairs = int64_t(bounds.size()) / 2;
        ForChunks(workers, pairs, [&](int64_t begin, int64_t end, int) {
            for (int64_t k = begin; k < end; ++k) {
                const size_t lo = bounds[size_t(2 * k)], mid = bounds[size_t(2 * k + 1)];
                const size_t hi = bounds[std::min(size_t(2 * k + 2), bounds.size() - 1)];
                std::merge(values.begin() + std::ptrdiff_t(lo), values.begin() + std::ptrdiff_t(mid),
                           values.begin() + std::ptrdiff_t(mid), values.begin() + std::ptrdiff_t(hi),
                           other.begin() + std::ptrdiff_t(lo));
            }
        });
        std::vector<size_t> merged;
        for (size_t k = 0; k < bounds.size(); k += 2)
            merged.push_back(bounds[k]);
        if (merged.back() != n)
            merged.push_back(n);
        bounds = std::move(merged);
        values.swap(other);
    }
}

// Lists at least this large (bytes) have their fresh pages backed by the
// workers before one thread fills them.
constexpr size_t kPrefaultBytes = size_t(4) << 20;

// Room for `count` items in the emptied `list`.  Fresh room of a large
// list is backed with memory by the workers, a part each: the thread that
// then fills it writes to pages already there instead of taking every
// page fault (and the zeroing of every new page) alone.
template <class T>
void ReserveFresh(std::vector<T>& list, size_t count, int workers)
{
    if (list.capacity() >= count)
        return;
    list = std::vector<T>();
    list.reserve(count);
    const size_t bytes = count * sizeof(T);
    if (bytes < kPrefaultBytes || workers < 2)
        return;
    // Parts of kPrefaultBytes, the last one taking the rest.
    char* const start = reinterpret_cast<char*>(list.data());
    const int64_t parts = int64_t(bytes / kPrefaultBytes);
    ForChunks(workers, parts, [&](int64_t begin, int64_t end, int) {
        const size_t from = size_t(begin) * kPrefaultBytes;
        const size_t to = end == parts ? bytes : size_t(end) * kPrefaultBytes;
        PrefaultPages(start + from, to - from);
    });
}

// Distances from the voxels carrying `from` to the nearest voxel carrying
// `to`, in box-index order of the `from` voxels (their indices into
// `voxels` when not null).  Each voxel first looks through the near steps, nearest
// first: the first hit is its distance.  Voxels with no hit that near get
// theirs from the distance transform, run once for the rows holding them,
// or, when they are few, by comparing them with every voxel carrying `to`.
// Which way a voxel goes depends on the masks only, never on the workers.
// With `sorted` the distances come in ascending order instead (and
// `voxels` must be null): the near steps' hits are counted per step, the
// steps being in ascending order of length, and the few others merged in.
// False when the memory cannot be had or `cancel` was set.
bool Directed(const BoundaryMask& m, uint8_t from, uint8_t to, const std::vector<Step>& steps, int64_t pairVoxels,
              int workers, const std::atomic<bool>* cancel, bool sorted, std::vector<double>& out,
              std::vector<int64_t>* voxels)
{
    const int d1 = m.dims[1], d2 = m.dims[2];
    const int64_t plane = int64_t(d1) * d2;
    const uint8_t* bits = m.bits.get();
    struct Part {
        std::vector<double> distances;
        std::vector<std::pair<size_t, int64_t>> pending;  // (position in distances, voxel index)
        std::vector<int64_t> voxels;                      // the voxel index of each distance, when asked
        std::vector<int64_t> hits;                        // per step, its hits when sorted
    };
    // The planes go a few at a time to whichever worker is free (the
    // boundary gathers in some planes, and a worker may be held up), each
    // block's results kept apart and joined in plane order.
    const int64_t blocks = (m.dims[0] + kPlanesPerBlock - 1) / kPlanesPerBlock;
    std::vector<Part> parts(static_cast<size_t>(blocks));
    std::vector<std::array<std::vector<float>, 2>> nearPlanes(static_cast<size_t>(workers));
    // The steps as index offsets, for voxels far enough from the box's
    // faces that no step leaves it.
    std::vector<int64_t> deltas;
    int reach = 0;
    for (const Step& s : steps) {
        deltas.push_back(s.delta);
        reach = std::max({reach, std::abs(s.d[0]), std::abs(s.d[1]), std::abs(s.d[2])});
    }
    const int64_t stepCount = int64_t(steps.size());
    // A voxel's distance differs from its face neighbours' by at most the
    // spacing along their axis, so the steps shorter than the largest
    // neighbour's distance less that spacing cannot hit: the search starts
    // after them.  startAt[j] is the first step at least j * unit long.
    const double limit = steps.empty() ? 0.0 : steps.back().length;
    const int kStarts = 256;
    const double unit = limit / kStarts;
    std::vector<int64_t> startAt(kStarts + 1);
    for (int j = 0, k = 0; j <= kStarts; ++j) {
        while (k < stepCount && steps[size_t(k)].length < j * unit)
            ++k;
        startAt[size_t(j)] = k;
    }
    ForBlocks(workers, m.dims[0], kPlanesPerBlock, [&](int64_t begin, int64_t end, int w) {
        Part& part = parts[size_t(begin / kPlanesPerBlock)];
        if (sorted)
            part.hits.assign(steps.size(), 0);
        // Copies the loops can keep in registers.
        const uint8_t* const mask = bits;
        const uint8_t fromBit = from, toBit = to;
        const uint64_t fromWord = 0x0101010101010101ull * from;
        const int64_t* const offsets = deltas.data();
        // The distances (rounded down to float) of this and the last plane's
        // `from` voxels as far as this block made them; a voxel without a
        // hit keeps the search's limit, below which its distance cannot lie.
        // The worker's two planes serve each of its blocks in turn.
        std::array<std::vector<float>, 2>& near = nearPlanes[size_t(w)];
        if (near[0].empty())
            near[0].resize(size_t(plane)), near[1].resize(size_t(plane));
        for (int64_t i0 = begin; i0 < end && !Cancelled(cancel); ++i0) {
            float* here = near[i0 & 1].data();
            const float* before = i0 > begin ? near[(i0 - 1) & 1].data() : nullptr;
            for (int i1 = 0; i1 < d1; ++i1) {
                const bool innerRow = i0 >= reach && i0 + reach < m.dims[0] && i1 >= reach && i1 + reach < d1;
                const int64_t row = i0 * plane + int64_t(i1) * d2;
                for (int i2 = 0; i2 < d2; ++i2) {
                    // Eight voxels at a time up to the next one carrying `from`.
                    while (i2 + 8 <= d2) {
                        uint64_t word;
                        std::memcpy(&word, mask + row + i2, 8);
                        word &= fromWord;
                        if (word) {
                            i2 += __builtin_ctzll(word) / 8;
                            break;
                        }
                        i2 += 8;
                    }
                    if (i2 >= d2)
                        break;
                    const int64_t i = row + i2;
                    if (!(mask[i] & fromBit))
                        continue;
                    const int64_t r = int64_t(i1) * d2 + i2;
                    double low = 0.0;
                    if (before && (mask[i - plane] & fromBit))
                        low = std::max(low, double(before[r]) - m.spacing[0]);
                    if (i1 > 0 && (mask[i - d2] & fromBit))
                        low = std::max(low, double(here[r - d2]) - m.spacing[1]);
                    if (i2 > 0 && (mask[i - 1] & fromBit))
                        low = std::max(low, double(here[r - 1]) - m.spacing[2]);
                    // A margin far above the float rounding of the bounds.
                    low -= 1e-6 * limit + 1e-9;
                    const int64_t first =
                        low <= 0.0 ? 0 : startAt[size_t(std::min<double>(kStarts, std::floor(low / unit)))];
                    int64_t hit = -1;
                    if (innerRow && i2 >= reach && i2 + reach < d2) {
                        const uint8_t* at = mask + i;
                        for (int64_t k = first; k < stepCount; ++k)
                            if (at[offsets[k]] & toBit) {
                                hit = k;
                                break;
                            }
                    } else {
                        for (int64_t k = first; k < stepCount; ++k) {
                            const Step& s = steps[size_t(k)];
                            const int64_t j0 = i0 + s.d[0];
                            const int j1 = i1 + s.d[1], j2 = i2 + s.d[2];
                            if (j0 < 0 || j0 >= m.dims[0] || j1 < 0 || j1 >= d1 || j2 < 0 || j2 >= d2)
                                continue;
                            if (bits[i + s.delta] & to) {
                                hit = k;
                                break;
                            }
                        }
                    }
                    const double found = hit < 0 ? -1.0 : steps[size_t(hit)].length;
                    float bound = float(hit < 0 ? limit : found);
                    if (double(bound) > (hit < 0 ? limit : found))
                        bound = std::nextafter(bound, 0.0f);
                    here[r] = bound;
                    if (sorted) {
                        if (hit < 0)
                            part.pending.push_back({0, i});
                        else
                            ++part.hits[size_t(hit)];
                        continue;
                    }
                    if (found < 0.0)
                        part.pending.push_back({part.distances.size(), i});
                    part.distances.push_back(found);
                    if (voxels)
                        part.voxels.push_back(i);
                }
            }
        }
    }, cancel);
    if (Cancelled(cancel))
        return false;
    out.clear();
    if (voxels)
        voxels->clear();
    std::vector<int64_t> pending;
    std::vector<size_t> where;
    if (sorted) {
        std::vector<int64_t> hits(steps.size(), 0);
        for (Part& p : parts) {
            for (size_t k = 0; k < p.hits.size(); ++k)
                hits[k] += p.hits[k];
            for (const auto& entry : p.pending)
                pending.push_back(entry.second);
            p = Part();
        }
        std::vector<double> far(pending.size());
        where.resize(pending.size());
        for (size_t k = 0; k < where.size(); ++k)
            where[k] = k;
        if (!Far(m, to, steps, pairVoxels, workers, cancel, pending, where, far))
            return false;
        SortAscending(far, workers);
        size_t total = far.size();
        for (int64_t h : hits)
            total += size_t(h);
        ReserveFresh(out, total, workers);
        for (size_t k = 0; k < hits.size(); ++k)
            out.insert(out.end(), size_t(hits[k]), steps[k].length);
        const size_t near = out.size();
        out.insert(out.end(), far.begin(), far.end());
        if (near > 0 && near < out.size() && out[near] < out[near - 1])
            std::inplace_merge(out.begin(), out.begin() + std::ptrdiff_t(near), out.end());
        return !Cancelled(cancel);
    }
    for (Part& p : parts) {
        for (const auto& [pos, voxel] : p.pending) {
            where.push_back(out.size() + pos);
            pending.push_back(voxel);
        }
        out.insert(out.end(), p.distances.begin(), p.distances.end());
        if (voxels)
            voxels->insert(voxels->end(), p.voxels.begin(), p.voxels.end());
        p = Part();
    }
    if (!Far(m, to, steps, pairVoxels, workers, cancel, pending, where, out))
        return false;
    return !Cancelled(cancel);
}

// The box indices of the voxels carrying `bit`, ascending.
void BoundaryVoxels(const BoundaryMask& m, uint8_t bit, int workers, const std::atomic<bool>* cancel,
                    std::vector<int64_t>& out)
{
    out.clear();
    const int64_t plane = int64_t(m.dims[1]) * m.dims[2];
    std::vector<std::vector<int64_t>> parts(static_cast<size_t>(workers));
    ForChunks(workers, m.dims[0], [&](int64_t begin, int64_t end, int w) {
        for (int64_t i = begin * plane; i < end * plane; ++i) {
            if (i % plane == 0 && Cancelled(cancel))
                return;
            if (m.bits[size_t(i)] & bit)
                parts[size_t(w)].push_back(i);
        }
    });
    for (const std::vector<int64_t>& p : parts)
        out.insert(out.end(), p.begin(), p.end());
}

}  // namespace

namespace {

// ComputeBoundaryDistances, with the lists in ascending order when `sorted`
// (and `withVoxels` false).
bool BoundaryDistancesOf(const LabelView& ref, const LabelView& test, const LabelSet& labels, const VoxelBox& box,
                         int workers, int searchRadius, const std::atomic<bool>* cancel, bool withVoxels, bool sorted,
                         BoundaryDistances& out)
{
    // The boundary and distance work of a label is the bulk of a case:
    // idle threads of a dataset run join here.
    const BorrowedWorkers share(workers);
    workers = share.Count();
    out.referenceToTest.clear();
    out.testToReference.clear();
    out.referenceVoxels.clear();
    out.testVoxels.clear();
    BoundaryMask& m = out.mask;
    if (!BuildBoundaryMask(ref, test, labels, box.Grown(1, ref.dims), workers, m, cancel))
        return false;
    std::vector<int64_t>* referenceVoxels = withVoxels ? &out.referenceVoxels : nullptr;
    std::vector<int64_t>* testVoxels = withVoxels ? &out.testVoxels : nullptr;
    try {
        if (m.referenceBoundary == 0 || m.testBoundary == 0) {
            // Every distance is to an empty boundary.
            out.referenceToTest.assign(size_t(m.referenceBoundary), kInf);
            out.testToReference.assign(size_t(m.testBoundary), kInf);
            if (withVoxels) {
                BoundaryVoxels(m, kReferenceBoundary, workers, cancel, out.referenceVoxels);
                BoundaryVoxels(m, kTestBoundary, workers, cancel, out.testVoxels);
            }
            return !Cancelled(cancel);
        }
        const std::vector<Step> steps = NearSteps(m, searchRadius);
        // The choice between comparing pairs and the transform is made on
        // the pair's own box, which no crop changes.
        const int64_t pairVoxels = box.VoxelCount();
        return Directed(m, kReferenceBoundary, kTestBoundary, steps, pairVoxels, workers, cancel, sorted,
                        out.referenceToTest, referenceVoxels) &&
               Directed(m, kTestBoundary, kReferenceBoundary, steps, pairVoxels, workers, cancel, sorted,
                        out.testToReference, testVoxels);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace

bool ComputeBoundaryDistances(const LabelView& ref, const LabelView& test, const LabelSet& labels, const VoxelBox& box,
                              int workers, int searchRadius, const std::atomic<bool>* cancel, bool withVoxels,
                              BoundaryDistances& out)
{
    return BoundaryDistancesOf(ref, test, labels, box, workers, searchRadius, cancel, withVoxels, false, out);
}

bool ComputeSurfaceDistances(const LabelView& ref, const LabelView& test, const LabelSet& labels, const VoxelBox& box,
                             int workers, int searchRadius, SurfaceDistances& out, const std::atomic<bool>* cancel)
{
    out.referenceToTest.clear();
    out.testToReference.clear();
    BoundaryDistances d;
    if (!BoundaryDistancesOf(ref, test, labels, box, workers, searchRadius, cancel, false, true, d))
        return false;
    out.boxVoxels = d.mask.box.VoxelCount();
    d.mask.bits.reset();
    out.referenceToTest = std::move(d.referenceToTest);
    out.testToReference = std::move(d.testToReference);
    return true;
}

}  // namespace zepris::evaluation
