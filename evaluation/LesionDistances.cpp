#include "LesionDistances.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "DistanceTransform.h"
#include "Envelope.h"
#include "Measures.h"
#include "Workers.h"

namespace zepris::evaluation {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr int kCellShift = 3;  // cells of 8 voxels along each axis
constexpr int kCell = 1 << kCellShift;
// As the surface distances decide between comparing every pair and the
// transform (SurfaceDistances.cpp).
constexpr double kDirectPerBoxVoxel = 16.0;

// The squared distance of an offset in voxels, summed as the surface
// distances sum it: the fastest image axis (x), then y, then z.
struct Metric {
    double sx, sy, sz;
    double Squared(int dx, int dy, int dz) const
    {
        const double t0 = dz * sz, t1 = dy * sy, t2 = dx * sx;
        return (t2 * t2 + t1 * t1) + t0 * t0;
    }
};

// The offset from `v` to the nearest and to the farthest voxel of [lo, hi]
// (inclusive) along one axis, as non-negative voxel counts.
int Gap(int v, int lo, int hi)
{
    return v < lo ? lo - v : v > hi ? v - hi : 0;
}
int Reach(int v, int lo, int hi)
{
    return std::max(std::abs(v - lo), std::abs(v - hi));
}

// The exact smallest squared distance from (qx, qy, qz) to the points of
// `set`, or `best` when none is nearer: cells in rings of growing Chebyshev
// distance from the query's cell, until a ring's least possible distance
// exceeds the best found.
double Nearest(const BoundaryPoints& set, const Metric& m, double smallest, int qx, int qy, int qz, double best)
{
    if (set.points.empty())
        return best;
    const int q[3] = {qx, qy, qz};
    int qc[3], r0 = 0, rMax = 0;
    for (int a = 0; a < 3; ++a) {
        qc[a] = (q[a] >> kCellShift) - set.cellLo[a];
        const int last = set.cellDims[a] - 1;
        r0 = std::max({r0, -qc[a], qc[a] - last});
        rMax = std::max({rMax, std::abs(qc[a]), std::abs(qc[a] - last)});
    }
    const int dx = set.cellDims[0], dy = set.cellDims[1];
    auto visit = [&](int cx, int cy, int cz) {
        const size_t c = (size_t(cz) * size_t(dy) + size_t(cy)) * size_t(dx) + size_t(cx);
        const uint32_t begin = set.cellStart[c], end = set.cellStart[c + 1];
        if (begin == end)
            return;
        const int lo[3] = {(set.cellLo[0] + cx) << kCellShift, (set.cellLo[1] + cy) << kCellShift,
                           (set.cellLo[2] + cz) << kCellShift};
        if (m.Squared(Gap(qx, lo[0], lo[0] + kCell - 1), Gap(qy, lo[1], lo[1] + kCell - 1),
                      Gap(qz, lo[2], lo[2] + kCell - 1)) > best)
            return;
        for (uint32_t i = begin; i < end; ++i) {
            const BoundaryPoints::Point& p = set.points[i];
            best = std::min(best, m.Squared(p.x - qx, p.y - qy, p.z - qz));
        }
    };
    for (int r = r0; r <= rMax; ++r) {
        if (r >= 1) {
            // Every voxel of ring r lies this far along some axis.
            const double g = double((r - 1) * kCell + 1) * smallest;
            if (g * g > best)
                break;
        }
        const int z0 = std::max(0, qc[2] - r), z1 = std::min(set.cellDims[2] - 1, qc[2] + r);
        const int y0 = std::max(0, qc[1] - r), y1 = std::min(set.cellDims[1] - 1, qc[1] + r);
        const int x0 = std::max(0, qc[0] - r), x1 = std::min(set.cellDims[0] - 1, qc[0] + r);
        for (int cz = z0; cz <= z1; ++cz)
            for (int cy = y0; cy <= y1; ++cy) {
                if (std::abs(cz - qc[2]) == r || std::abs(cy - qc[1]) == r) {
                    for (int cx = x0; cx <= x1; ++cx)
                        visit(cx, cy, cz);
                } else {
                    if (qc[0] - r >= 0 && qc[0] - r < set.cellDims[0])
                        visit(qc[0] - r, cy, cz);
                    if (r > 0 && qc[0] + r >= 0 && qc[0] + r < set.cellDims[0])
                        visit(qc[0] + r, cy, cz);
                }
            }
    }
    return best;
}

// The squared distances the transform gives at the voxels `at` to the
// nearest of the points of `sets`, over `box` (laid out as the surface
// distances lay out a file-order image: z slowest, x fastest).
bool TransformAt(const std::vector<const BoundaryPoints*>& sets, const VoxelBox& box, const Metric& m,
                 const std::vector<BoundaryPoints::Point>& at, std::vector<double>& out,
                 const std::atomic<bool>* cancel)
{
    const int nx = box.hi[0] - box.lo[0], ny = box.hi[1] - box.lo[1], nz = box.hi[2] - box.lo[2];
    auto index = [&](const BoundaryPoints::Point& p) {
        return (int64_t(p.z - box.lo[2]) * ny + (p.y - box.lo[1])) * nx + (p.x - box.lo[0]);
    };
    std::vector<uint8_t> mask(size_t(box.VoxelCount()), 0);
    for (const BoundaryPoints* s : sets)
        for (const BoundaryPoints::Point& p : s->points)
            mask[size_t(index(p))] = 1;
    std::vector<int64_t> voxels(at.size());
    for (size_t k = 0; k < at.size(); ++k)
        voxels[k] = index(at[k]);
    out.assign(at.size(), 0.0);
    const int dims[3] = {nz, ny, nx};
    const double spacing[3] = {m.sz, m.sy, m.sx};
    return SquaredDistancesAt(mask.data(), dims, spacing, 1, voxels.data(), voxels.size(), out.data(), 1, cancel);
}

// The lower envelope of the parabolas f[p] + ((q - p) s)^2 over the finite
// f[p], p = 0..n-1, as the distance transform builds it (Envelope.h), so
// that it picks the same parabola and gives the same value at any q, inside
// the line or beyond it.  The values are read in place: they must stay as
// they are while the envelope is in use.
struct Envelope1D {
    std::vector<int> apex;
    std::vector<double> num, den;
    const double* f = nullptr;
    int last = -1;
    double s = 1.0;

