// The study-wide measures on the large demo study (256 x 256 x 200, two
// users with two segmentations each), for the label the program selects
// after loading (the first present non-zero value):
//   - ProbabilityMap3D and CreateAverages as the program runs them;
//   - beside them, a pass that only reads every segmentation once and
//     counts the label (what any measure over the study must at least do),
//     and the probability map written voxel by voxel as its definition reads
//     (x, y, z loops, every segmentation looked up per voxel, SetCode per
//     voxel), to show what the row-wise passes gain.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "VoxData/Messages.h"
#include "VoxData/StudyLoader.h"
#include "metrics3d/Averages.h"
#include "metrics3d/ProbabilityMap.h"

using namespace zepris;

namespace {

// Drops the console lines of the measures (and of the loader) while it
// lives, so that they do not mix with the benchmark table.
class QuietStdout {
public:
    QuietStdout() : scope_(MessageSink{nullptr, StandardStreams().error}) {}

private:
    ScopedMessageSink scope_;
};

struct LoadedStudy {
    StudyVolumes study;
    ScriptPlan plan;
    int label = 0;
    bool ok = false;
};

const LoadedStudy& Study()
{
    static LoadedStudy* loaded = [] {
        auto* s = new LoadedStudy;
        const std::string list = std::string(ZEPRIS_DEMO_LARGE_DIR) + "/study.zpr";
        GreyDialogFields fields;
        QuietStdout quiet;
        s->ok =
            ReadScriptPlan(list.c_str(), s->plan) == 1 && LoadScriptPlan(s->plan, s->study, fields, LoadHooks()) == 1;
        const std::vector<int> labels = PresentLabels(s->study.labelPresence);
        s->label = labels.empty() ? 0 : labels[0];
        return s;
    }();
    return *loaded;
}

void SetVoxelCounter(benchmark::State& state, const LabelVolume& v)
{
    state.counters["voxels/s"] =
        benchmark::Counter(double(v.VoxelTotal()) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ReadEverySegmentationOnce(benchmark::State& state)
{
    const LoadedStudy& s = Study();
    if (!s.ok)
        return state.SkipWithError("the large demo study did not load");
    const int n = s.plan.userCount * s.plan.segsPerUser;
    for (auto _ : state) {
        int64_t marked = 0;
        for (int i = 0; i < n; ++i) {
            const ByteGrid& g = s.study.volumes[size_t(i)]->LabelGrid();
            const uint8_t* p = g.Data();
            int64_t c = 0;
            for (int64_t k = 0; k < g.Count(); ++k)
                c += p[k] == s.label;
            marked += c;
        }
        benchmark::DoNotOptimize(marked);
    }
    SetVoxelCounter(state, *s.study.volumes[0]);
}

void BM_ProbabilityMap3D(benchmark::State& state)
{
    const LoadedStudy& s = Study();
    if (!s.ok)
        return state.SkipWithError("the large demo study did not load");
    const LabelVolume& first = *s.study.volumes[0];
    LabelVolume result;
    result.ResizeAsResult(first.DimX(), first.DimY(), first.DimZ(), 0, 0, 0);
    const SlotList slots = LoadedSlots(s.study.volumes, s.study.Count());
    ProbabilityMapResult out;
    {
        QuietStdout quiet;  // "Probality Map"
        for (auto _ : state) {
            if (ProbabilityMap3D(slots, s.plan.userCount, s.plan.segsPerUser, s.label, result, ProgressSink(), out) !=
                1)
                state.SkipWithError("ProbabilityMap3D failed");
            benchmark::DoNotOptimize(result.Codes());
        }
    }
    state.SetLabel("overlap " + out.overlapText);
    SetVoxelCounter(state, first);
}

// The map as its definition reads, voxel by voxel.
void BM_ProbabilityMap3DPerVoxel(benchmark::State& state)
{
    const LoadedStudy& s = Study();
    if (!s.ok)
        return state.SkipWithError("the large demo study did not load");
    const LabelVolume& first = *s.study.volumes[0];
    LabelVolume result;
    result.ResizeAsResult(first.DimX(), first.DimY(), first.DimZ(), 0, 0, 0);
    const int users = s.plan.userCount, segs = s.plan.segsPerUser, total = users * segs;
    std::vector<int> n(static_cast<size_t>(users < 2 ? 2 : users), 0);
    double overlap = 0.0;
    for (auto _ : state) {
        result.NewCodeScalars();
        float sumAbs = 0.0f, sumProb = 0.0f;
        for (int x = 0; x < first.DimX(); ++x)
            for (int y = 0; y < first.DimY(); ++y)
                for (int z = 0; z < first.DimZ(); ++z) {
                    int agree = 0;
                    for (int u = 0; u < users; ++u) {
                        n[size_t(u)] = 0;
                        for (int k = 0; k < segs; ++k)
                            n[size_t(u)] += s.study.volumes[size_t(u * segs + k)]->Labels()[x][y][z] == s.label;
                        agree += n[size_t(u)];
                    }
                    if (agree > 0) {
                        result.SetCode(x, y, z, 50);
                        result.Codes()[x][y][z] = uint8_t(192 - (128 * agree - 128) / (total - 1));
                    } else {
                        result.SetCode(x, y, z, 0);
                    }
                    sumAbs += std::abs(float(n[0]) / segs - float(n[1]) / segs);
                    if (n[0] > 0 || n[1] > 0)
                        sumProb += float(agree) / float(total);
                }
        result.AttachCodeScalars();
        overlap = 1.0 - (sumAbs / sumProb) * 0.5;
        benchmark::DoNotOptimize(overlap);
    }
    char text[64];
    std::snprintf(text, sizeof text, "overlap %f", overlap);
    state.SetLabel(text);
    SetVoxelCounter(state, first);
}

void BM_CreateAverages(benchmark::State& state)
{
    const LoadedStudy& s = Study();
    if (!s.ok)
        return state.SkipWithError("the large demo study did not load");
    const SlotList slots = LoadedSlots(s.study.volumes, s.study.Count());
    int counter = 0;
    {
        QuietStdout quiet;  // "copy...."
        for (auto _ : state) {
            std::vector<AverageVolume> out;
            if (CreateAverages(slots, s.plan.userCount, s.plan.segsPerUser, s.label, counter, ProgressSink(), out) != 1)
                state.SkipWithError("CreateAverages failed");
            benchmark::DoNotOptimize(out.data());
        }
    }
    SetVoxelCounter(state, *s.study.volumes[0]);
}

}  // namespace

BENCHMARK(BM_ReadEverySegmentationOnce)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProbabilityMap3D)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProbabilityMap3DPerVoxel)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CreateAverages)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
