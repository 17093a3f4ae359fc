#include "LocalDistances.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Envelope.h"
#include "Workers.h"

namespace zepris::evaluation {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// A column of the plane search: its offset from the voxel, the two squares
// the transform adds for it ((dy*sy)^2 by the y pass, (dx*sx)^2 by the x
// pass) and their sum, which no feature of the column can undercut.
struct Column {
    int dx, dy;
    double yTerm, xTerm;
    double reach;
};

// The columns within `radius` voxels of the smaller in-plane spacing, nearest
// first, and the squared distance (mm^2) below which the list holds every
// column that can hold a nearer feature (+inf when it holds every column of
// the box).
std::vector<Column> PlaneColumns(const int dims[3], const double spacing[3], int radius, double& cover)
{
    const double sx = spacing[0], sy = spacing[1];
    const double limit = radius * std::min(sx, sy);
    const int ax = std::min(dims[0] - 1, int(limit / sx) + 1), ay = std::min(dims[1] - 1, int(limit / sy) + 1);
    const double cornerX = (dims[0] - 1) * sx, cornerY = (dims[1] - 1) * sy;
    const bool whole = cornerX * cornerX + cornerY * cornerY <= limit * limit;
    cover = whole ? kInf : limit * limit;
    std::vector<Column> columns;
    for (int dx = -ax; dx <= ax; ++dx)
        for (int dy = -ay; dy <= ay; ++dy) {
            const double tx = dx * sx, ty = dy * sy;
            const Column c{dx, dy, ty * ty, tx * tx, ty * ty + tx * tx};
            if (whole || c.reach <= limit * limit)
                columns.push_back(c);
        }
    std::sort(columns.begin(), columns.end(), [](const Column& a, const Column& b) { return a.reach < b.reach; });
    return columns;
}

// The nearest feature of one column: a column's z pass value.
struct Candidate {
    int dx, dy;
    double zTerm;  // (dz * sz)^2
    double value;  // (zTerm + yTerm) + xTerm, the transform's sum for it
};

// Scratch of one worker.
struct SearchWork {
    std::vector<Candidate> candidates, close, plane;
    std::vector<int> positions, apex;
    std::vector<double> values, num, den;
    std::vector<int> planeX;
    std::vector<double> planeValue;
};

// The index of the parabola of `row` (count of them) that the envelope takes
// at position q.
int LowestAt(const SparseRow& row, int count, double s, int q, SearchWork& w)
{
    w.apex.resize(size_t(count));
    w.num.resize(size_t(count));
    w.den.resize(size_t(count));
    const int last = BuildEnvelope(row, count, s, w.apex.data(), w.num.data(), w.den.data());
    int k = 0;
    while (k < last && TakesOver(row, w.apex.data(), w.num.data(), w.den.data(), k, q))
        ++k;
    return w.apex[size_t(k)];
}

// The transform's value at (x0, y0) from candidates that lie within `tol`
// of the lowest, `best`: the y pass's choice in each of their planes, then
// the x pass's choice among the planes, each by the envelope over those
// candidates alone.
double ChooseAmongClose(const std::vector<Candidate>& all, double best, double tol, int x0, int y0,
                        const double spacing[3], SearchWork& w)
{
    std::vector<Candidate>& close = w.close;
    close.clear();
    for (const Candidate& c : all)
        if (c.value <= best + tol)
            close.push_back(c);
    if (close.size() == 1)
        return close[0].value;
    std::sort(close.begin(), close.end(),
              [](const Candidate& a, const Candidate& b) { return a.dx != b.dx ? a.dx < b.dx : a.dy < b.dy; });
    w.planeX.clear();
    w.planeValue.clear();
    for (size_t begin = 0; begin < close.size();) {
        size_t end = begin;
        while (end < close.size() && close[end].dx == close[begin].dx)
            ++end;
        const int dx = close[begin].dx;
        // The plane's own candidates within tol of its lowest (the close
        // list holds those within tol of the overall lowest only).
        double planeBest = kInf;
        for (size_t i = begin; i < end; ++i)
            planeBest = std::min(planeBest, close[i].value);
        std::vector<Candidate>& plane = w.plane;
        plane.clear();
        for (const Candidate& c : all)
            if (c.dx == dx && c.value <= planeBest + tol)
                plane.push_back(c);
        std::sort(plane.begin(), plane.end(), [](const Candidate& a, const Candidate& b) { return a.dy < b.dy; });
        w.positions.clear();
        w.values.clear();
        for (const Candidate& c : plane) {
            w.positions.push_back(y0 + c.dy);
            w.values.push_back(c.zTerm);
        }
        const int at = plane.size() == 1 ? 0
                                         : LowestAt(SparseRow{w.positions.data(), w.values.data()}, int(plane.size()),
                                                    spacing[1], y0, w);
        const double t = double(y0 - w.positions[size_t(at)]) * spacing[1];
        w.planeX.push_back(x0 + dx);
        w.planeValue.push_back(w.values[size_t(at)] + t * t);
        begin = end;
    }
    const int at = w.planeX.size() == 1 ? 0
                                        : LowestAt(SparseRow{w.planeX.data(), w.planeValue.data()},
                                                   int(w.planeX.size()), spacing[0], x0, w);
    const double t = double(x0 - w.planeX[size_t(at)]) * spacing[0];
    return w.planeValue[size_t(at)] + t * t;
}

}  // namespace