    void Build(const double* values, int n, double spacing)
    {
        s = spacing;
        if (apex.size() < size_t(n)) {
            apex.resize(size_t(n));
            num.resize(size_t(n));
            den.resize(size_t(n));
        }
        f = values;
        last = BuildEnvelope(DenseRow{f}, n, s, apex.data(), num.data(), den.data());
    }
    // The value at q, walking on from parabola `k` (0 at first): the step to
    // the next parabola, once taken at some q, is taken at every later one,
    // so ascending queries may carry k along.
    double At(int q, int& k) const
    {
        if (last < 0)
            return kInf;
        const DenseRow row{f};
        while (k < last && TakesOver(row, apex.data(), num.data(), den.data(), k, q))
            ++k;
        const double t = double(q - apex[size_t(k)]) * s;
        return f[apex[size_t(k)]] + t * t;
    }
};

// The squared distances the transform on any box holding `features` and
// the voxels `at` gives at those voxels, computed over the features' box
// only: along x the nearest feature of each row, along y the envelope of
// each column of the features' planes, along z the envelope of those
// planes, as the transform's three passes make them.
//
// With `exact`, the same walk gives the exact smallest squared distance
// instead: a sum of squares grows with each term (rounding keeps the order),
// so the minimum over the features is the minimum along z of (the minimum
// along y of (the nearest along x + y term)) + z term.
void SmallSetDistancesAt(const BoundaryPoints& features, const Metric& m, const std::vector<BoundaryPoints::Point>& at,
                         bool exact, std::vector<double>& out)
{
    out.assign(at.size(), kInf);
    if (features.points.empty() || at.empty())
        return;
    int lo[3] = {INT32_MAX, INT32_MAX, INT32_MAX}, hi[3] = {INT32_MIN, INT32_MIN, INT32_MIN};
    for (const BoundaryPoints::Point& p : features.points) {
        const int c[3] = {p.x, p.y, p.z};
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], c[a]);
            hi[a] = std::max(hi[a], c[a]);
        }
    }
    const int ny = hi[1] - lo[1] + 1, nz = hi[2] - lo[2] + 1;
    // The x of the features of each row (y, z), ascending: row r holds
    // xs[rowStart[r] .. rowStart[r + 1]).  The queries come by ascending x,
    // so each row keeps a cursor on its first x not below the query's.
    const size_t nRows = size_t(ny) * size_t(nz);
    std::vector<uint32_t> rowStart(nRows + 1, 0);
    for (const BoundaryPoints::Point& p : features.points)
        ++rowStart[size_t(p.z - lo[2]) * size_t(ny) + size_t(p.y - lo[1]) + 1];
    std::vector<uint32_t> filledRows;
    for (size_t r = 0; r < nRows; ++r) {
        if (rowStart[r + 1] != 0)
            filledRows.push_back(uint32_t(r));
        rowStart[r + 1] += rowStart[r];
    }
    std::vector<int> xs(features.points.size());
    {
        std::vector<uint32_t> fill(rowStart.begin(), rowStart.end() - 1);
        for (const BoundaryPoints::Point& p : features.points)
            xs[fill[size_t(p.z - lo[2]) * size_t(ny) + size_t(p.y - lo[1])]++] = p.x;
    }
    for (uint32_t r : filledRows)
        std::sort(xs.begin() + rowStart[r], xs.begin() + rowStart[r + 1]);
    std::vector<uint32_t> cursor(rowStart.begin(), rowStart.end() - 1);
    auto rowValue = [&](uint32_t r, int x) {
        const uint32_t begin = rowStart[r], end = rowStart[r + 1];
        uint32_t& c = cursor[r];
        while (c < end && xs[c] < x)
            ++c;
        int offset = INT32_MAX;
        if (c != end)
            offset = xs[c] - x;
        if (c != begin)
            offset = std::min(offset, x - xs[c - 1]);
        const double t = double(offset) * m.sx;
        return t * t;
    };
    // Queries by x, then y, then z: the column envelopes along y of each
    // plane depend on x alone, the envelope along z on x and y.
    // Ordered by x, then y, then z: counting sorts by z, by y and by x, each
    // keeping the order of the one before.
    std::vector<uint32_t> order(at.size()), other(at.size());
    for (size_t k = 0; k < at.size(); ++k)
        order[k] = uint32_t(k);
    auto countingSort = [&](auto key) {
        int kLo = INT32_MAX, kHi = INT32_MIN;
        for (const BoundaryPoints::Point& p : at) {
            kLo = std::min(kLo, key(p));
            kHi = std::max(kHi, key(p));
        }
        std::vector<uint32_t> start(size_t(kHi - kLo) + 2, 0);
        for (const BoundaryPoints::Point& p : at)
            ++start[size_t(key(p) - kLo) + 1];
        for (size_t b = 1; b < start.size(); ++b)
            start[b] += start[b - 1];
        for (uint32_t k : order)
            other[start[size_t(key(at[k]) - kLo)]++] = k;
        order.swap(other);
    };
    countingSort([](const BoundaryPoints::Point& p) { return p.z; });
    countingSort([](const BoundaryPoints::Point& p) { return p.y; });
    countingSort([](const BoundaryPoints::Point& p) { return p.x; });
    other = std::vector<uint32_t>();
    std::vector<Envelope1D> columns(static_cast<size_t>(nz));
    std::vector<int> columnAt(static_cast<size_t>(nz));
    std::vector<double> line(size_t(std::max(ny, nz))), nearest(nRows, kInf);
    Envelope1D planes;
    for (size_t i = 0; i < order.size();) {
        const int x = at[order[i]].x;
        for (uint32_t r : filledRows)
            nearest[r] = rowValue(r, x);
        for (int z = 0; z < nz; ++z) {
            const double* values = nearest.data() + size_t(z) * size_t(ny);
            if (!exact) {
                columns[size_t(z)].Build(values, ny, m.sy);
                columnAt[size_t(z)] = 0;
            }
        }
        while (i < order.size() && at[order[i]].x == x) {
            const int y = at[order[i]].y;
            for (int z = 0; z < nz; ++z) {
                if (!exact) {
                    line[size_t(z)] = columns[size_t(z)].At(y - lo[1], columnAt[size_t(z)]);
                    continue;
                }
                // Outward from y: a row farther along y than the best found
                // cannot do better.
                const double* values = nearest.data() + size_t(z) * size_t(ny);
                double best = kInf;
                const int from = std::clamp(y - lo[1], 0, ny - 1);
                for (int r = from; r < ny; ++r) {
                    const double t = double(lo[1] + r - y) * m.sy;
                    if (t * t > best)
                        break;
                    best = std::min(best, values[r] + t * t);
                }
                for (int r = from - 1; r >= 0; --r) {
                    const double t = double(lo[1] + r - y) * m.sy;
                    if (t * t > best)
                        break;
                    best = std::min(best, values[r] + t * t);
                }
                line[size_t(z)] = best;
            }
            if (!exact)
                planes.Build(line.data(), nz, m.sz);
            int planeAt = 0;
            for (; i < order.size() && at[order[i]].x == x && at[order[i]].y == y; ++i) {
                if (!exact) {
                    out[order[i]] = planes.At(at[order[i]].z - lo[2], planeAt);
                    continue;
                }
                double best = kInf;
                const int qz = at[order[i]].z, from = std::clamp(qz - lo[2], 0, nz - 1);
                for (int z = from; z < nz; ++z) {
                    const double t = double(lo[2] + z - qz) * m.sz;
                    if (t * t > best)
                        break;
                    best = std::min(best, line[size_t(z)] + t * t);
                }
                for (int z = from - 1; z >= 0; --z) {
                    const double t = double(lo[2] + z - qz) * m.sz;
                    if (t * t > best)
                        break;
                    best = std::min(best, line[size_t(z)] + t * t);
                }
                out[order[i]] = best;
            }
        }
    }
}

