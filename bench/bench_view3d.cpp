// Frames of the 3D view on the brain of the large demo study (label 1 of
// user1_seg1, 256 x 256 x 200 voxels, painted as code 64 and built with the
// Options defaults), drawn into an off-screen OpenGL context with the view's
// projection, lights and scene transform, the scene turned a little at every
// frame as during a trackball drag; one frame per iteration including
// glFinish.  Needs an X display (xvfb-run).
//
//   Strips        the baseline: every strip point sent with its colour and
//                 normal (glBegin/glEnd), codes looked up at every frame
//   Immediate     SurfaceSet::Draw: codes and colours made at every frame,
//                 the triangle list drawn from vertex arrays
//   Renderer      the view's way: the vertex codes looked up and compared,
//                 the colours kept, the triangle list drawn from arrays
//   Coarse        the coarse copy drawn during drags
//   Recolour      the codes change at every frame (as after "Update Color"):
//                 the colours are made again at every frame
//   CodeCheck     the per-frame code lookup and comparison alone (no GL)
//
// Run with --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// for medians.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "DemoBrain.h"
#include "OffscreenGl.h"
#include "VoxData/LabelVolume.h"
#include "view3d/Camera3D.h"
#include "view3d/CoarseMesh.h"
#include "view3d/MeshArrays.h"
#include "view3d/SurfaceColor.h"
#include "view3d/SurfaceRenderer.h"
#include "view3d/SurfaceSet.h"
#include "view3d/Trackball.h"

using namespace zepris;

