// The surface build on the large demo study: label 1 of user1_seg1 (the
// brain, 256 x 256 x 200 voxels) painted as code 64 into a result volume, as
// a metric paints one, then SurfaceSet::Build with the Options defaults
// (smoothing on, decimation off), without smoothing, and with decimation.
// With a display (xvfb-run), the draw of the default surface into an
// off-screen OpenGL context the size of the 3D view (215 x 200) and of a
// larger one (800 x 800), lit and projected as the view does it, one frame
// per iteration including glFinish; and of the surface decimated as well.
// Run with --benchmark_repetitions=5 for medians.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "DemoBrain.h"
#include "VoxData/LabelVolume.h"
#include "view3d/SurfaceSet.h"
#ifdef ZEPRIS_BENCH_DRAW
#include <GL/gl.h>

#include <algorithm>

#include "OffscreenGl.h"
#include "view3d/MeshArrays.h"
#endif

using namespace zepris;

namespace {

void RunBuild(benchmark::State& state, const SurfaceOptions& options)
{
    const LabelVolume* brain = DemoBrain();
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

#ifdef ZEPRIS_BENCH_DRAW
// The 3D view's camera (orthographic, twice the half extents dims * spacing
// * 0.7 + 1 around the centre), lights and material; the scene turned by 30
// degrees about x and y and scaled by the voxel spacing.
void SetUpView(const LabelVolume& v, const float spacing[3])
{
    const int d[3] = {v.DimX(), v.DimY(), v.DimZ()};
    double centre[3], half[3];
    for (int a = 0; a < 3; ++a) {
        centre[a] = d[a] * spacing[a] * 0.5;
        half[a] = d[a] * spacing[a] * 0.7 + 1.0;
    }
    const double depth = 2.0 * std::max({d[0], d[1], d[2]}) + 1.0;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(centre[0] - 2 * half[0], centre[0] + 2 * half[0], centre[1] - 2 * half[1], centre[1] + 2 * half[1],
            centre[2] - 2 * depth, centre[2] + 2 * depth);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslated(centre[0], centre[1], centre[2]);
    glRotatef(30.0f, 1.0f, 0.0f, 0.0f);
    glRotatef(30.0f, 0.0f, 1.0f, 0.0f);
    glTranslated(-centre[0], -centre[1], -centre[2]);
    glScalef(spacing[0], spacing[1], spacing[2]);
    ApplySurfaceLighting();
}

// The surface of the brain with the default options (or with decimation on
// too), built once for all draw runs.
const SurfaceSet* BrainSurface(bool decimate)
{
    static std::unique_ptr<SurfaceSet> sets[2];
    std::unique_ptr<SurfaceSet>& set = sets[decimate ? 1 : 0];
    const LabelVolume* brain = DemoBrain();
    if (!set && brain) {
        set = std::make_unique<SurfaceSet>();
        SurfaceOptions o;
        o.decimate = decimate;
        if (set->Build(*brain, 1, o) != 1)
            set.reset();
    }
    return set.get();
}

void RunDraw(benchmark::State& state, bool decimate)
{
    const SurfaceSet* set = BrainSurface(decimate);
    if (!set) {
        state.SkipWithError("cannot build the surface of the large demo study");
        return;
    }
    // One context for every run (made once: X servers do not like a burst
    // of pbuffers), drawn into a viewport of the size asked for.
    static zepris::test::OffscreenGl gl(800, 800);
    if (!gl.Ok()) {
        state.SkipWithError("no X display with GLX pbuffers (run under xvfb-run)");
        return;
    }
    const int w = int(state.range(0)), h = int(state.range(1));
    glViewport(0, 0, w, h);
    const float spacing[3] = {0.9375f, 0.9375f, 1.0f};
    SetUpView(*DemoBrain(), spacing);
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        set->Draw(1.0f, 1.0f, 1.0f);
        glFinish();
    }
    const int64_t lit = test::RedPixels(w, h);
    state.counters["lit_pixels"] = double(lit);
    state.counters["strip_points"] = double(set->Slot(1).stripIndices.size());
}

void BM_DrawDefault(benchmark::State& state)
{
    RunDraw(state, false);
}

void BM_DrawDecimated(benchmark::State& state)
{
    RunDraw(state, true);
}
#endif

}  // namespace

#ifdef ZEPRIS_BENCH_DRAW
BENCHMARK(BM_DrawDefault)
    ->Args({215, 200})
    ->Args({800, 800})
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_DrawDecimated)->Args({215, 200})->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif
BENCHMARK(BM_BuildDefault)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BuildNoSmoothing)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BuildDecimateAndSmooth)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