// The boundary voxels of a lesion and of its matches near it on one grid,
// for the near-step search of the surface distances: the steps of length at
// most the limit, nearest first, and the first voxel of the other boundary a
// step meets gives the distance (the steps' lengths are the sums of squares
// the distances form, so this is the exact smallest one).  The grid covers
// the lesion's box grown by twice the steps' reach, so that a step from any
// voxel within one reach of the box stays on it.
struct NearGrid {
    static constexpr uint8_t kLesion = 1, kMatch = 2;
    struct Step {
        int64_t delta;
        double squared;  // the length is its square root
    };
    int lo[3] = {0, 0, 0}, dims[3] = {0, 0, 0};
    std::vector<uint8_t> bits;
    std::vector<Step> steps;

    NearGrid(const VoxelBox& box, const int reach[3], const Metric& m, double limit)
    {
        for (int a = 0; a < 3; ++a) {
            lo[a] = box.lo[a] - 2 * reach[a];
            dims[a] = box.hi[a] - box.lo[a] + 4 * reach[a];
        }
        bits.assign(size_t(dims[0]) * size_t(dims[1]) * size_t(dims[2]), 0);
        for (int dz = -reach[2]; dz <= reach[2]; ++dz)
            for (int dy = -reach[1]; dy <= reach[1]; ++dy)
                for (int dx = -reach[0]; dx <= reach[0]; ++dx) {
                    const double squared = m.Squared(dx, dy, dz);
                    if (std::sqrt(squared) <= limit)
                        steps.push_back(Step{(int64_t(dz) * dims[1] + dy) * dims[0] + dx, squared});
                }
        std::stable_sort(steps.begin(), steps.end(),
                         [](const Step& a, const Step& b) { return a.squared < b.squared; });
    }
    int64_t Index(const BoundaryPoints::Point& p) const
    {
        return (int64_t(p.z - lo[2]) * dims[1] + (p.y - lo[1])) * dims[0] + (p.x - lo[0]);
    }
    void Mark(const BoundaryPoints::Point& p, uint8_t bit) { bits[size_t(Index(p))] |= bit; }
    // The squared distance from p (within one reach of the box) to the
    // nearest voxel carrying `bit` within the steps, or -1 when there is none.
    double NearestWithin(const BoundaryPoints::Point& p, uint8_t bit) const
    {
        const uint8_t* at = bits.data() + Index(p);
        for (const Step& s : steps)
            if (at[s.delta] & bit)
                return s.squared;
        return -1.0;
    }
};