double LocalTolerance(double best, const int dims[3], const double spacing[3])
{
    double diagonal = 0.0;
    for (int a = 0; a < 3; ++a)
        diagonal += (dims[a] * spacing[a]) * (dims[a] * spacing[a]);
    return 1e-6 * best + 256.0 * std::numeric_limits<double>::epsilon() * diagonal;
}

namespace {

// The bytes of a little-endian word that hold positions 0..n-1.
inline uint64_t Lowest(int n)
{
    return n >= 8 ? ~uint64_t(0) : n <= 0 ? 0 : (uint64_t(1) << (8 * n)) - 1;
}

// One voxel's search.
class VoxelSearch {
public:
    VoxelSearch(const uint8_t* mask, const int dims[3], const double spacing[3], uint8_t featureBit, int radius)
        : mask_(mask), dims_{dims[0], dims[1], dims[2]}, spacing_{spacing[0], spacing[1], spacing[2]}, bit_(featureBit)
    {
        columns_ = PlaneColumns(dims, spacing, radius, cover_);
        plane_ = int64_t(dims[1]) * dims[2];
        for (const Column& c : columns_) {
            offsets_.push_back(int64_t(c.dx) * plane_ + int64_t(c.dy) * dims[2]);
            reachX_ = std::max(reachX_, std::abs(c.dx));
            reachY_ = std::max(reachY_, std::abs(c.dy));
        }
        zTerms_.resize(size_t(dims[2]) + 1);
        for (int d = 0; d < dims[2]; ++d) {
            const double t = double(d) * spacing[2];
            zTerms_[size_t(d)] = t * t;
        }
        zTerms_[size_t(dims[2])] = kInf;
        total_ = int64_t(dims[0]) * plane_;
        // firstAbove_[j]: the offset along z to start from when a feature's
        // (dz * sz)^2 must reach j units of a quarter of sz^2: one less than
        // the largest offset whose square stays within j units (the last
        // entry stands for every larger j).
        const double unit = 0.25 * spacing[2] * spacing[2];
        perUnit_ = 1.0 / unit;
        const size_t units = size_t(std::min<int64_t>(4 * int64_t(dims[2]) * dims[2], 4096)) + 2;
        firstAbove_.resize(units);
        for (size_t j = 0, d = 0; j < units; ++j) {
            while (d + 1 < size_t(dims[2]) && zTerms_[d + 1] <= double(j) * unit)
                ++d;
            firstAbove_[j] = int(d > 0 ? d - 1 : 0);
        }
        // lastWithin_[j]: the largest offset along z whose square stays
        // within j units.
        lastWithin_.resize(units);
        for (size_t j = 0, d = 0; j < units; ++j) {
            while (d + 1 < size_t(dims[2]) && zTerms_[d + 1] <= double(j) * unit)
                ++d;
            lastWithin_[j] = int(d);
        }
        rounding_ = LocalTolerance(0.0, dims, spacing);
    }

