// Opening a reviewed case in the program: a run of 256 x 256 x 256 NIfTI
// cases (written by make_eval_dataset, measured by zepris-eval) open in the
// Review window; each iteration opens another row as the Enter key does:
// the neutral grey volume and both label images loaded, the pair's placed
// distances measured, the cursor placed, the 3D view's surface and the
// result view updated, and the redraws done.
//
// A slice view's redraw at 512 x 512 (the view 512 x 512 window pixels, the
// slice 512 x 512 voxels, one voxel per pixel), filled (outline:0) and in
// outline mode (outline:1): a new "XY" slice each time, taken from the plane
// copies as the program's views take it (the label image and, in outline
// mode, its segments rebuilt), drawn and finished (glFinish), so that the
// time includes the rendering.  path:0 is the views' redraw
// (SliceRedrawPath::kInPlace: textures refilled in place, the clear and the
// label blend limited to what can change), path:1 the reference way (a new
// texture from the GLU mipmap builder at each upload, a full clear and a
// full blend), measured in the same run as the baseline.  Seven repetitions
// each; run with --benchmark_enable_random_interleaving=true and compare
// the medians.
// Needs a display: run under xvfb-run.
#include <benchmark/benchmark.h>

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/gl.h>

#include <string>

#include "app/MainWindow.h"
#include "app/ReviewWindow.h"
#include "VoxData/LabelVolume.h"
#include "views/ViewState.h"
#include "views/Window2D.h"
#include "ReviewRuns.h"
#include "TempFolder.h"

using namespace zepris;

namespace {

void BM_OpenReviewedCase256(benchmark::State& state)
{
    TempFolder folder("zepris-bench-review");
    const std::string run = MakeReviewedRun256(folder.path, {"-l", "1"});
    MainWindow window;
    if (!ShowRun(state, window, run))
        return;
    // The rows of measured cases, opened in turn.
    OpenMeasuredRowsInTurn(state, *window.reviewWindow);
}

void BM_SliceRedraw512(benchmark::State& state)
{
    const int side = 512, depth = 64;
    LabelVolume volume;
    volume.ResizeAsResult(side, side, depth, 0, 0, 0);
    volume.Release(kCodeGrid);
    volume.Allocate(kGreyGrid);
    volume.Allocate(kLabelGrid);
    uint16_t* grey = volume.GreyShared()->Data();
    uint8_t* labels = volume.LabelGrid().Data();
    // grid[x][y][z], z rows contiguous: three discs per slice that move with z.
    for (int x = 0; x < side; ++x)
        for (int y = 0; y < side; ++y)
            for (int z = 0; z < depth; ++z) {
                const int64_t i = (int64_t(x) * side + y) * depth + z;
                grey[i] = uint16_t((x * 37 + y * 11 + z) * 97);
                uint8_t label = 0;
                for (int k = 0; k < 3; ++k) {
                    const int cx = 128 + 128 * k + z, cy = 256 + 60 * (k - 1), r = 50 + 10 * k;
                    if ((x - cx) * (x - cx) + (y - cy) * (y - cy) < r * r)
                        label = uint8_t(k + 1);
                }
                labels[i] = label;
            }
    Fl_Double_Window frame(side, side, "redraw");
    Window2D* view = new Window2D(0, 0, side, side);
    frame.end();
    view->Register(2);
    ViewState display;
    display.SetLabelOpacity(128);
    view->SetViewState(&display);
    view->SetVolume(&volume);
    PlaneCopies planes;
    view->SetPlaneCopies(&planes);
    view->SetRedrawPath(state.range(1) ? SliceRedrawPath::kReference : SliceRedrawPath::kInPlace);
    frame.show();
    view->show();
    for (int i = 0; i < 20; ++i)  // mapped and drawn once
        Fl::wait(0.02);
    view->InitSlice();
    view->SetOutline(state.range(0) != 0);
    display.SetCursor(side / 2, side / 2, depth - 1);  // the plane copies taken before the timing
    view->redraw();
    Fl::flush();
    int z = 0;
    for (auto _ : state) {
        z = (z + 7) % depth;
        display.SetCursor(side / 2, side / 2, z);
        view->redraw();
        Fl::flush();
        view->make_current();
        glFinish();
    }
    state.counters["segments"] = double(view->Outlines().size());
}

}  // namespace

BENCHMARK(BM_SliceRedraw512)
    ->ArgNames({"outline", "path"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(7);
BENCHMARK(BM_OpenReviewedCase256)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8)->Repetitions(3);
BENCHMARK_MAIN();
