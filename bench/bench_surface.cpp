// The surface build on the large demo study: label 1 of user1_seg1 (the
// brain, 256 x 256 x 200 voxels) painted as code 64 into a result volume, as
// a metric paints one, then SurfaceSet::Build with the Options defaults
// (smoothing on, decimation off), without smoothing, and with decimation.
// Run with --benchmark_repetitions=5 for medians.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "VoxData/GiplIO.h"
#include "VoxData/LabelVolume.h"
#include "view3d/SurfaceSet.h"

using namespace zepris;

namespace {

const std::string kDir = ZEPRIS_DEMO_LARGE_DIR;

// The brain of the large demo as a result volume; null when it cannot be read.
const LabelVolume* Brain()
{
    static std::unique_ptr<LabelVolume> result;
    if (result)
        return result.get();
    GreyDialogFields f;
    ReadGiplHeader((kDir + "/grey.gipl").c_str(), f);
    LabelVolume owner, seg;
    if (seg.ShareGeometry(owner, f.dimX, f.dimY, f.dimZ, f.flipX, f.flipY, f.flipZ) != 1 ||
        seg.ReadLabels((kDir + "/user1_seg1.gipl").c_str(), GIPL_HEADER_BYTES) != 1)
        return nullptr;
    auto v = std::make_unique<LabelVolume>();
    if (v->ResizeAsResult(f.dimX, f.dimY, f.dimZ, 0, 0, 0) != 1 || v->NewCodeScalars() != 1)
        return nullptr;
    uint8_t** const* labels = seg.Labels();
    for (int x = 0; x < f.dimX; ++x)
        for (int y = 0; y < f.dimY; ++y)
            for (int z = 0; z < f.dimZ; ++z)
                v->SetCode(x, y, z, labels[x][y][z] == 1 ? 64 : 0);
    v->AttachCodeScalars();
    result = std::move(v);
    return result.get();
}

void RunBuild(benchmark::State& state, const SurfaceOptions& options)
{
    const LabelVolume* brain = Brain();
    if (!brain) {
        state.SkipWithError("cannot read the large demo study");
        return;
    }
    SurfaceSet set;
    for (auto _ : state) {
        if (set.Build(*brain, 1, options) != 1)
            state.SkipWithError("Build failed");
    }
    state.counters["contour_tris"] = double(set.ContourTriangles());
    state.counters["strip_tris"] = double(set.Slot(1).TriangleCount());
    state.counters["strips"] = double(set.Slot(1).StripCount());
    state.counters["points"] = double(set.Slot(1).PointCount());
}

void BM_BuildDefault(benchmark::State& state)
{
    RunBuild(state, SurfaceOptions());
}

void BM_BuildNoSmoothing(benchmark::State& state)
{
    SurfaceOptions o;
    o.smooth = false;
    RunBuild(state, o);
}

void BM_BuildDecimateAndSmooth(benchmark::State& state)
{
    SurfaceOptions o;
    o.decimate = true;
    RunBuild(state, o);
}

}  // namespace

BENCHMARK(BM_BuildDefault)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BuildNoSmoothing)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BuildDecimateAndSmooth)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
