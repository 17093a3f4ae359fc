// Lesion-wise evaluation against the whole-mask suite on one case of
// 512 x 512 x 400 voxels holding 200 reference lesions of 5 to 5,000 voxels
// (balls of log-uniform volume), with a prediction that misses some, shifts
// and resizes the others and adds false positives.  Single thread: the
// whole-mask suite of the label, then the lesion-wise evaluation under
// overlap:1 and under the BraTS rule (dilate:3, 50 mm^3, surfels).  The
// figure of interest is the ratio of the lesion-wise time to the whole-mask
// time (with the same surface definition).
//
// The dense case: 192 x 192 x 150 voxels of 0.8 x 0.8 x 2.5 mm, a smooth
// random field cut at the level that fills 10 % of the grid as the
// reference and the field plus another one cut at the same level as the
// prediction (as make_eval_dataset --dense cuts a label): one large
// component on each side, matched by many small lesions and components.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "LesionCases.h"
#include "evaluation/Lesions.h"
#include "evaluation/PairEvaluation.h"
#include "tools/DenseField.h"

namespace {

using namespace zepris::evaluation;

constexpr int kDims[3] = {512, 512, 400};
constexpr double kSpacing[3] = {0.9, 0.9, 1.0};

struct Case {
    std::vector<uint8_t> reference, prediction;
    int64_t lesionVoxels = 0;
    LabelView View(const std::vector<uint8_t>& m) const
    {
        return FileOrderView(m.data(), kDims[0], kDims[1], kDims[2], kSpacing[0], kSpacing[1], kSpacing[2]);
    }
};

void Ball(std::vector<uint8_t>& m, double cx, double cy, double cz, double r, int64_t* count)
{
    const int64_t added = LesionBall(m, kDims, cx, cy, cz, r);
    if (count)
        *count += added;
}

const Case& TheCase()
{
    static Case c = [] {
        Case k;
        const size_t n = size_t(kDims[0]) * kDims[1] * kDims[2];
        k.reference.assign(n, 0);
        k.prediction.assign(n, 0);
        std::mt19937 rng(2024);
        std::uniform_real_distribution<double> logVolume(std::log(5.0), std::log(5000.0)), unit(0.0, 1.0);
        const double pi = 3.14159265358979;
        for (int i = 0; i < 200; ++i) {
            const double volume = std::exp(logVolume(rng));
            const double r = std::cbrt(3.0 * volume / (4.0 * pi));
            const double cx = 20 + unit(rng) * (kDims[0] - 40), cy = 20 + unit(rng) * (kDims[1] - 40),
                         cz = 20 + unit(rng) * (kDims[2] - 40);
            Ball(k.reference, cx, cy, cz, r, &k.lesionVoxels);
            if (i % 10 == 0)
                continue;  // missed
            Ball(k.prediction, cx + 1.0, cy - 0.5, cz, r * (0.8 + 0.4 * unit(rng)), nullptr);
        }
        for (int i = 0; i < 20; ++i)  // false positives
            Ball(k.prediction, 20 + unit(rng) * (kDims[0] - 40), 20 + unit(rng) * (kDims[1] - 40),
                 20 + unit(rng) * (kDims[2] - 40), 1.0 + 4.0 * unit(rng), nullptr);
        return k;
    }();
    return c;
}

// The whole-mask suite of label 1 on one thread; argument 0 boundary
// voxels, 1 surfels.
void TimeWholeMaskSuite(benchmark::State& state, const LabelView& reference, const LabelView& prediction)
{
    EvaluationOptions o;
    o.labels = {1};
    o.workers = 1;
    o.measures.surfels = state.range(0) == 1;
    std::vector<LabelResult> r;
    std::string error;
    for (auto _ : state) {
        if (EvaluatePair(reference, prediction, o, r, error) != 1)
            state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(r.data());
    }
}

// The lesion-wise measures of label 1 under `rule` on one thread, with the
// surface its preset names.
LesionEvaluation TimeLesions(benchmark::State& state, const char* rule, const LabelView& reference,
                             const LabelView& prediction)
{
    LesionOptions o;
    std::string error;
    ParseLesionRule(rule, o, error);
    MeasureOptions measures;
    measures.surfels = o.surfels;
    LesionEvaluation e;
    for (auto _ : state) {
        if (EvaluateLesions(reference, prediction, {1}, o, measures, 1, e, error) != 1)
            state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(e.scores.dice);
    }
    state.counters["lesions"] = double(e.scores.referenceLesions);
    state.counters["tp"] = double(e.scores.truePositives);
    return e;
}

void BM_WholeMaskSuite(benchmark::State& state)
{
    const Case& c = TheCase();
    TimeWholeMaskSuite(state, c.View(c.reference), c.View(c.prediction));
    state.counters["lesion_voxels"] = double(c.lesionVoxels);
}
BENCHMARK(BM_WholeMaskSuite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Argument 0: overlap:1 (boundary voxels); 1: brats-gli (surfels).
void BM_Lesions(benchmark::State& state)
{
    const Case& c = TheCase();
    const LesionEvaluation e =
        TimeLesions(state, state.range(0) == 0 ? "overlap:1" : "brats-gli", c.View(c.reference), c.View(c.prediction));
    state.counters["fp"] = double(e.scores.falsePositives);
}
BENCHMARK(BM_Lesions)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

constexpr int kDenseDims[3] = {192, 192, 150};

struct DenseCase {
    std::vector<uint8_t> reference, prediction;
    LabelView View(const std::vector<uint8_t>& m) const
    {
        return FileOrderView(m.data(), kDenseDims[0], kDenseDims[1], kDenseDims[2], 0.8, 0.8, 2.5);
    }
};

const DenseCase& TheDenseCase()
{
    static DenseCase c = [] {
        DenseCase k;
        std::vector<float> field, noise;
        SmoothField(kDenseDims, 1, 3, field);
        SmoothField(kDenseDims, 2, 3, noise);
        const float level = FillLevel(field, 0.10);
        k.reference.resize(field.size());
        k.prediction.resize(field.size());
        for (size_t i = 0; i < field.size(); ++i) {
            k.reference[i] = field[i] > level;
            k.prediction[i] = field[i] + 0.3f * noise[i] > level;
        }
        return k;
    }();
    return c;
}

// Argument: 0 boundary voxels, 1 surfels.
void BM_DenseWholeMaskSuite(benchmark::State& state)
{
    const DenseCase& c = TheDenseCase();
    TimeWholeMaskSuite(state, c.View(c.reference), c.View(c.prediction));
}
BENCHMARK(BM_DenseWholeMaskSuite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Argument 0: overlap:1, 1: iou:0.5 (boundary voxels); 2: brats-gli (surfels).
void BM_DenseLesions(benchmark::State& state)
{
    const DenseCase& c = TheDenseCase();
    const char* rules[] = {"overlap:1", "iou:0.5", "brats-gli"};
    TimeLesions(state, rules[state.range(0)], c.View(c.reference), c.View(c.prediction));
    state.SetLabel(rules[state.range(0)]);
}
BENCHMARK(BM_DenseLesions)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
