#include "SurfaceDistances.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <new>

#include "DistanceTransform.h"
#include "Workers.h"

namespace zepris::eval {
namespace {

// Square roots of the transform at the voxels carrying `bit`, in frame order
// (worker chunks are concatenated in order), then sorted.
std::vector<double> Sample(const BoundaryMask& m, const double* squared, uint8_t bit, int workers)
{
    const int64_t plane = int64_t(m.dims[1]) * m.dims[2];
    std::vector<std::vector<double>> parts(static_cast<size_t>(workers));
    ForChunks(workers, m.dims[0], [&](int64_t begin, int64_t end, int w) {
        std::vector<double>& part = parts[size_t(w)];
        for (int64_t i = begin * plane; i < end * plane; ++i)
            if (m.bits[size_t(i)] & bit)
                part.push_back(std::sqrt(squared[i]));
    });
    std::vector<double> all;
    size_t total = 0;
    for (const auto& p : parts)
        total += p.size();
    all.reserve(total);
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    std::sort(all.begin(), all.end());
    return all;
}

}  // namespace

bool ComputeSurfaceDistances(const LabelView& ref, const LabelView& test, const LabelSet& labels, const VoxelBox& box,
                             int workers, SurfaceDistances& out)
{
    workers = WorkerCount(workers);
    out.referenceToTest.clear();
    out.testToReference.clear();
    BoundaryMask m;
    if (!BuildBoundaryMask(ref, test, labels, box.Grown(1, ref.dims), workers, m))
        return false;
    out.boxVoxels = m.box.VoxelCount();
    if (m.referenceBoundary == 0 && m.testBoundary == 0)
        return true;
    constexpr double kInf = std::numeric_limits<double>::infinity();
    if (m.referenceBoundary == 0 || m.testBoundary == 0) {
        out.referenceToTest.assign(size_t(m.referenceBoundary), kInf);
        out.testToReference.assign(size_t(m.testBoundary), kInf);
        return true;
    }
    std::unique_ptr<double[]> squared(new (std::nothrow) double[size_t(out.boxVoxels)]);
    if (!squared)
        return false;
    try {
        SquaredDistanceTransform(m.bits.data(), m.dims, m.spacing, kTestBoundary, m.referenceRows.data(),
                                 squared.get(), workers);
        out.referenceToTest = Sample(m, squared.get(), kReferenceBoundary, workers);
        SquaredDistanceTransform(m.bits.data(), m.dims, m.spacing, kReferenceBoundary, m.testRows.data(),
                                 squared.get(), workers);
        out.testToReference = Sample(m, squared.get(), kTestBoundary, workers);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

}  // namespace zepris::eval
