// What the Review window benchmarks share: a measured run to open, and the
// loop that opens its cases one after another.  The including program is
// given ZEPRIS_MAKE_EVAL_DATASET, the path of make_eval_dataset.  Needs a
// display.
#pragma once

#include <benchmark/benchmark.h>

#include <FL/Fl.H>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/MainWindow.h"
#include "app/ReviewWindow.h"
#include "dataset/EvalCli.h"

// Six 256 x 256 x 256 NIfTI cases written by make_eval_dataset into
// `folder`/data, measured by zepris-eval -q with `options` into
// `folder`/run.  The run's folder, or "" when a step failed.
inline std::string MakeReviewedRun256(const std::string& folder, const std::vector<std::string>& options)
{
    if (folder.empty())
        return "";
    const std::string data = folder + "/data", run = folder + "/run";
    if (std::system((std::string(ZEPRIS_MAKE_EVAL_DATASET) + " " + data + " 6 256 256 256 > /dev/null").c_str()) != 0)
        return "";
    std::vector<std::string> args = {"-q", "-o", run, "--manifest", data + "/manifest.csv"};
    args.insert(args.end(), options.begin(), options.end());
    FILE* quiet = std::fopen("/dev/null", "w");
    zepris::RunEvalCli(args, quiet, zepris::EvalProgress::kNone);
    std::fclose(quiet);
    return run;
}

// Shows `window` and opens the run folder `run` in its Review window; false
// (the benchmark stopped with the error "no run") when that fails.
inline bool ShowRun(benchmark::State& state, zepris::MainWindow& window, const std::string& run)
{
    window.ShowAll();
    Fl::check();
    if (run.empty() || !window.OpenEvaluation(run)) {
        state.SkipWithError("no run");
        return false;
    }
    return true;
}

// The benchmark's iterations: each opens the next row of a measured case
// ("ok") in turn, as the Enter key does, and lets the toolkit draw it.  An
// error when fewer than two such rows are shown (false: nothing was run) or
// a case cannot be opened.
inline bool OpenMeasuredRowsInTurn(benchmark::State& state, zepris::ReviewWindow& review)
{
    std::vector<int> rows;
    for (int r = 0; r < int(review.Shown().size()); ++r)
        if (review.CellText(r, 2) == "ok")
            rows.push_back(r);
    if (rows.size() < 2) {
        state.SkipWithError("too few rows");
        return false;
    }
    size_t next = 0;
    for (auto _ : state) {
        review.OpenRow(rows[next++ % rows.size()]);
        Fl::check();
        if (review.StatusText().rfind("Cannot", 0) == 0)
            state.SkipWithError(review.StatusText().c_str());
    }
    return true;
}
