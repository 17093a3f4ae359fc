// Loading a study of one grey image and four segmentations of 6.9 M voxels
// each (the medium demo study): the core's reading of the files alone, and
// the whole "Selection File" command of the main window (reading, menus,
// label scan, registration of the views, redraws).  The difference is what
// the program adds to the reading.  Needs a display: run under xvfb-run,
// with --benchmark_out=FILE to keep the report apart from the loaders'
// console lines.
#include <benchmark/benchmark.h>

#include <FL/Fl.H>

#include <memory>
#include <string>

#include "VoxData/StudyLoader.h"
#include "app/MainWindow.h"
#include "views/ViewState.h"

using namespace zepris;

namespace {

const std::string kStudy = std::string(ZEPRIS_DEMO_MEDIUM_DIR) + "/study.zpr";

void BM_ReadStudyFiles(benchmark::State& state)
{
    ScriptPlan plan;
    if (ReadScriptPlan(kStudy.c_str(), plan) != 1)
        state.SkipWithError("no study list");
    for (auto _ : state) {
        StudyVolumes study;
        GreyDialogFields fields;
        if (LoadScriptPlan(plan, study, fields, {}) != 1)
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(study.volumes.data());
        state.PauseTiming();
        study.Clear();
        state.ResumeTiming();
    }
}

void BM_LoadStudyCommand(benchmark::State& state)
{
    MainWindow window;
    window.ShowAll();
    Fl::check();
    for (auto _ : state) {
        window.LoadScriptFile(kStudy);
        Fl::check();  // the redraws the load asked for
        if (window.session.volumeCount != 4)
            state.SkipWithError("load failed");
    }
}

}  // namespace

BENCHMARK(BM_ReadStudyFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_LoadStudyCommand)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK_MAIN();