// The value at 0-based rank `rank` of the values repeated by their weights
// (the largest when the weights add up to no more than `rank`; `v` holds
// at least one value): a
// selection that splits the range at its median and keeps the side holding
// the rank, so that it costs in proportion to the count.
double WeightedRank(std::vector<std::pair<double, uint32_t>>& v, uint64_t rank)
{
    auto begin = v.begin(), end = v.end();
    while (end - begin > 32) {
        const auto mid = begin + (end - begin) / 2;
        std::nth_element(begin, mid, end);
        uint64_t left = 0;
        for (auto it = begin; it != mid; ++it)
            left += it->second;
        if (rank < left) {
            end = mid;
        } else if (rank < left + mid->second) {
            return mid->first;
        } else {
            rank -= left + mid->second;
            begin = mid + 1;
        }
    }
    std::sort(begin, end);
    uint64_t seen = 0;
    for (auto it = begin; it != end; ++it) {
        seen += it->second;
        if (seen > rank)
            return it->first;
    }
    // Beyond the total: the largest value, the last of the upper parts kept.
    return end != begin ? (end - 1)->first : (begin - 1)->first;
}

// The percentile of Measures.h from the two order statistics it reads.
struct PercentileRanks {
    size_t i = 0, j = 0;  // j = i + 1, or i when that is the last
    double h = 0.0;
    PercentileRanks(size_t n, double p)
    {
        h = double(n - 1) * p / 100.0;
        i = std::min(size_t(h), n - 1);
        j = i + 1 >= n ? i : i + 1;
    }
    double Value(double vi, double vj) const { return i == j ? vi : vi + (h - double(i)) * (vj - vi); }
};

}  // namespace

