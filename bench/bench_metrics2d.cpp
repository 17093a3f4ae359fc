// The slice metrics on a 512 x 512 slice: every 2D command as the result
// view runs it, on two raters' outlines of an irregular blob about 430 pixels
// across (labels 0 and 2), so the contour needs more than the 300 sweeps the
// propagation is allowed.  Slice extraction from a volume is measured apart.
// BM_PlainSweeps times the propagation done as 300 full sweeps over the
// slice, for comparison with the queued propagation inside BM_Complexity.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "VoxData/LabelVolume.h"
#include "metrics2d/ContourComplexity.h"
#include "metrics2d/SliceDistance.h"
#include "metrics2d/SliceOverlap.h"

using namespace zepris;

namespace {

const int kSide = 512;
const int kLabel = 2;

// A blob whose radius wobbles with the angle; `shift` and `phase` make the
// raters differ.
std::vector<uint8_t> Blob(double shift, double phase)
{
    std::vector<uint8_t> s(size_t(kSide) * kSide, 0);
    const double cc = 256 + shift, cr = 250 - shift / 2;
    for (int c = 0; c < kSide; ++c)
        for (int r = 0; r < kSide; ++r) {
            const double dc = c - cc, dr = r - cr, a = std::atan2(dr, dc);
            const double radius =
                190 + 22 * std::sin(5 * a + phase) + 10 * std::cos(11 * a + 0.7) + 4 * std::sin(23 * a + 2 * phase);
            if (dc * dc + dr * dr <= radius * radius)
                s[size_t(c) + size_t(r) * kSide] = kLabel;
        }
    return s;
}

struct Study {
    std::vector<std::vector<uint8_t>> slices;  // 2 users x 3 segmentations
    std::vector<const uint8_t*> pointers;
    Study()
    {
        for (int i = 0; i < 6; ++i)
            slices.push_back(Blob(1.5 * i, 0.08 * i));
        for (const auto& s : slices)
            pointers.push_back(s.data());
    }
    const uint8_t* A() const { return pointers[0]; }
    const uint8_t* B() const { return pointers[3]; }
};

const Study& TheStudy()
{
    static const Study study;
    return study;
}

void BM_OverlayResult(benchmark::State& state)
{
    const Study& s = TheStudy();
    SliceWork work;
    for (auto _ : state)
        benchmark::DoNotOptimize(ComputeOverlap(kSide, kSide, s.A(), s.B(), kLabel, OVERLAP_BY_AVERAGE, work));
}

void BM_Overlay2D(benchmark::State& state)
{
    const Study& s = TheStudy();
    SliceWork work;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ComputeOverlap(kSide, kSide, s.A(), s.B(), kLabel, OVERLAP_BY_AVERAGE, work));
        benchmark::DoNotOptimize(ShowOverlay2D(kSide, kSide, s.B(), kLabel, work));
    }
}

void BM_OverlayIntra(benchmark::State& state)
{
    const Study& s = TheStudy();
    SliceWork work;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ComputeOverlap(kSide, kSide, s.A(), s.B(), kLabel, OVERLAP_BY_AVERAGE, work));
        benchmark::DoNotOptimize(ComputeProbabilityIntra(kSide, kSide, s.pointers, 2, 3, 0, kLabel, work));
    }
}

void BM_OverlayInter(benchmark::State& state)
{
    const Study& s = TheStudy();
    SliceWork work;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ComputeOverlap(kSide, kSide, s.A(), s.B(), kLabel, OVERLAP_BY_AVERAGE, work));
        benchmark::DoNotOptimize(ComputeProbabilityInter(kSide, kSide, s.pointers, 2, 3, kLabel, work));
    }
}

void BM_Complexity(benchmark::State& state)
{
    const Study& s = TheStudy();
    SliceWork work;
    ContourResult r;
    for (auto _ : state) {
        r = ComputeComplexity(kSide, kSide, s.A(), kLabel, work);
        benchmark::DoNotOptimize(r);
    }
    state.counters["contour"] = r.contour_pixels;
    state.counters["numbered"] = r.chain_pixels;
}

void BM_AreaPerimeter(benchmark::State& state)
{
    const Study& s = TheStudy();
    SliceWork work;
    for (auto _ : state)
        benchmark::DoNotOptimize(ComputeAreaPerimeter(kSide, kSide, s.A(), s.B(), kLabel, work));
}

void BM_Danielsson2D(benchmark::State& state)
{
    const Study& s = TheStudy();
    SliceWork work;
    for (auto _ : state)
        benchmark::DoNotOptimize(ShowDistanceMap2D(kSide, kSide, s.A(), kLabel, work));
}

void BM_Haussdorf(benchmark::State& state)
{
    const Study& s = TheStudy();
    SliceWork work;
    for (auto _ : state)
        benchmark::DoNotOptimize(ComputeHausdorff2D(kSide, kSide, s.A(), s.B(), kLabel, 2, work));
}

// The slice the commands read, from a 512 x 512 x 64 volume; orientation 2
// ("XY") gathers one byte per z row, the least favourable layout.
void BM_GetSliceLabels(benchmark::State& state)
{
    LabelVolume owner, volume;
    volume.ShareGeometry(owner, {kSide, kSide, 64}, {0, 0, 0});
    LabelSlice slice;
    for (auto _ : state)
        benchmark::DoNotOptimize(GetSliceLabels(volume, int(state.range(0)), 32, slice));
}

// The propagation as 300 plain sweeps over every interior pixel, starting
// from the numbering the command leaves after its first step.
void BM_PlainSweeps(benchmark::State& state)
{
    const Study& s = TheStudy();
    SliceWork work;
    ComputeComplexity(kSide, kSide, s.A(), kLabel, work);
    const int H = kSide;
    std::vector<int32_t> image(work.result_image), start(work.chain_order.size(), 0);
    int origin = -1, second = -1;
    for (size_t i = 0; i < start.size(); ++i) {
        if (work.chain_order[i] == 1)
            origin = int(i);
        if (work.chain_order[i] == 2)
            second = int(i);
    }
    start[size_t(origin)] = 1;
    start[size_t(second)] = 2;
    const int around[8] = {-H - 1, -H + 1, H + 1, H - 1, -H, 1, H, -1};
    std::vector<int32_t> order;
    for (auto _ : state) {
        order = start;
        for (int sweep = 0; sweep < CONTOUR_SWEEPS; ++sweep)
            for (int c = 1; c < kSide - 1; ++c)
                for (int r = 1; r < kSide - 1; ++r) {
                    const int p = c * H + r;
                    if (p == origin || image[size_t(p)] == 0 || order[size_t(p)] == 0)
                        continue;
                    for (int offset : around)
                        if (image[size_t(p + offset)] == RESULT_CONTOUR && order[size_t(p + offset)] == 0)
                            order[size_t(p + offset)] = order[size_t(p)] + 1;
                }
        benchmark::DoNotOptimize(order.data());
    }
    int same = 0;
    for (size_t i = 0; i < order.size(); ++i)
        same += order[i] == work.chain_order[i];
    state.counters["same_numbers"] = same == int(order.size());
}

}  // namespace

BENCHMARK(BM_OverlayResult)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Overlay2D)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OverlayIntra)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OverlayInter)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Complexity)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AreaPerimeter)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Danielsson2D)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Haussdorf)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GetSliceLabels)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PlainSweeps)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
