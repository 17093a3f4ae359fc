#include "PairEvaluation.h"

#include <algorithm>
#include <cmath>

#include "LabelScan.h"
#include "SurfaceDistances.h"
#include "Surfels.h"
#include "Workers.h"

namespace zepris::evaluation {
namespace {

std::string CheckOptions(const EvaluationOptions& o)
{
    for (int32_t label : o.labels)
        if (label == 0)
            return "label 0 is the background and cannot be measured";
    for (const Region& r : o.regions) {
        if (r.labels.empty())
            return "region \"" + r.name + "\" names no label";
        for (int32_t label : r.labels)
            if (label == 0)
                return "region \"" + r.name + "\" names label 0, the background";
    }
    if (!(o.measures.percentile >= 0.0 && o.measures.percentile <= 100.0))
        return "the percentile must lie between 0 and 100";
    for (double t : o.measures.tolerances)
        if (!(t >= 0.0))
            return "a surface Dice tolerance must be 0 or more (mm)";
    return std::string();
}

// Distance lists at least this large together are freed on two threads.
constexpr size_t kReleaseTogetherBytes = size_t(16) << 20;

// False when the memory cannot be had or the work was cancelled.
bool Measure(const LabelView& ref, const LabelView& test, const PairScan& scan, LabelSet labels,
             const EvaluationOptions& o, LabelResult& result)
{
    std::sort(labels.begin(), labels.end());
    labels.erase(std::unique(labels.begin(), labels.end()), labels.end());
    OverlapCounts counts;
    counts.voxels = scan.voxels;
    scan.Count(labels, counts.referenceVoxels, counts.testVoxels, counts.bothVoxels);
    SurfaceDistances distances;
    const bool measured =
        !o.distances || (o.measures.surfels ? ComputeSurfelDistances(ref, test, labels, scan.Box(labels), o.workers,
                                                                     distances, o.cancel)
                                            : ComputeSurfaceDistances(ref, test, labels, scan.Box(labels), o.workers,
                                                                      o.searchRadius, distances, o.cancel));
    if (!measured)
        return false;
    result.boxVoxels = distances.boxVoxels;
    result.measures = ComputeMeasures(counts, ref.spacing, distances, o.measures);
    // Lists of millions of distances take milliseconds each to give back
    // to the system, a page at a time: with more than one worker, the two
    // go back at the same time.
    const size_t bytes = (distances.referenceToTest.size() + distances.testToReference.size()) * sizeof(double);
    if (WorkerCount(o.workers) > 1 && bytes >= kReleaseTogetherBytes) {
        std::vector<double>* lists[2] = {&distances.referenceToTest, &distances.testToReference};
        ForChunks(2, 2, [&](int64_t begin, int64_t end, int) {
            for (int64_t k = begin; k < end; ++k)
                std::vector<double>().swap(*lists[k]);
        });
    }
    return true;
}

}  // namespace

int EvaluatePair(const LabelView& reference, const LabelView& test, const EvaluationOptions& options,
                 std::vector<LabelResult>& results, std::string& error)
{
    results.clear();
    error = CheckOptions(options);
    if (!error.empty())
        return -1;
    // A cancel is looked at before each label and region, and inside the
    // scan and the distances.
    auto cancelled = [&] {
        if (!Cancelled(options.cancel))
            return false;
        error = "cancelled";
        results.clear();
        return true;
    };
    if (cancelled())
        return -1;
    PairScan scan;
    if (ScanPair(reference, test, options.workers, scan, error, options.cancel) != 1)
        return -1;
    const std::vector<int32_t> labels = options.labels.empty() ? scan.Labels() : options.labels;
    for (int32_t label : labels) {
        LabelResult r;
        r.label = label;
        if (cancelled())
            return -1;
        if (!Measure(reference, test, scan, LabelSet{label}, options, r)) {
            if (!cancelled()) {
                error = "not enough memory for the distances of label " + std::to_string(label);
                results.clear();
            }
            return -1;
        }
        results.push_back(std::move(r));
    }
    for (const Region& region : options.regions) {
        LabelResult r;
        r.region = region.name;
        if (cancelled())
            return -1;
        if (!Measure(reference, test, scan, region.labels, options, r)) {
            if (!cancelled()) {
                error = "not enough memory for the distances of region \"" + region.name + "\"";
                results.clear();
            }
            return -1;
        }
        results.push_back(std::move(r));
    }
    return 1;
}

}  // namespace zepris::evaluation