namespace {

const SurfaceSet* BrainSurface()
{
    static std::unique_ptr<SurfaceSet> set;
    LabelVolume* brain = DemoBrain();
    if (!set && brain) {
        set = std::make_unique<SurfaceSet>();
        if (set->Build(*brain, 1, SurfaceOptions()) != 1)
            set.reset();
    }
    return set.get();
}

const float kSpacing[3] = {0.9375f, 0.9375f, 1.0f};

// The view's projection and lights for the brain's grid.
Camera3D SetUpView(const LabelVolume& v)
{
    Camera3D camera;
    const int dims[3] = {v.DimX(), v.DimY(), v.DimZ()};
    SetUpCamera(camera, dims, kSpacing);
    double projection[16];
    OrthoMatrix(ProjectionBox(camera), projection);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(projection);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    ApplySurfaceLighting();
    return camera;
}

enum DrawWay { STRIPS, IMMEDIATE, RENDERER, RECOLOUR, COARSE };

void RunFrames(benchmark::State& state, DrawWay way)
{
    const SurfaceSet* set = BrainSurface();
    LabelVolume* brain = DemoBrain();
    if (!set) {
        state.SkipWithError("cannot build the surface of the large demo study");
        return;
    }
    // One context for every run (X servers do not like a burst of pbuffers).
    static test::OffscreenGl gl(800, 800);
    if (!gl.Ok()) {
        state.SkipWithError("no X display with GLX pbuffers (run under xvfb-run)");
        return;
    }
    const int w = int(state.range(0)), h = int(state.range(1));
    glViewport(0, 0, w, h);
    const Camera3D camera = SetUpView(*brain);
    SurfaceRenderer list;
    Trackball ball;
    ball.StartRotation(w / 2, h / 2, w, w);
    int frame = 0;
    // A voxel that colours surface points: flipping its code between 64 and
    // 128 changes the picture a little at every frame.
    const SurfaceMesh& mesh = set->Slot(1);
    const int vx = int(mesh.points[0] + 0.5f), vy = int(mesh.points[1] + 0.5f), vz = int(mesh.points[2] + 0.5f);
    std::vector<uint8_t> codes(size_t(mesh.PointCount()));
    for (auto _ : state) {
        ball.RotationStep(w / 2 + (++frame % 50), h / 2, w, w);
        double scene[16];
        SceneMatrix(0.0f, 0.0f, camera.centre, ball.Matrix(), scene);
        ScaleBySpacing(scene, kSpacing);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glLoadMatrixd(scene);
        if (way == STRIPS) {
            VertexCodes(*set->Source(1), mesh.points.data(), codes.size(), codes.data());
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            for (size_t st = 0; st + 1 < mesh.stripStarts.size(); ++st) {
                glBegin(GL_TRIANGLE_STRIP);
                for (int64_t i = mesh.stripStarts[st]; i < mesh.stripStarts[st + 1]; ++i) {
                    const size_t j = size_t(mesh.stripIndices[size_t(i)]);
                    const float* rgb = set->ColorEntry(codes[j]);
                    glColor4f(rgb[0], rgb[1], rgb[2], 1.0f);
                    glNormal3fv(&mesh.normals[j * 3]);
                    glVertex3fv(&mesh.points[j * 3]);
                }
                glEnd();
            }
            glDisable(GL_BLEND);
        } else if (way == IMMEDIATE) {
            set->Draw(1.0f, 1.0f, 1.0f);
        } else {
            if (way == RECOLOUR)
                brain->SetCode(vx, vy, vz, (frame & 1) ? 128 : 64);
            if (way == COARSE)
                list.DrawCoarse(*set, 1, 1.0f, 1.0f, 1.0f);
            else
                list.Draw(*set, 1, 1.0f, 1.0f, 1.0f);
        }
        glFinish();
    }
    brain->SetCode(vx, vy, vz, 64);
    const int64_t lit = test::RedPixels(w, h);
    if (lit == 0)
        state.SkipWithError("nothing was drawn");
    state.counters["lit_pixels"] = double(lit);
    state.counters["strip_points"] = double(mesh.stripIndices.size());
    state.counters["colour_rebuilds"] = double(list.ColourRebuilds());
    state.counters["triangles"] = double(way == COARSE ? list.Coarse(1).TriangleCount() : StripTriangles(mesh));
    list.Release();
}

void BM_FrameStrips(benchmark::State& state)
{
    RunFrames(state, STRIPS);
}

void BM_FrameImmediate(benchmark::State& state)
{
    RunFrames(state, IMMEDIATE);
}

void BM_FrameRenderer(benchmark::State& state)
{
    RunFrames(state, RENDERER);
}

void BM_FrameRecolour(benchmark::State& state)
{
    RunFrames(state, RECOLOUR);
}

void BM_FrameCoarse(benchmark::State& state)
{
    RunFrames(state, COARSE);
}

// Making the coarse copy of the surface (once per built surface, at the
// first frame of the first drag).
void BM_ClusterMesh(benchmark::State& state)
{
    const SurfaceSet* set = BrainSurface();
    if (!set) {
        state.SkipWithError("cannot build the surface of the large demo study");
        return;
    }
    CoarseMesh coarse;
    for (auto _ : state)
        ClusterMesh(set->Slot(1), SurfaceRenderer::kCoarseCell, coarse);
    state.counters["triangles"] = double(coarse.TriangleCount());
}

// The lookup and comparison that every display-list frame makes.
void BM_CodeCheck(benchmark::State& state)
{
    const SurfaceSet* set = BrainSurface();
    if (!set) {
        state.SkipWithError("cannot build the surface of the large demo study");
        return;
    }
    const SurfaceMesh& mesh = set->Slot(1);
    const size_t n = size_t(mesh.PointCount());
    std::vector<uint8_t> before(n), now(n);
    VertexCodes(*set->Source(1), mesh.points.data(), n, before.data());
    for (auto _ : state) {
        VertexCodes(*set->Source(1), mesh.points.data(), n, now.data());
        benchmark::DoNotOptimize(std::equal(before.begin(), before.end(), now.begin()));
    }
    state.counters["points"] = double(n);
}

// Frames of 215 x 200 (the view's size) and 800 x 800 pixels.
void FrameSizes(benchmark::internal::Benchmark* b)
{
    b->Args({215, 200})
        ->Args({800, 800})
        ->Iterations(20)
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime()
        ->UseRealTime();
}

}  // namespace

BENCHMARK(BM_FrameStrips)->Apply(FrameSizes);
BENCHMARK(BM_FrameImmediate)->Apply(FrameSizes);
BENCHMARK(BM_FrameRenderer)->Apply(FrameSizes);
BENCHMARK(BM_FrameCoarse)->Apply(FrameSizes);
BENCHMARK(BM_ClusterMesh)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameRecolour)
    ->Args({215, 200})
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_CodeCheck)->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
