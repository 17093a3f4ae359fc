// Opening a reviewed 256 x 256 x 256 case of a lesion-wise run (make_eval_dataset,
// zepris-eval --lesions overlap:1 --lesion-maps) as the Enter key does, with
// "Lesion map" off (0: the prediction and its signed-distance surface) and
// on (1: the status map loaded into the third slot, shown in the slices in
// its colours, and one surface per status built in the 3D view).  Needs a
// display: run under xvfb-run.
#include <benchmark/benchmark.h>

#include <FL/Fl.H>
#include <FL/Fl_Check_Button.H>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/MainWindow.h"
#include "app/ReviewWindow.h"
#include "dataset/EvalCli.h"

using namespace zepris;

namespace {

struct RunDir {
    std::string dir;
    ~RunDir()
    {
        std::error_code ignored;
        if (!dir.empty())
            std::filesystem::remove_all(dir, ignored);
    }
};

// One run for every benchmark of the program.
const std::string& LesionRun()
{
    static RunDir holder;
    static std::string run;
    if (!run.empty())
        return run;
    char pattern[] = "/tmp/zepris-bench-lesions-XXXXXX";
    if (!mkdtemp(pattern))
        return run;
    holder.dir = pattern;
    const std::string data = holder.dir + "/data";
    if (std::system((std::string(ZEPRIS_MAKE_EVAL_DATASET) + " " + data + " 6 256 256 256 > /dev/null").c_str()) != 0)
        return run;
    FILE* quiet = std::fopen("/dev/null", "w");
    RunEvalCli({"-q", "-o", holder.dir + "/run", "--manifest", data + "/manifest.csv", "--lesions", "overlap:1",
                "--lesion-maps"},
               quiet, EvalProgress::kNone);
    std::fclose(quiet);
    run = holder.dir + "/run";
    return run;
}

void BM_OpenLesionCase256(benchmark::State& state)
{
    const std::string& run = LesionRun();
    MainWindow window;
    window.ShowAll();
    Fl::check();
    if (run.empty() || !window.OpenEvaluation(run)) {
        state.SkipWithError("no run");
        return;
    }
    ReviewWindow& review = *window.reviewWindow;
    review.lesionMapButton->value(int(state.range(0)));
    std::vector<int> rows;
    for (int r = 0; r < int(review.Shown().size()); ++r)
        if (review.CellText(r, 2) == "ok")
            rows.push_back(r);
    if (rows.size() < 2) {
        state.SkipWithError("too few rows");
        return;
    }
    size_t next = 0;
    for (auto _ : state) {
        review.OpenRow(rows[next++ % rows.size()]);
        Fl::check();
        if (review.StatusText().rfind("Cannot", 0) == 0)
            state.SkipWithError(review.StatusText().c_str());
    }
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
