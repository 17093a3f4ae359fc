#include "DistanceTransform.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "Envelope.h"
#include "LocalDistances.h"
#include "Workers.h"
#include "kernels/BigBlock.h"

namespace zepris::evaluation {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
// Rows of the strided passes are handled this many at a time: neighbouring
// z values share cache lines, so gathering them together reads whole lines.
constexpr int kLanes = 8;
// Planes of rows a worker takes at a time in the y and x passes.
constexpr int64_t kBlockRows = 4;

// Scratch of one worker for rows of up to n values.
struct EnvelopeWork {
    std::vector<int> apex;         // positions of the parabolas of the envelope
    std::vector<double> startNum;  // parabola k takes over at apex[k-1] + startNum[k] / startDen[k]
    std::vector<double> startDen;
    std::vector<double> in, out;  // kLanes rows of n values, lane-major
    explicit EnvelopeWork(int n)
        : apex(size_t(n)), startNum(size_t(n)), startDen(size_t(n)), in(size_t(n) * kLanes), out(size_t(n) * kLanes)
    {
    }
};

// Lower envelope of the parabolas f[p] + (s*(q - p))^2 over the positions p
// where f is finite, sampled at q = 0..n-1 (Envelope.h).
void Envelope(const double* f, int n, double s, EnvelopeWork& w, double* d)
{
    const int* apex = w.apex.data();
    const double* num = w.startNum.data();
    const double* den = w.startDen.data();
    const DenseRow row{f};
    int k = BuildEnvelope(row, n, s, w.apex.data(), w.startNum.data(), w.startDen.data());
    if (k < 0) {
        std::fill(d, d + n, kInf);
        return;
    }
    const int last = k;
    k = 0;
    for (int q = 0; q < n; ++q) {
        while (k < last && TakesOver(row, apex, num, den, k, q))
            ++k;
        const double t = double(q - apex[k]) * s;
        d[q] = f[apex[k]] + t * t;
    }
}

// The envelope of Envelope, asked only at the ascending positions
// queries[0..count): at[j] is the position of the parabola that is lowest at
// queries[j] (-1 when f holds no finite value), so that the value there is
// f[apex] + ((q - apex) * s)^2 as Envelope computes it.  The walk along the
// envelope makes the same comparisons as Envelope's sampling loop at those
// positions, so it picks the same one.
void EnvelopeApexAt(const double* f, int n, double s, EnvelopeWork& w, const int* queries, size_t count, int* at)
{
    const int* apex = w.apex.data();
    const double* num = w.startNum.data();
    const double* den = w.startDen.data();
    const DenseRow row{f};
    int k = BuildEnvelope(row, n, s, w.apex.data(), w.startNum.data(), w.startDen.data());
    if (k < 0) {
        std::fill(at, at + count, -1);
        return;
    }
    const int last = k;
    k = 0;
    for (size_t j = 0; j < count; ++j) {
        const int q = queries[j];
        while (k < last && TakesOver(row, apex, num, den, k, q))
            ++k;
        at[j] = apex[k];
    }
}

// Along z: the distance to the nearest feature of the same row.
void RowPass(const uint8_t* mask, const int dims[3], double s, uint8_t bit, double* out, int workers,
             const std::atomic<bool>* cancel)
{
    const int nz = dims[2];
    ForChunks(workers, int64_t(dims[0]) * dims[1], [&](int64_t begin, int64_t end, int) {
        for (int64_t r = begin; r < end && !Cancelled(cancel); ++r) {
            const uint8_t* m = mask + r * nz;
            double* o = out + r * nz;
            int last = -1;
            for (int z = 0; z < nz; ++z) {
                if (m[z] & bit)
                    last = z;
                o[z] = last < 0 ? kInf : double(z - last);
            }
            int next = -1;
            for (int z = nz - 1; z >= 0; --z) {
                if (m[z] & bit)
                    next = z;
                const double k = next < 0 ? o[z] : std::min(o[z], double(next - z));
                const double t = k * s;
                o[z] = t * t;
            }
        }
    });
}

// Runs the envelope over `lanes` neighbouring rows (consecutive z) of n
// values `stride` apart, starting at out + base.
void Lanes(double* out, int64_t base, int lanes, int n, int64_t stride, double s, EnvelopeWork& w)
{
    double* in = w.in.data();
    double* res = w.out.data();
    for (int i = 0; i < n; ++i) {
        const double* src = out + base + i * stride;
        for (int b = 0; b < lanes; ++b)
            in[size_t(b) * n + i] = src[b];
    }
    for (int b = 0; b < lanes; ++b)
        Envelope(in + size_t(b) * n, n, s, w, res + size_t(b) * n);
    for (int i = 0; i < n; ++i) {
        double* dst = out + base + i * stride;
        for (int b = 0; b < lanes; ++b)
            dst[b] = res[size_t(b) * n + i];
    }
}

}  // namespace