void FindBoundaryPoints(const ComponentSet& set, const VoxelBox& box, const int dims[3], BoundaryPoints& out,
                        const ComponentSet* other, int64_t* overlap)
{
    out = BoundaryPoints();
    const VoxelBox g = box.Grown(1, dims);
    if (g.Empty())
        return;
    const int nx = g.hi[0] - g.lo[0], ny = g.hi[1] - g.lo[1], nz = g.hi[2] - g.lo[2];
    std::vector<uint8_t> grid(size_t(g.VoxelCount()), 0);
    auto paint = [&](const ComponentSet& s, uint8_t bit) {
        const int a0 = s.mask->axes[0];
        const int64_t step = a0 == 0 ? 1 : a0 == 1 ? nx : int64_t(nx) * ny;
        ForRunsInBox(*s.mask, g, [&](int x, int y, int z, int length, int64_t run) {
            uint32_t c = s.components->runComponent[size_t(run)];
            if (s.lesionOf)
                c = (*s.lesionOf)[c];
            if (!std::binary_search(s.ids, s.ids + s.count, c))
                return;
            uint8_t* p = grid.data() + (x - g.lo[0]) + int64_t(nx) * ((y - g.lo[1]) + int64_t(ny) * (z - g.lo[2]));
            for (int i = 0; i < length; ++i)
                p[i * step] |= bit;
        });
    };
    paint(set, 1);
    if (other)
        paint(*other, 2);
    const int64_t sy = nx, sz = int64_t(nx) * ny;
    int64_t both = 0;
    int lo[3] = {dims[0], dims[1], dims[2]}, hi[3] = {-1, -1, -1};
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y) {
            const uint8_t* row = grid.data() + z * sz + y * sy;
            for (int x = 0; x < nx; ++x) {
                if (!(row[x] & 1))
                    continue;
                both += row[x] == 3;
                // The grid holds the set and a layer around it, or ends at the
                // image's edge: a neighbour off the grid is outside.
                const bool inner = x > 0 && x + 1 < nx && y > 0 && y + 1 < ny && z > 0 && z + 1 < nz &&
                                   (row[x - 1] & row[x + 1] & row[x - sy] & row[x + sy] & row[x - sz] & row[x + sz] & 1);
                if (inner)
                    continue;
                const BoundaryPoints::Point p{g.lo[0] + x, g.lo[1] + y, g.lo[2] + z};
                out.points.push_back(p);
                const int c[3] = {p.x, p.y, p.z};
                for (int a = 0; a < 3; ++a) {
                    lo[a] = std::min(lo[a], c[a]);
                    hi[a] = std::max(hi[a], c[a]);
                }
            }
        }
    if (overlap)
        *overlap += both;
    if (out.points.empty())
        return;
    size_t cells = 1;
    for (int a = 0; a < 3; ++a) {
        out.cellLo[a] = lo[a] >> kCellShift;
        out.cellDims[a] = (hi[a] >> kCellShift) - out.cellLo[a] + 1;
        cells *= size_t(out.cellDims[a]);
    }
    auto cellOf = [&](const BoundaryPoints::Point& p) {
        return ((size_t((p.z >> kCellShift) - out.cellLo[2]) * size_t(out.cellDims[1]) +
                 size_t((p.y >> kCellShift) - out.cellLo[1])) *
                    size_t(out.cellDims[0]) +
                size_t((p.x >> kCellShift) - out.cellLo[0]));
    };
    out.cellStart.assign(cells + 1, 0);
    for (const BoundaryPoints::Point& p : out.points)
        ++out.cellStart[cellOf(p) + 1];
    for (size_t c = 0; c < cells; ++c) {
        if (out.cellStart[c + 1] > 0)
            out.filled.push_back(uint32_t(c));
        out.cellStart[c + 1] += out.cellStart[c];
    }
    std::vector<BoundaryPoints::Point> sorted(out.points.size());
    std::vector<uint32_t> next(out.cellStart.begin(), out.cellStart.end() - 1);
    for (const BoundaryPoints::Point& p : out.points)
        sorted[next[cellOf(p)]++] = p;
    out.points.swap(sorted);
}