    double Tolerance(double best) const { return 1e-6 * best + rounding_; }

    // The transform's value at box index v into `value`, searching no
    // nearer than `low` and no farther than `bound` (mm^2, squared
    // distances that the nearest feature is known to reach and not to
    // exceed; 0 and +inf when nothing is known); false when the nearest
    // feature may lie beyond the columns of the list.  `reads` grows by the
    // columns and voxels read.
    bool Find(int64_t v, double low, double bound, SearchWork& w, double& value, int64_t& reads) const
    {
        // Room for the rounding of the lower bound and of the sums.
        low = low * (1.0 - 1e-9) - 1e-9;
        const int nx = dims_[0], ny = dims_[1], nz = dims_[2];
        const int x0 = int(v / plane_), y0 = int(v % plane_ / nz), z0 = int(v % nz);
        const bool inside = x0 >= reachX_ && x0 + reachX_ < nx && y0 >= reachY_ && y0 + reachY_ < ny;
        const int up = nz - 1 - z0, down = z0;
        const double* zTerms = zTerms_.data();
        double best = kInf;
        bool complete = false;
        w.candidates.clear();
        // One column: its nearest feature whose sum can stay within the
        // bound (with room for the rounding of the sum), as a candidate.
        auto visit = [&](int dx, int dy, double yTerm, double xTerm, double reach, int64_t offset) {
            const uint8_t* p = mask_ + v + offset;
            const double limit = std::min(bound, cover_);
            const double room = (limit - reach) + 1e-9 * limit;
            // No feature of the column lies nearer than the lower bound.
            const double below = low - reach;
            int d = 0;
            if (below > 0.0)
                d = firstAbove_[size_t(std::min(below * perUnit_, double(firstAbove_.size() - 1)))];
            const int start = d;
            // The last offset whose square can stay within the room (one
            // more does no harm: its sum is then above the bound).
            const double rooms = std::max(0.0, room * perUnit_);
            const int end = std::min(std::max(up, down),
                                     rooms < double(lastWithin_.size() - 1) ? lastWithin_[size_t(rooms) + 1] : nz);
            const int64_t at = v + offset;
            int hit = -1;
            if (at - end - 8 >= 0 && at + end + 8 <= total_) {
                // Eight offsets at a time on both sides: the lowest set byte
                // of the two words, the one above turned to run the same way.
                const uint64_t bits = 0x0101010101010101ull * bit_;
                for (; d <= end; d += 8) {
                    uint64_t above, under;
                    std::memcpy(&above, p + d, 8);
                    std::memcpy(&under, p - d - 7, 8);
                    const uint64_t any =
                        (above & Lowest(up - d + 1)) | (__builtin_bswap64(under) & Lowest(down - d + 1));
                    if (any & bits) {
                        hit = d + __builtin_ctzll(any & bits) / 8;
                        break;
                    }
                }
                if (hit > end)
                    hit = -1;
                d = hit < 0 ? std::min(d, end) : hit;
            } else {
                for (; zTerms[d] <= room; ++d) {
                    if ((d <= up && (p[d] & bit_)) || (d <= down && (p[-d] & bit_))) {
                        hit = d;
                        break;
                    }
                    if (d >= up && d >= down)
                        break;
                }
            }
            reads += d - start + 2;  // the column itself, and its voxels
            if (hit < 0)
                return;
            const double zTerm = zTerms[hit];
            const double sum = (zTerm + yTerm) + xTerm;
            if (sum > bound)
                return;
            w.candidates.push_back({dx, dy, zTerm, sum});
            if (sum < best) {
                best = sum;
                bound = std::min(bound, best + 4.0 * Tolerance(best));
            }
        };
        for (size_t i = 0; i < columns_.size(); ++i) {
            const Column& c = columns_[i];
            if (c.reach > bound) {
                complete = true;
                break;
            }
            if (!inside) {
                const int x = x0 + c.dx, y = y0 + c.dy;
                if (x < 0 || x >= nx || y < 0 || y >= ny)
                    continue;
            }
            visit(c.dx, c.dy, c.yTerm, c.xTerm, c.reach, offsets_[i]);
        }
        // Every column of the list was visited: no other one can hold a
        // nearer feature when the bound is below the list's cover.
        if (!complete && !(cover_ == kInf || bound < cover_))
            return false;
        value = best == kInf ? kInf : ChooseAmongClose(w.candidates, best, Tolerance(best), x0, y0, spacing_, w);
        return true;
    }