void SquaredDistanceTransform(const uint8_t* mask, const int dims[3], const double spacing[3], uint8_t featureBit,
                              const uint8_t* neededRows, double* out, int workers, const std::atomic<bool>* cancel)
{
    const int nx = dims[0], ny = dims[1], nz = dims[2];
    if (nx <= 0 || ny <= 0 || nz <= 0)
        return;
    workers = WorkerCount(workers);
    RowPass(mask, dims, spacing[2], featureBit, out, workers, cancel);
    if (Cancelled(cancel))
        return;

    // Along y: rows (x, ., z), nz apart.
    // Scratch per worker, made by the worker on its first block.
    std::vector<std::unique_ptr<EnvelopeWork>> scratch(static_cast<size_t>(workers));
    auto work = [&scratch](int worker, int n) -> EnvelopeWork& {
        auto& w = scratch[size_t(worker)];
        if (!w || int(w->apex.size()) < n)
            w = std::make_unique<EnvelopeWork>(n);
        return *w;
    };
    ForBlocks(
        workers, nx, kBlockRows,
        [&](int64_t begin, int64_t end, int worker) {
            EnvelopeWork& w = work(worker, ny);
            for (int64_t x = begin; x < end; ++x)
                for (int z = 0; z < nz; z += kLanes)
                    Lanes(out, x * ny * nz + z, std::min(kLanes, nz - z), ny, nz, spacing[1], w);
        },
        cancel);
    if (Cancelled(cancel))
        return;

    // Along x: rows (., y, z), ny*nz apart; only the needed ones.
    const int64_t plane = int64_t(ny) * nz;
    // Only some rows are needed, and they gather where the objects are, so
    // the workers take small blocks in turn rather than equal halves.
    ForBlocks(
        workers, ny, kBlockRows,
        [&](int64_t begin, int64_t end, int worker) {
            EnvelopeWork& w = work(worker, nx);
            for (int64_t y = begin; y < end; ++y)
                for (int z = 0; z < nz; z += kLanes) {
                    const int lanes = std::min(kLanes, nz - z);
                    if (neededRows) {
                        const uint8_t* flags = neededRows + y * nz + z;
                        if (std::none_of(flags, flags + lanes, [](uint8_t f) { return f != 0; }))
                            continue;
                    }
                    Lanes(out, y * nz + z, lanes, nx, plane, spacing[0], w);
                }
        },
        cancel);
}