bool LesionPercentileDistance(const BoundaryPoints& lesion, const VoxelBox& lesionBox,
                              const std::vector<const BoundaryPoints*>& matches, const VoxelBox& pairBox,
                              const double spacing[3], double percentile, int searchRadius,
                              const std::atomic<bool>* cancel, double& hd)
{
    const Metric m{spacing[0], spacing[1], spacing[2]};
    const double smallest = std::min({spacing[0], spacing[1], spacing[2]});
    // The near steps reach this far (SurfaceDistances.cpp).
    const double limit = searchRadius * std::min({spacing[2], spacing[1], spacing[0]});
    // A voxel within the near steps lies at most this many voxels away along
    // each axis (one more than the length allows, against rounding).
    int reach[3];
    for (int a = 0; a < 3; ++a)
        reach[a] = std::min(searchRadius, int(limit / spacing[a]) + 1);
    const double pairVoxels = double(pairBox.VoxelCount());
    size_t matchPoints = 0;
    for (const BoundaryPoints* s : matches)
        matchPoints += s->size();
    if (lesion.points.empty() || matchPoints == 0)
        return false;

    // Both boundaries near the lesion: the lesion's voxels, and the
    // components' within one reach of its box.
    NearGrid grid(lesionBox, reach, m, limit);
    for (const BoundaryPoints::Point& p : lesion.points)
        grid.Mark(p, NearGrid::kLesion);
    for (const BoundaryPoints* s : matches)
        for (uint32_t c : s->filled) {
            const int cell[3] = {int(c % uint32_t(s->cellDims[0])),
                                 int(c / uint32_t(s->cellDims[0]) % uint32_t(s->cellDims[1])),
                                 int(c / (uint32_t(s->cellDims[0]) * uint32_t(s->cellDims[1])))};
            bool near = true;
            for (int a = 0; a < 3; ++a) {
                const int lo = (s->cellLo[a] + cell[a]) << kCellShift, hi = lo + kCell - 1;
                near = near && lo <= lesionBox.hi[a] - 1 + reach[a] && hi >= lesionBox.lo[a] - reach[a];
            }
            if (!near)
                continue;
            for (uint32_t i = s->cellStart[c]; i < s->cellStart[c + 1]; ++i) {
                const BoundaryPoints::Point& p = s->points[i];
                if (Gap(p.x, lesionBox.lo[0], lesionBox.hi[0] - 1) <= reach[0] &&
                    Gap(p.y, lesionBox.lo[1], lesionBox.hi[1] - 1) <= reach[1] &&
                    Gap(p.z, lesionBox.lo[2], lesionBox.hi[2] - 1) <= reach[2])
                    grid.Mark(p, NearGrid::kMatch);
            }
        }

    // Lesion to components: every distance.
    std::vector<double> ab(lesion.size());
    {
        std::vector<BoundaryPoints::Point> pending;
        std::vector<size_t> where;
        for (size_t k = 0; k < lesion.size(); ++k) {
            if (k % 1024 == 0 && Cancelled(cancel))
                return false;
            const BoundaryPoints::Point& p = lesion.points[k];
            const double near = grid.NearestWithin(p, NearGrid::kMatch);
            if (near >= 0.0) {
                ab[k] = std::sqrt(near);
                continue;
            }
            double best = kInf;
            for (const BoundaryPoints* s : matches)
                best = Nearest(*s, m, smallest, p.x, p.y, p.z, best);
            ab[k] = std::sqrt(best);
            pending.push_back(p);
            where.push_back(k);
        }
        if (!pending.empty() && double(pending.size()) * double(matchPoints) > kDirectPerBoxVoxel * pairVoxels) {
            std::vector<double> squared;
            if (!TransformAt(matches, pairBox, m, pending, squared, cancel))
                return false;
            for (size_t k = 0; k < pending.size(); ++k)
                ab[where[k]] = std::sqrt(squared[k]);
        }
        std::sort(ab.begin(), ab.end());
    }
    const double pab = Percentile(ab, percentile);

    // Components to lesion: the two order statistics of the percentile.
    // Squared distances are bounded per cell (or per voxel) by the nearest and
    // the farthest voxel of the lesion's box; the distance transform, where
    // the measures take it, gives the squared distance of some voxel of the
    // lesion, so it keeps to the same bounds.
    const int box[3][2] = {{lesionBox.lo[0], lesionBox.hi[0] - 1},
                           {lesionBox.lo[1], lesionBox.hi[1] - 1},
                           {lesionBox.lo[2], lesionBox.hi[2] - 1}};
    auto pointLow = [&](const BoundaryPoints::Point& p) {
        return m.Squared(Gap(p.x, box[0][0], box[0][1]), Gap(p.y, box[1][0], box[1][1]),
                         Gap(p.z, box[2][0], box[2][1]));
    };
    auto pointHigh = [&](const BoundaryPoints::Point& p) {
        return m.Squared(Reach(p.x, box[0][0], box[0][1]), Reach(p.y, box[1][0], box[1][1]),
                         Reach(p.z, box[2][0], box[2][1]));
    };
    // A voxel of a component can have a voxel of the lesion within the near
    // steps only inside the lesion's box grown by the radius.
    auto nearLesion = [&](int x, int y, int z) {
        return Gap(x, box[0][0], box[0][1]) <= reach[0] && Gap(y, box[1][0], box[1][1]) <= reach[1] &&
               Gap(z, box[2][0], box[2][1]) <= reach[2];
    };
    // A cell of voxels, a voxel whose distance is known (a hit of the near
    // steps), a voxel bounded only.
    enum Kind : uint8_t { kCellItem, kExact, kPoint };
    struct Item {
        double lo, hi;
        uint32_t weight;
        uint32_t set;    // index into matches
        uint32_t where;  // cell (kCellItem) or point (otherwise) of matches[set]
        Kind kind;
    };
    std::vector<Item> items;
    {
        size_t cells = 0;
        for (const BoundaryPoints* s : matches)
            cells += s->filled.size();
        items.reserve(cells);
    }
    uint64_t hits = 0;
    for (uint32_t si = 0; si < matches.size(); ++si) {
        const BoundaryPoints& s = *matches[si];
        for (uint32_t c : s.filled) {
            const int cx = int(c % uint32_t(s.cellDims[0])), cy = int(c / uint32_t(s.cellDims[0]) % uint32_t(s.cellDims[1])),
                      cz = int(c / (uint32_t(s.cellDims[0]) * uint32_t(s.cellDims[1])));
            const int lo[3] = {(s.cellLo[0] + cx) << kCellShift, (s.cellLo[1] + cy) << kCellShift,
                               (s.cellLo[2] + cz) << kCellShift};
            int gap[3], far[3];
            bool near = true;
            for (int a = 0; a < 3; ++a) {
                const int hiA = lo[a] + kCell - 1;
                gap[a] = lo[a] > box[a][1] ? lo[a] - box[a][1] : box[a][0] > hiA ? box[a][0] - hiA : 0;
                far[a] = std::max(std::abs(hiA - box[a][0]), std::abs(box[a][1] - lo[a]));
                near = near && gap[a] <= reach[a];
            }
            if (!near) {
                items.push_back(Item{m.Squared(gap[0], gap[1], gap[2]), m.Squared(far[0], far[1], far[2]),
                                     s.cellStart[c + 1] - s.cellStart[c], si, c, kCellItem});
                continue;
            }
            if (Cancelled(cancel))
                return false;
            for (uint32_t i = s.cellStart[c]; i < s.cellStart[c + 1]; ++i) {
                const BoundaryPoints::Point& p = s.points[i];
                if (!nearLesion(p.x, p.y, p.z)) {
                    items.push_back(Item{pointLow(p), pointHigh(p), 1, si, i, kPoint});
                    continue;
                }
                const double lo = pointLow(p);
                const double d = std::sqrt(lo) <= limit ? grid.NearestWithin(p, NearGrid::kLesion) : -1.0;
                if (d >= 0.0) {
                    ++hits;
                    items.push_back(Item{d, d, 1, si, i, kExact});
                } else {
                    items.push_back(Item{lo, pointHigh(p), 1, si, i, kPoint});
                }
            }
        }
    }
    const uint64_t n = matchPoints, pending = n - hits;
    const bool few = double(pending) * double(lesion.size()) <= kDirectPerBoxVoxel * pairVoxels;

    const PercentileRanks ranks(n, percentile);
    double lowBound, highBound;
    {
        std::vector<std::pair<double, uint32_t>> v(items.size());
        for (size_t k = 0; k < items.size(); ++k)
            v[k] = {items[k].lo, items[k].weight};
        lowBound = WeightedRank(v, ranks.i);
        for (size_t k = 0; k < items.size(); ++k)
            v[k] = {items[k].hi, items[k].weight};
        highBound = WeightedRank(v, ranks.j);
    }
    // Values below lowBound rank before the i-th, above highBound after the
    // j-th (they are counted in `below` or left out); the rest are bounded
    // voxel by voxel and sifted once more by the same rule, with the ranks
    // less `below`, and what is left is measured.  Where the distances are
    // exact, the distance to one voxel of the lesion (the nearest to its
    // box's centre) bounds them from above too.
    BoundaryPoints::Point centre = lesion.points[0];
    {
        double best = kInf;
        const int c[3] = {(box[0][0] + box[0][1]) / 2, (box[1][0] + box[1][1]) / 2, (box[2][0] + box[2][1]) / 2};
        for (const BoundaryPoints::Point& p : lesion.points) {
            const double d = m.Squared(p.x - c[0], p.y - c[1], p.z - c[2]);
            if (d < best) {
                best = d;
                centre = p;
            }
        }
    }
    auto exactHigh = [&](const BoundaryPoints::Point& p, double hi) {
        return few ? std::min(hi, m.Squared(p.x - centre.x, p.y - centre.y, p.z - centre.z)) : hi;
    };
    uint64_t below = 0;
    std::vector<Item> sifted;
    {
        size_t kept = 0;
        for (const Item& it : items)
            if (!(it.hi < lowBound) && !(it.lo > highBound))
                kept += it.weight;
        sifted.reserve(kept);
    }
    for (const Item& it : items) {
        if (it.hi < lowBound) {
            below += it.weight;
            continue;
        }
        if (it.lo > highBound)
            continue;
        const BoundaryPoints& s = *matches[it.set];
        if (it.kind == kPoint) {
            sifted.push_back(it);
            sifted.back().hi = exactHigh(s.points[it.where], it.hi);
        } else if (it.kind != kCellItem) {
            sifted.push_back(it);
        } else {
            if (Cancelled(cancel))
                return false;
            for (uint32_t i = s.cellStart[it.where]; i < s.cellStart[it.where + 1]; ++i) {
                const BoundaryPoints::Point& p = s.points[i];
                sifted.push_back(Item{pointLow(p), exactHigh(p, pointHigh(p)), 1, it.set, i, kPoint});
            }
        }
    }
    items = std::vector<Item>();
    if (ranks.i < below || ranks.j - below >= sifted.size())
        return false;  // cannot happen: the bounds hold every value
    {
        std::vector<double> v(sifted.size());
        auto rank = [&](size_t r) {
            std::nth_element(v.begin(), v.begin() + ptrdiff_t(r), v.end());
            return v[r];
        };
        for (size_t k = 0; k < sifted.size(); ++k)
            v[k] = sifted[k].lo;
        lowBound = rank(size_t(ranks.i - below));
        for (size_t k = 0; k < sifted.size(); ++k)
            v[k] = sifted[k].hi;
        highBound = rank(size_t(ranks.j - below));
    }
    std::vector<double> values;
    std::vector<BoundaryPoints::Point> transformAt, exactAt;
    for (const Item& it : sifted) {
        if (it.hi < lowBound) {
            ++below;
            continue;
        }
        if (it.lo > highBound)
            continue;
        const BoundaryPoints::Point& p = matches[it.set]->points[it.where];
        switch (it.kind) {
        case kExact: values.push_back(it.lo); break;
        case kPoint: (few ? exactAt : transformAt).push_back(p); break;
        case kCellItem: break;  // expanded above
        }
    }
    if (!transformAt.empty()) {
        std::vector<double> squared;
        SmallSetDistancesAt(lesion, m, transformAt, false, squared);
        values.insert(values.end(), squared.begin(), squared.end());
    }
    if (!exactAt.empty()) {
        std::vector<double> squared;
        SmallSetDistancesAt(lesion, m, exactAt, true, squared);
        values.insert(values.end(), squared.begin(), squared.end());
    }
    const size_t a = size_t(ranks.i - below), b = size_t(ranks.j - below);
    if (ranks.i < below || b >= values.size())
        return false;  // cannot happen: the bounds hold every value
    std::nth_element(values.begin(), values.begin() + ptrdiff_t(a), values.end());
    const double vi = values[a];
    double vj = vi;
    if (b != a)
        vj = *std::min_element(values.begin() + ptrdiff_t(a) + 1, values.end());
    const double pba = ranks.Value(std::sqrt(vi), std::sqrt(vj));
    hd = std::max(pab, pba);
    return !Cancelled(cancel);
}

}  // namespace zepris::evaluation