    // Bounds on the squared distance at box index v from the value at box
    // index u: the nearest feature of v is at most |u - v| nearer or
    // farther than that of u.
    void BoundsFrom(int64_t u, double valueAtU, int64_t v, double& low, double& high) const
    {
        if (valueAtU == kInf)
            return;
        const double dx = double(u / plane_ - v / plane_) * spacing_[0];
        const double dy = double(u % plane_ / dims_[2] - v % plane_ / dims_[2]) * spacing_[1];
        const double dz = double(u % dims_[2] - v % dims_[2]) * spacing_[2];
        const double step = std::sqrt(dx * dx + dy * dy + dz * dz) * (1.0 + 1e-9);
        const double r = std::sqrt(valueAtU);
        const double far = r + step;
        high = far * far * (1.0 + 1e-9) + 4.0 * Tolerance(far * far) + 1e-9;
        const double near = r * (1.0 - 1e-9) - step;
        if (near > 0.0)
            low = std::max(low, near * near);
    }

private:
    const uint8_t* mask_;
    int dims_[3];
    double spacing_[3];
    uint8_t bit_;
    std::vector<Column> columns_;
    std::vector<int64_t> offsets_;
    std::vector<double> zTerms_;
    std::vector<int> firstAbove_, lastWithin_;
    int64_t total_ = 0;  // voxels of the box
    double cover_ = 0.0, rounding_ = 0.0, perUnit_ = 0.0;
    int64_t plane_ = 0;
    int reachX_ = 0, reachY_ = 0;
};

}  // namespace

size_t LocalSquaredDistances(const uint8_t* mask, const int dims[3], const double spacing[3], uint8_t featureBit,
                             const int64_t* voxels, size_t count, double nearest, int radius, int64_t budget,
                             double* out, uint8_t* found, int workers, const std::atomic<bool>* cancel)
{
    const double floorSquared = nearest * nearest;
    std::fill(found, found + count, uint8_t(0));
    if (count == 0 || dims[0] <= 0 || dims[1] <= 0 || dims[2] <= 0)
        return 0;
    workers = WorkerCount(workers);
    const VoxelSearch search(mask, dims, spacing, featureBit, radius);
    std::atomic<int64_t> spent{0};
    std::atomic<size_t> settled{0};
    std::vector<SearchWork> work(static_cast<size_t>(workers));
    ForBlocks(
        workers, int64_t(count), 64,
        [&](int64_t begin, int64_t end, int worker) {
            SearchWork& w = work[size_t(worker)];
            int64_t reads = 0;
            size_t done = 0;
            int64_t last = -1;  // the last voxel settled, whose value bounds the next one's
            for (int64_t k = begin; k < end && spent.load(std::memory_order_relaxed) + reads < budget; ++k) {
                const int64_t v = voxels[k];
                double low = floorSquared, high = kInf;
                if (last >= 0)
                    search.BoundsFrom(voxels[last], out[last], v, low, high);
                if (!search.Find(v, low, high, w, out[k], reads))
                    continue;
                found[k] = 1;
                last = k;
                ++done;
                if ((k & 63) == 0 && Cancelled(cancel))
                    break;
            }
            spent.fetch_add(reads, std::memory_order_relaxed);
            settled.fetch_add(done, std::memory_order_relaxed);
        },
        cancel);
    return settled.load();
}

}  // namespace zepris::evaluation