namespace {

// Voxel reads the searches near the voxels asked for may make, per voxel
// of the box, before the rest is left to the passes.
constexpr int64_t kLocalReadsPerBoxVoxel = 8;

// The z pass's value of a voxel from its offset: ((k * s)^2, +inf for none),
// as RowPass computes it.
inline double ZValue(int16_t offset, double s)
{
    if (offset < 0)
        return kInf;
    const double t = double(offset) * s;
    return t * t;
}

// SquaredDistancesAt by passes over the box, plane by plane.
bool PlaneByPlane(const uint8_t* mask, const int dims[3], const double spacing[3], uint8_t featureBit,
                  const int64_t* voxels, size_t count, double* out, int workers, const std::atomic<bool>* cancel)
{
    const int nx = dims[0], ny = dims[1], nz = dims[2];
    const int64_t plane = int64_t(ny) * nz;
    const size_t total = size_t(nx) * size_t(plane);
    try {
        if (nx > 32767 || ny > 32767 || nz > 32767) {
            std::vector<uint8_t> rows(size_t(plane), 0);
            for (size_t k = 0; k < count; ++k)
                rows[size_t(voxels[k] % plane)] = 1;
            const TypedBlock<double> map = AllocateZeroed<double>(total);
            if (!map)
                return false;
            SquaredDistanceTransform(mask, dims, spacing, featureBit, rows.data(), map.get(), workers, cancel);
            for (size_t k = 0; k < count; ++k)
                out[k] = map[size_t(voxels[k])];
            return !Cancelled(cancel);
        }
        // The rows (y, z) of the x pass that hold a voxel asked for, in
        // ascending row index: rowStart[r] .. rowStart[r + 1] index `order`
        // (positions k) for row r, and rowId[r] numbers the needed rows.
        std::vector<uint32_t> rowStart(size_t(plane) + 1, 0);
        for (size_t k = 0; k < count; ++k)
            ++rowStart[size_t(voxels[k] % plane) + 1];
        for (size_t r = 0; r < size_t(plane); ++r)
            rowStart[r + 1] += rowStart[r];
        std::vector<uint32_t> order(count), fill(rowStart.begin(), rowStart.end() - 1);
        for (size_t k = 0; k < count; ++k)
            order[fill[size_t(voxels[k] % plane)]++] = uint32_t(k);
        fill = std::vector<uint32_t>();
        std::vector<int64_t> neededRows;  // row index y * nz + z of each needed row
        for (size_t r = 0; r < size_t(plane); ++r)
            if (rowStart[r + 1] > rowStart[r])
                neededRows.push_back(int64_t(r));
        // For each z, the y of its needed rows (ascending) and their numbers.
        std::vector<std::vector<int>> ysAt(static_cast<size_t>(nz));
        std::vector<std::vector<uint32_t>> idsAt(static_cast<size_t>(nz));
        for (size_t id = 0; id < neededRows.size(); ++id) {
            const size_t z = size_t(neededRows[id] % nz);
            ysAt[z].push_back(int(neededRows[id] / nz));
            idsAt[z].push_back(uint32_t(id));
        }
        // The x pass's input of every needed row: value[id * nx + x], the y
        // pass's squared distance at (x, y, z), written plane by plane.
        std::vector<double> value(neededRows.size() * size_t(nx));
        const double sz = spacing[2], sy = spacing[1];

        // Plane by plane (x): along z the offset of the nearest feature of
        // each row, then along y, for the z that hold a needed row, the row
        // holding the lowest parabola at each needed y.  A worker's plane
        // stays in its cache.
        struct PlaneWork {
            std::vector<int16_t> zOffset;
            std::vector<double> in;
            std::vector<int> at;
            EnvelopeWork rows;
            PlaneWork(int ny, int nz) : zOffset(size_t(ny) * nz), in(size_t(ny)), at(size_t(ny)), rows(ny) {}
        };
        std::vector<std::unique_ptr<PlaneWork>> planes(static_cast<size_t>(workers));
        ForBlocks(
            workers, nx, 1,
            [&](int64_t x, int64_t, int worker) {
                auto& pw = planes[size_t(worker)];
                if (!pw)
                    pw = std::make_unique<PlaneWork>(ny, nz);
                int16_t* zOffset = pw->zOffset.data();
                for (int y = 0; y < ny; ++y) {
                    const uint8_t* m = mask + x * plane + int64_t(y) * nz;
                    int16_t* o = zOffset + int64_t(y) * nz;
                    int last = -1;
                    for (int z = 0; z < nz; ++z) {
                        if (m[z] & featureBit)
                            last = z;
                        o[z] = int16_t(last < 0 ? -1 : z - last);
                    }
                    int next = -1;
                    for (int z = nz - 1; z >= 0; --z) {
                        if (m[z] & featureBit)
                            next = z;
                        if (next >= 0 && (o[z] < 0 || next - z < o[z]))
                            o[z] = int16_t(next - z);
                    }
                }
                double* in = pw->in.data();
                int* at = pw->at.data();
                for (int z = 0; z < nz; ++z) {
                    const std::vector<int>& ys = ysAt[size_t(z)];
                    if (ys.empty())
                        continue;
                    for (int i = 0; i < ny; ++i)
                        in[i] = ZValue(zOffset[int64_t(i) * nz + z], sz);
                    EnvelopeApexAt(in, ny, sy, pw->rows, ys.data(), ys.size(), at);
                    const std::vector<uint32_t>& ids = idsAt[size_t(z)];
                    for (size_t j = 0; j < ys.size(); ++j) {
                        double& v = value[size_t(ids[j]) * size_t(nx) + size_t(x)];
                        if (at[j] < 0) {
                            v = kInf;
                            continue;
                        }
                        const double f = ZValue(zOffset[int64_t(at[j]) * nz + z], sz);
                        const double t = double(ys[j] - at[j]) * sy;
                        v = f + t * t;
                    }
                }
            },
            cancel);
        if (Cancelled(cancel))
            return false;

        // Along x: the needed rows, each from its gathered values.
        std::vector<std::unique_ptr<EnvelopeWork>> rowWork(static_cast<size_t>(workers));
        std::vector<std::vector<double>> results(static_cast<size_t>(workers));
        ForBlocks(
            workers, int64_t(neededRows.size()), 16,
            [&](int64_t begin, int64_t end, int worker) {
                auto& w = rowWork[size_t(worker)];
                if (!w)
                    w = std::make_unique<EnvelopeWork>(nx);
                std::vector<double>& res = results[size_t(worker)];
                res.resize(size_t(nx));
                for (int64_t id = begin; id < end; ++id) {
                    Envelope(value.data() + size_t(id) * size_t(nx), nx, spacing[0], *w, res.data());
                    const size_t r = size_t(neededRows[size_t(id)]);
                    for (uint32_t j = rowStart[r]; j < rowStart[r + 1]; ++j) {
                        const uint32_t k = order[j];
                        out[k] = res[size_t(voxels[k] / plane)];
                    }
                }
            },
            cancel);
        return !Cancelled(cancel);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace

bool SquaredDistancesAt(const uint8_t* mask, const int dims[3], const double spacing[3], uint8_t featureBit,
                        const int64_t* voxels, size_t count, double* out, int workers, const std::atomic<bool>* cancel,
                        double nearest)
{
    const int nx = dims[0], ny = dims[1], nz = dims[2];
    if (count == 0 || nx <= 0 || ny <= 0 || nz <= 0)
        return !Cancelled(cancel);
    workers = WorkerCount(workers);
    if (nx > 32767 || ny > 32767 || nz > 32767)
        return PlaneByPlane(mask, dims, spacing, featureBit, voxels, count, out, workers, cancel);
    try {
        // The search near each voxel first; the passes for the voxels it
        // leaves.  A read of the search costs about a thirtieth of what
        // the passes spend on a voxel of the box.
        std::vector<uint8_t> found(count);
        const int64_t budget = kLocalReadsPerBoxVoxel * int64_t(nx) * ny * nz;
        const size_t settled = LocalSquaredDistances(mask, dims, spacing, featureBit, voxels, count, nearest,
                                                     kLocalRadius, budget, out, found.data(), workers, cancel);
        if (Cancelled(cancel))
            return false;
        if (settled == count)
            return true;
        std::vector<int64_t> rest;
        std::vector<size_t> where;
        for (size_t k = 0; k < count; ++k)
            if (!found[k]) {
                rest.push_back(voxels[k]);
                where.push_back(k);
            }
        std::vector<double> values(rest.size());
        if (!PlaneByPlane(mask, dims, spacing, featureBit, rest.data(), rest.size(), values.data(), workers, cancel))
            return false;
        for (size_t k = 0; k < rest.size(); ++k)
            out[where[k]] = values[k];
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace zepris::evaluation
