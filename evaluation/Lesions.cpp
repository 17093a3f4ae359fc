#include "Lesions.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "Assignment.h"
#include "LabelScan.h"
#include "LesionDistances.h"
#include "PairEvaluation.h"
#include "Workers.h"

namespace zepris::evaluation {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

double Ratio(double a, double b)
{
    return b == 0.0 ? kNaN : a / b;
}

// The reference lesions: each unites reference components.  Without a
// dilation lesion k is component k (`partStart` empty) and takes over the
// components' records; with one, the parts of lesion k are
// parts[partStart[k] .. partStart[k + 1]).
struct Units {
    std::vector<Component> record;
    std::vector<uint32_t> partStart, parts;

    size_t Count() const { return record.size(); }
    size_t PartCount(size_t k) const { return partStart.empty() ? 1 : partStart[k + 1] - partStart[k]; }
    template <class F>
    void ForParts(size_t k, F&& f) const
    {
        if (partStart.empty())
            f(uint32_t(k + 1));
        else
            for (uint32_t i = partStart[k]; i < partStart[k + 1]; ++i)
                f(parts[i]);
    }
};

// The lesions of the dilate rule: `overlaps` pairs each reference component
// (a) with the dilated component (b) holding it, ascending by a.
Units MergedUnits(const std::vector<Component>& comps, const std::vector<ComponentOverlap>& overlaps, size_t count)
{
    Units u;
    u.record.resize(count);
    u.partStart.assign(count + 1, 0);
    for (const ComponentOverlap& o : overlaps)
        ++u.partStart[o.b];
    for (size_t k = 1; k <= count; ++k)
        u.partStart[k] += u.partStart[k - 1];
    u.parts.resize(overlaps.size());
    std::vector<uint32_t> next(u.partStart.begin(), u.partStart.end() - 1);
    std::vector<uint8_t> started(count, 0);
    for (const ComponentOverlap& o : overlaps) {
        const Component& c = comps[o.a - 1];
        Component& r = u.record[o.b - 1];
        u.parts[next[o.b - 1]++] = o.a;
        if (!started[o.b - 1]) {
            r.box = c.box;
            started[o.b - 1] = 1;
        } else {
            r.box.Merge(c.box);
        }
        r.voxels += c.voxels;
        for (int k = 0; k < 3; ++k)
            r.coordinateSum[k] += c.coordinateSum[k];
    }
    return u;
}

// Paints the runs of `mask` whose component c has belongs(c) into a box
// buffer (x fastest over `box`).
template <class Belongs>
void Paint(const RunMask& mask, const Components& comps, Belongs&& belongs, const VoxelBox& box,
           std::vector<uint8_t>& buffer)
{
    const int64_t nx = box.hi[0] - box.lo[0], ny = box.hi[1] - box.lo[1];
    const int a0 = mask.axes[0];
    const int64_t step = a0 == 0 ? 1 : a0 == 1 ? nx : nx * ny;
    ForRunsInBox(mask, box, [&](int x, int y, int z, int length, int64_t run) {
        if (!belongs(comps.runComponent[size_t(run)]))
            return;
        uint8_t* p = buffer.data() + (x - box.lo[0]) + nx * ((y - box.lo[1]) + ny * (z - box.lo[2]));
        for (int i = 0; i < length; ++i)
            p[i * step] = 1;
    });
}

}  // namespace

LesionRecord LesionList::operator[](size_t i) const
{
    LesionRecord r;
    const size_t nReference = referenceRecords.size();
    r.reference = i < nReference;
    const Component& c = r.reference ? referenceRecords[i] : predictionRecords[i - nReference];
    r.id = int(r.reference ? i + 1 : i - nReference + 1);
    r.parts = r.reference && !partStart.empty() ? int(partStart[i + 1] - partStart[i]) : 1;
    r.voxels = c.voxels;
    r.volume = double(c.voxels) * voxelVolume;
    r.box = c.box;
    for (int k = 0; k < 3; ++k)
        r.centroid[k] = c.coordinateSum[k] / double(c.voxels);
    r.status = LesionStatus(state[i] & 3);
    r.belowSize = (state[i] & 4) != 0;
    r.matched.assign(matchIds.begin() + matchStart[i], matchIds.begin() + matchStart[i + 1]);
    switch (r.status) {
    case LesionStatus::kTruePositive:
        r.dice = r.hd = kNaN;
        if (r.reference) {
            const auto m = std::lower_bound(measured.begin(), measured.end(), uint32_t(i),
                                            [](const Measured& x, uint32_t k) { return x.lesion < k; });
            r.dice = m->dice;
            r.hd = m->hd;
        }
        break;
    case LesionStatus::kFalseNegative:
    case LesionStatus::kFalsePositive:
        r.dice = 0.0;
        r.hd = penalty;
        break;
    case LesionStatus::kIgnored: r.dice = r.hd = kNaN; break;
    }
    return r;
}

