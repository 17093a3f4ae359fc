// Opening a reviewed 256 x 256 x 256 case of a lesion-wise run (make_eval_dataset,
// zepris-eval --lesions overlap:1 --lesion-maps) as the Enter key does, with
// "Lesion map" off (0: the prediction and its signed-distance surface) and
// on (1: the status map loaded into the third slot, shown in the slices in
// its colours, and one surface per status built in the 3D view).  Needs a
// display: run under xvfb-run.
#include <benchmark/benchmark.h>

#include <FL/Fl.H>
#include <FL/Fl_Check_Button.H>

#include <string>

#include "app/MainWindow.h"
#include "app/ReviewWindow.h"
#include "ReviewRuns.h"
#include "TempFolder.h"

using namespace zepris;

namespace {

// One run for every benchmark of the program.
const std::string& LesionRun()
{
    static TempFolder folder("zepris-bench-lesions");
    static const std::string run = MakeReviewedRun256(folder.path, {"--lesions", "overlap:1", "--lesion-maps"});
    return run;
}

void BM_OpenLesionCase256(benchmark::State& state)
{
    const std::string& run = LesionRun();
    MainWindow window;
    if (!ShowRun(state, window, run))
        return;
    ReviewWindow& review = *window.reviewWindow;
    review.lesionMapButton->value(int(state.range(0)));
    if (!OpenMeasuredRowsInTurn(state, review))
        return;
    state.counters["map_shown"] = window.LesionMapShown() ? 1 : 0;
}

}  // namespace

BENCHMARK(BM_OpenLesionCase256)
    ->ArgName("map")
    ->DenseRange(0, 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(8)
    ->Repetitions(3);
BENCHMARK_MAIN();