int EvaluateLesions(const LabelView& reference, const LabelView& test, const LabelSet& labels,
                    const LesionOptions& options, const MeasureOptions& measures, int workers, LesionEvaluation& out,
                    std::string& error, const std::atomic<bool>* cancel, uint8_t* statusMap)
{
    out = LesionEvaluation();
    error = CheckPair(reference, test);
    if (error.empty())
        error = CheckLesionOptions(options);
    if (error.empty() && labels.empty())
        error = "no label to find lesions of";
    for (int32_t l : labels)
        if (error.empty() && l == 0)
            error = "label 0 is the background and has no lesions";
    if (!error.empty())
        return -1;
    auto cancelled = [&] {
        if (!Cancelled(cancel))
            return false;
        error = "cancelled";
        out = LesionEvaluation();
        return true;
    };

    RunMask refMask, testMask;
    // A read gives up only when the flag is set.
    const bool read = ReadRunMask(reference, labels, workers, refMask, cancel) &&
                      ReadRunMask(test, labels, workers, testMask, cancel);
    if (cancelled() || !read)
        return -1;
    if (refMask.runs.size() >= UINT32_MAX || testMask.runs.size() >= UINT32_MAX) {
        error = "a mask of more than 2^32 runs of voxels is too fragmented for its components";
        out = LesionEvaluation();
        return -1;
    }
    Components refComps = FindComponents(refMask, options.connectivity);
    Components testComps = FindComponents(testMask, options.connectivity);
    if (cancelled())
        return -1;

    const double voxelVolume = reference.spacing[0] * reference.spacing[1] * reference.spacing[2];
    auto size = [&](int64_t voxels) {
        return options.sizeUnit == SizeUnit::kVoxels ? double(voxels) : double(voxels) * voxelVolume;
    };

    // Reference lesions: one per component, or one per component of the
    // dilated reference.
    Units units;
    std::vector<ComponentOverlap> candidates;  // (lesion, component) pairs that may match
    const size_t refCount = refComps.components.size();
    if (options.matching == LesionMatching::kDilate) {
        RunMask dilated = Dilate18(refMask, options.dilation);
        Components dilatedComps = FindComponents(dilated, options.connectivity);
        if (cancelled())
            return -1;
        // Each reference component lies in one dilated component; the
        // reference components' records are not needed past the lesions'.
        units = MergedUnits(refComps.components, OverlapComponents(refMask, refComps, dilated, dilatedComps),
                            dilatedComps.components.size());
        refComps.components = std::vector<Component>();
        dilatedComps.components = std::vector<Component>();
        candidates = OverlapComponents(dilated, dilatedComps, testMask, testComps);
    } else {
        units.record = std::move(refComps.components);
        refComps.components = std::vector<Component>();
        candidates = OverlapComponents(refMask, refComps, testMask, testComps);
    }
    const size_t nUnits = units.Count(), nComps = testComps.components.size();
    std::vector<uint8_t> kept(nComps + 1, 0), counted(nUnits + 1, 0);
    for (size_t k = 0; k < nComps; ++k)
        kept[k + 1] = size(testComps.components[k].voxels) >= options.minimumSize;
    for (size_t k = 0; k < nUnits; ++k)
        counted[k + 1] = size(units.record[k].voxels) > options.minimumSize;
    candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                    [&](const ComponentOverlap& o) { return !kept[o.b]; }),
                     candidates.end());

    // The matched pairs.
    std::vector<std::pair<uint32_t, uint32_t>> matches;
    if (options.matching == LesionMatching::kOverlap || options.matching == LesionMatching::kDilate) {
        const int64_t least = options.matching == LesionMatching::kOverlap ? options.minOverlap : 1;
        for (const ComponentOverlap& o : candidates)
            if (o.voxels >= least)
                matches.emplace_back(o.a, o.b);
    } else {
        std::vector<WeightedPair> pairs;
        for (const ComponentOverlap& o : candidates) {
            const double iou = double(o.voxels) /
                               double(units.record[o.a - 1].voxels + testComps.components[o.b - 1].voxels - o.voxels);
            if (iou > options.iouThreshold)
                pairs.push_back(WeightedPair{int(o.a), int(o.b), iou});
        }
        const std::vector<size_t> chosen =
            options.matching == LesionMatching::kIouOptimal ? OptimalAssignment(pairs) : GreedyAssignment(pairs);
        for (size_t k : chosen)
            matches.emplace_back(uint32_t(pairs[k].row), uint32_t(pairs[k].column));
        std::sort(matches.begin(), matches.end());
    }

    // Matches as lists per lesion, statuses and counts.
    LesionList& list = out.lesions;
    const size_t total = nUnits + nComps;
    list.voxelVolume = voxelVolume;
    list.penalty = options.penalty;
    list.matchStart.assign(total + 1, 0);
    for (const auto& [u, c] : matches) {
        ++list.matchStart[u];
        ++list.matchStart[nUnits + c];
    }
    for (size_t i = 1; i <= total; ++i)
        list.matchStart[i] += list.matchStart[i - 1];
    {
        // In (lesion, component) order each lesion's components and each
        // component's lesions come ascending.
        std::vector<uint32_t> next(list.matchStart.begin(), list.matchStart.end() - 1);
        list.matchIds.resize(list.matchStart.back());
        for (const auto& [u, c] : matches) {
            list.matchIds[next[u - 1]++] = int32_t(c);
            list.matchIds[next[nUnits + c - 1]++] = int32_t(u);
        }
    }
    matches = std::vector<std::pair<uint32_t, uint32_t>>();
    auto matchCount = [&](size_t i) { return list.matchStart[i + 1] - list.matchStart[i]; };
    list.state.assign(total, 0);
    auto setState = [&](size_t i, LesionStatus status, bool below) {
        list.state[i] = uint8_t(uint8_t(status) | (below ? 4 : 0));
    };

    LesionScores& s = out.scores;
    for (size_t k = 0; k < nUnits; ++k) {
        if (!counted[k + 1]) {
            setState(k, LesionStatus::kIgnored, true);
            ++s.ignoredLesions;
            continue;
        }
        ++s.referenceLesions;
        if (matchCount(k) == 0) {
            setState(k, LesionStatus::kFalseNegative, false);
            ++s.falseNegatives;
            s.fnVolume += double(units.record[k].voxels) * voxelVolume;
        } else {
            setState(k, LesionStatus::kTruePositive, false);
            ++s.truePositives;
        }
    }
    for (size_t k = 0; k < nComps; ++k) {
        const size_t i = nUnits + k;
        const bool below = !kept[k + 1];
        bool matchesCounted = false;
        for (uint32_t m = list.matchStart[i]; m < list.matchStart[i + 1]; ++m)
            matchesCounted = matchesCounted || counted[size_t(list.matchIds[m])] != 0;
        if (matchesCounted) {
            setState(i, LesionStatus::kTruePositive, below);
            ++s.predictionComponents;
        } else if (below || matchCount(i) != 0) {
            setState(i, LesionStatus::kIgnored, below);
            ++s.ignoredComponents;
        } else {
            setState(i, LesionStatus::kFalsePositive, below);
            ++s.falsePositives;
            ++s.predictionComponents;
            s.fpVolume += double(testComps.components[k].voxels) * voxelVolume;
        }
    }

    // Dice and HDp of each matched lesion on the box of it and its matches.
    std::vector<LesionList::Measured>& measured = list.measured;
    for (size_t k = 0; k < nUnits; ++k)
        if (LesionStatus(list.state[k] & 3) == LesionStatus::kTruePositive)
            measured.push_back(LesionList::Measured{uint32_t(k), kNaN, kNaN});
    // The lesion (0..) of each reference component, under the dilate rule
    // (otherwise component c is lesion c - 1).
    std::vector<uint32_t> lesionOf;
    if (!units.partStart.empty() && !measured.empty()) {
        lesionOf.resize(refCount + 1);
        for (size_t k = 0; k < nUnits; ++k)
            units.ForParts(k, [&](uint32_t part) { lesionOf[part] = uint32_t(k); });
    }
    // A lesion whose box, grown by the reach of the near steps, is smaller
    // than the box it shares with its matches (a large component matching
    // many small lesions) is measured from the boundary voxels of both
    // (LesionDistances.h), each matched component's found once for every
    // lesion it matches; the others, and surfels, on their common box.
    auto pairBoxOf = [&](size_t k) {
        VoxelBox box = units.record[k].box;
        for (uint32_t m = list.matchStart[k]; m < list.matchStart[k + 1]; ++m)
            box.Merge(testComps.components[size_t(list.matchIds[m]) - 1].box);
        return box;
    };
    auto onPoints = [&](size_t k) {
        return !measures.surfels &&
               pairBoxOf(k).VoxelCount() >
                   units.record[k].box.Grown(kDefaultSearchRadius + 1, reference.dims).VoxelCount();
    };
    std::vector<uint8_t> pointsWay(measured.size(), 0);
    std::vector<uint32_t> pointIds;  // the components whose boundary points are needed, ascending
    for (size_t i = 0; i < measured.size(); ++i)
        if (onPoints(measured[i].lesion)) {
            pointsWay[i] = 1;
            const size_t k = measured[i].lesion;
            for (uint32_t m = list.matchStart[k]; m < list.matchStart[k + 1]; ++m)
                pointIds.push_back(uint32_t(list.matchIds[m]));
        }
    std::sort(pointIds.begin(), pointIds.end());
    pointIds.erase(std::unique(pointIds.begin(), pointIds.end()), pointIds.end());
    std::vector<BoundaryPoints> componentPoints(pointIds.size());
    std::atomic<bool> failed{false};
    ForBlocks(
        WorkerCount(workers), int64_t(pointIds.size()), 1,
        [&](int64_t begin, int64_t end, int) {
            for (int64_t i = begin; i < end; ++i) {
                const uint32_t id = pointIds[size_t(i)];
                const ComponentSet set{&testMask, &testComps, &id, 1};
                try {
                    FindBoundaryPoints(set, testComps.components[id - 1].box, reference.dims,
                                       componentPoints[size_t(i)]);
                } catch (const std::bad_alloc&) {
                    failed = true;
                    return;
                }
            }
        },
        cancel);
    ForBlocks(
        WorkerCount(workers), int64_t(measured.size()), 1,
        [&](int64_t begin, int64_t end, int) {
            std::vector<uint8_t> a, b;
            for (int64_t i = begin; i < end && !failed; ++i) {
                LesionList::Measured& r = measured[size_t(i)];
                const size_t k = r.lesion;
                const VoxelBox box = pairBoxOf(k);
                const int32_t* m0 = list.matchIds.data() + list.matchStart[k];
                const int32_t* m1 = list.matchIds.data() + list.matchStart[k + 1];
                if (pointsWay[size_t(i)]) {
                    try {
                        std::vector<uint32_t> parts, matched(m0, m1);
                        units.ForParts(k, [&](uint32_t part) { parts.push_back(part); });
                        std::vector<const BoundaryPoints*> matchPoints;
                        OverlapCounts counts;
                        counts.voxels = box.VoxelCount();
                        counts.referenceVoxels = units.record[k].voxels;
                        for (uint32_t id : matched) {
                            counts.testVoxels += testComps.components[id - 1].voxels;
                            matchPoints.push_back(&componentPoints[size_t(
                                std::lower_bound(pointIds.begin(), pointIds.end(), id) - pointIds.begin())]);
                        }
                        const ComponentSet lesion{&refMask, &refComps, parts.data(), parts.size()};
                        const ComponentSet matches{&testMask, &testComps, matched.data(), matched.size()};
                        BoundaryPoints lesionPoints;
                        FindBoundaryPoints(lesion, units.record[k].box, reference.dims, lesionPoints, &matches,
                                           &counts.bothVoxels);
                        MeasureOptions mo;
                        mo.percentile = measures.percentile;
                        mo.tolerances.clear();
                        r.dice = ComputeMeasures(counts, reference.spacing, SurfaceDistances(), mo).dice;
                        if (!LesionPercentileDistance(lesionPoints, units.record[k].box, matchPoints, box,
                                                      reference.spacing, measures.percentile, kDefaultSearchRadius,
                                                      cancel, r.hd)) {
                            failed = true;
                            return;
                        }
                    } catch (const std::bad_alloc&) {
                        failed = true;
                        return;
                    }
                    continue;
                }
                auto isPart = [&](uint32_t c) { return lesionOf.empty() ? c == k + 1 : lesionOf[c] == k; };
                auto isMatch = [&](uint32_t c) { return std::binary_search(m0, m1, int32_t(c)); };
                const int nx = box.hi[0] - box.lo[0], ny = box.hi[1] - box.lo[1], nz = box.hi[2] - box.lo[2];
                try {
                    a.assign(size_t(box.VoxelCount()), 0);
                    b.assign(size_t(box.VoxelCount()), 0);
                } catch (const std::bad_alloc&) {
                    failed = true;
                    return;
                }
                Paint(refMask, refComps, isPart, box, a);
                Paint(testMask, testComps, isMatch, box, b);
                EvaluationOptions eo;
                eo.labels = {1};
                eo.measures.percentile = measures.percentile;
                eo.measures.surfels = measures.surfels;
                eo.measures.tolerances.clear();
                eo.workers = 1;
                eo.cancel = cancel;
                const LabelView va = FileOrderView(a.data(), nx, ny, nz, reference.spacing[0], reference.spacing[1],
                                                   reference.spacing[2]);
                const LabelView vb = FileOrderView(b.data(), nx, ny, nz, reference.spacing[0], reference.spacing[1],
                                                   reference.spacing[2]);
                std::vector<LabelResult> results;
                std::string why;
                if (EvaluatePair(va, vb, eo, results, why) != 1) {
                    failed = true;
                    return;
                }
                r.dice = results[0].measures.dice;
                r.hd = results[0].measures.hausdorffPercentile;
            }
        },
        cancel);
    if (cancelled())
        return -1;
    if (failed) {
        error = "not enough memory for the lesions' distances";
        out = LesionEvaluation();
        return -1;
    }

    if (statusMap) {
        VoxelBox all;
        for (int k = 0; k < 3; ++k)
            all.hi[k] = reference.dims[k];
        auto paint = [&](const RunMask& mask, const std::vector<uint8_t>& codes, const Components& comps) {
            const int64_t step = reference.strides[mask.axes[0]];
            ForRunsInBox(mask, all, [&](int x, int y, int z, int length, int64_t run) {
                const uint8_t code = codes[comps.runComponent[size_t(run)]];
                uint8_t* p = statusMap + reference.Offset(x, y, z);
                for (int i = 0; i < length; ++i)
                    p[i * step] = code;
            });
        };
        auto codeOf = [](bool reference, LesionStatus status) {
            switch (status) {
            case LesionStatus::kTruePositive: return reference ? kMapDetected : kMapMatchingPrediction;
            case LesionStatus::kFalseNegative: return kMapMissed;
            case LesionStatus::kFalsePositive: return kMapFalsePositive;
            case LesionStatus::kIgnored: break;
            }
            return kMapIgnored;
        };
        std::vector<uint8_t> testCodes(nComps + 1, 0), refCodes(refCount + 1, 0);
        for (size_t k = 0; k < nComps; ++k)
            testCodes[k + 1] = codeOf(false, LesionStatus(list.state[nUnits + k] & 3));
        for (size_t k = 0; k < nUnits; ++k)
            units.ForParts(k, [&](uint32_t part) { refCodes[part] = codeOf(true, LesionStatus(list.state[k] & 3)); });
        paint(testMask, testCodes, testComps);
        paint(refMask, refCodes, refComps);
    }

    list.referenceRecords = std::move(units.record);
    list.predictionRecords = std::move(testComps.components);
    list.partStart = std::move(units.partStart);

    const double n = double(s.referenceLesions), f = double(s.falsePositives);
    double diceSum = 0.0, hdSum = 0.0;
    size_t next = 0;
    for (size_t k = 0; k < nUnits; ++k)
        if (counted[k + 1]) {
            if (next < measured.size() && measured[next].lesion == k) {
                diceSum += measured[next].dice;
                hdSum += measured[next].hd;
                ++next;
            } else {  // a missed lesion
                diceSum += 0.0;
                hdSum += options.penalty;
            }
        }
    if (n + f == 0.0) {
        s.dice = 1.0;
        s.hd = 0.0;
    } else {
        s.dice = diceSum / (n + f);
        s.hd = (f > 0.0 ? hdSum + f * options.penalty : hdSum) / (n + f);
    }
    const double tp = double(s.truePositives), fp = f, fn = double(s.falseNegatives);
    s.precision = Ratio(tp, tp + fp);
    s.recall = Ratio(tp, tp + fn);
    s.f1 = tp + fp + fn == 0.0 ? 1.0 : 2.0 * tp / (2.0 * tp + fp + fn);
    s.countDifference = std::llabs(s.predictionComponents - s.referenceLesions);
    return 1;
}

}  // namespace zepris::evaluation
