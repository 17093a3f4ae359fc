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

// What the matching and the measures need of the lesions and components
// that take part in a candidate pair: their ids (ascending), voxel counts
// and boxes.
struct Taking {
    std::vector<uint32_t> ids;
    std::vector<int64_t> voxels;
    std::vector<VoxelBox> boxes;

    explicit Taking(std::vector<uint32_t> sorted) : ids(std::move(sorted))
    {
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        voxels.resize(ids.size());
        boxes.resize(ids.size());
    }
    size_t IndexOf(uint32_t id) const { return size_t(std::lower_bound(ids.begin(), ids.end(), id) - ids.begin()); }
};

// The records of a mask's components (or lesions), made by sweeps of the
// mask each time they are asked for, or once and kept when one sweep makes
// them all (under one byte per voxel).
template <class Unit>
class Records {
public:
    Records(const RunMask& mask, const std::vector<uint32_t>& runs, size_t count, Unit unit)
        : mask_(mask), runs_(runs), count_(count), unit_(unit)
    {
    }
    // Calls f(k, record) for k = 1 .. count; false when cancelled.
    template <class F>
    bool Visit(F&& f, const std::atomic<bool>* cancel)
    {
        if (count_ > RecordsPerSweep(mask_))
            return ForComponentRecords(mask_, runs_, count_, unit_, f, cancel);
        if (kept_.size() != count_ && !ForComponentRecords(
                                          mask_, runs_, count_, unit_,
                                          [&](size_t, const Component& c) { kept_.push_back(c); }, cancel))
            return false;
        for (size_t k = 0; k < count_; ++k)
            f(k + 1, static_cast<const Component&>(kept_[k]));
        return true;
    }

private:
    const RunMask& mask_;
    const std::vector<uint32_t>& runs_;
    size_t count_;
    Unit unit_;
    std::vector<Component> kept_;
};

// State byte of a lesion or component: LesionStatus | belowSize << 2.
constexpr uint8_t kBelow = 4;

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

int EvaluateLesions(const LabelView& reference, const LabelView& test, const LabelSet& labels,
                    const LesionOptions& options, const MeasureOptions& measures, int workers, LesionEvaluation& out,
                    std::string& error, const std::atomic<bool>* cancel, uint8_t* statusMap, const LesionSink* sink,
                    const PairMeasures* whole)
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
    if (refMask.RunCount() >= int64_t(UINT32_MAX) || testMask.RunCount() >= int64_t(UINT32_MAX)) {
        error = "a mask of more than 2^32 runs of voxels is too fragmented for its components";
        out = LesionEvaluation();
        return -1;
    }
    Components refComps, testComps;  // the runs' component numbers only
    const size_t refCount = LabelRuns(refMask, options.connectivity, refComps.runComponent);
    const size_t nComps = LabelRuns(testMask, options.connectivity, testComps.runComponent);
    if (cancelled())
        return -1;

    const double voxelVolume = reference.spacing[0] * reference.spacing[1] * reference.spacing[2];
    auto size = [&](int64_t voxels) {
        return options.sizeUnit == SizeUnit::kVoxels ? double(voxels) : double(voxels) * voxelVolume;
    };

    // The prediction components that are kept (at or above the minimum).
    std::vector<uint8_t> state(nComps, 0);
    auto same = [](uint32_t c) -> size_t { return c; };
    Records<decltype(same)> compRecords(testMask, testComps.runComponent, nComps, same);
    if (!compRecords.Visit(
            [&](size_t k, const Component& c) {
                if (!(size(c.voxels) >= options.minimumSize))
                    state[k - 1] = kBelow;
            },
            cancel) ||
        cancelled())
        return -1;

    // Reference lesions: one per component, or one per component of the
    // dilated reference (lesionOf: the lesion 1.. of each reference
    // component, the component itself when empty).
    std::vector<uint32_t> lesionOf;
    std::vector<ComponentOverlap> candidates;  // (lesion, kept component) pairs that may match
    const std::function<bool(uint32_t)> keptComponent = [&](uint32_t c) { return (state[c - 1] & kBelow) == 0; };
    size_t nUnits = refCount;
    if (options.matching == LesionMatching::kDilate) {
        RunMask dilated = Dilate18(refMask, options.dilation);
        std::vector<uint32_t> dilatedRuns;
        nUnits = LabelRuns(dilated, options.connectivity, dilatedRuns);
        if (cancelled())
            return -1;
        // Each reference component lies in one dilated component.
        lesionOf = HoldingComponents(refMask, refComps.runComponent, refCount, dilated, dilatedRuns);
        candidates = OverlapRuns(dilated, dilatedRuns, testMask, testComps.runComponent, keptComponent);
    } else {
        candidates = OverlapRuns(refMask, refComps.runComponent, testMask, testComps.runComponent, keptComponent);
    }
    if (cancelled())
        return -1;
    auto lesionOfRun = [&](uint32_t c) -> size_t { return lesionOf.empty() ? c : lesionOf[c]; };
    Records<decltype(lesionOfRun)> lesionRecords(refMask, refComps.runComponent, nUnits, lesionOfRun);

    // The states (lesions first), and what the candidates need of their
    // lesions and components.
    state.insert(state.begin(), nUnits, 0);
    std::vector<uint32_t> ids;
    ids.reserve(candidates.size());
    for (const ComponentOverlap& o : candidates)
        ids.push_back(o.a);
    Taking lesionsTaking(ids);
    ids.clear();
    for (const ComponentOverlap& o : candidates)
        ids.push_back(o.b);
    std::sort(ids.begin(), ids.end());
    Taking compsTaking(ids);
    ids = std::vector<uint32_t>();
    auto note = [](Taking& t, size_t& cursor, size_t id, const Component& c) {
        if (cursor < t.ids.size() && t.ids[cursor] == id) {
            t.voxels[cursor] = c.voxels;
            t.boxes[cursor] = c.box;
            ++cursor;
        }
    };
    size_t cursor = 0;
    if (!compsTaking.ids.empty() &&
        (!compRecords.Visit([&](size_t k, const Component& c) { note(compsTaking, cursor, k, c); }, cancel) ||
         cancelled()))
        return -1;
    cursor = 0;
    if (!lesionRecords.Visit(
            [&](size_t k, const Component& c) {
                if (!(size(c.voxels) > options.minimumSize))
                    state[k - 1] = kBelow;
                note(lesionsTaking, cursor, k, c);
            },
            cancel) ||
        cancelled())
        return -1;
    auto counted = [&](uint32_t u) { return (state[u - 1] & kBelow) == 0; };
    auto kept = [&](uint32_t c) { return (state[nUnits + c - 1] & kBelow) == 0; };

    // The matched pairs, by (lesion, component) and by (component, lesion).
    std::vector<std::pair<uint32_t, uint32_t>> matches;
    if (options.matching == LesionMatching::kOverlap || options.matching == LesionMatching::kDilate) {
        const int64_t least = options.matching == LesionMatching::kOverlap ? options.minOverlap : 1;
        for (const ComponentOverlap& o : candidates)
            if (o.voxels >= least)
                matches.emplace_back(o.a, o.b);
    } else {
        std::vector<WeightedPair> pairs;
        for (const ComponentOverlap& o : candidates) {
            const double iou = double(o.voxels) / double(lesionsTaking.voxels[lesionsTaking.IndexOf(o.a)] +
                                                         compsTaking.voxels[compsTaking.IndexOf(o.b)] - o.voxels);
            if (iou > options.iouThreshold)
                pairs.push_back(WeightedPair{int(o.a), int(o.b), iou});
        }
        const std::vector<size_t> chosen =
            options.matching == LesionMatching::kIouOptimal ? OptimalAssignment(pairs) : GreedyAssignment(pairs);
        for (size_t k : chosen)
            matches.emplace_back(uint32_t(pairs[k].row), uint32_t(pairs[k].column));
        std::sort(matches.begin(), matches.end());
    }
    candidates = std::vector<ComponentOverlap>();
    std::vector<std::pair<uint32_t, uint32_t>> byComponent;
    byComponent.reserve(matches.size());
    for (const auto& [u, c] : matches)
        byComponent.emplace_back(c, u);
    std::sort(byComponent.begin(), byComponent.end());

    // Statuses and counts.
    auto setState = [&](size_t i, LesionStatus status) { state[i] = uint8_t(uint8_t(status) | (state[i] & kBelow)); };
    LesionScores& s = out.scores;
    size_t m = 0;
    for (size_t k = 1; k <= nUnits; ++k) {
        size_t matched = 0;
        for (; m < matches.size() && matches[m].first == k; ++m)
            ++matched;
        if (!counted(uint32_t(k))) {
            setState(k - 1, LesionStatus::kIgnored);
            ++s.ignoredLesions;
            continue;
        }
        ++s.referenceLesions;
        if (matched == 0) {
            setState(k - 1, LesionStatus::kFalseNegative);
            ++s.falseNegatives;
        } else {
            setState(k - 1, LesionStatus::kTruePositive);
            ++s.truePositives;
        }
    }
    m = 0;
    for (size_t k = 1; k <= nComps; ++k) {
        const size_t i = nUnits + k - 1;
        const bool below = !kept(uint32_t(k));
        bool matchesCounted = false;
        size_t matched = 0;
        for (; m < byComponent.size() && byComponent[m].first == k; ++m) {
            ++matched;
            matchesCounted = matchesCounted || counted(byComponent[m].second);
        }
        if (matchesCounted) {
            setState(i, LesionStatus::kTruePositive);
            ++s.predictionComponents;
        } else if (below || matched != 0) {
            setState(i, LesionStatus::kIgnored);
            ++s.ignoredComponents;
        } else {
            setState(i, LesionStatus::kFalsePositive);
            ++s.falsePositives;
            ++s.predictionComponents;
        }
    }
    auto status = [&](size_t i) { return LesionStatus(state[i] & 3); };

    // Dice and HDp of each matched lesion on the box of it and its matches.
    struct Measured {
        uint32_t lesion;  // 1..
        double dice, hd;
    };
    std::vector<Measured> measured;
    for (size_t k = 1; k <= nUnits; ++k)
        if (status(k - 1) == LesionStatus::kTruePositive)
            measured.push_back(Measured{uint32_t(k), kNaN, kNaN});
    // A lesion whose box, grown by the reach of the near steps, is smaller
    // than the box it shares with its matches (a large component matching
    // many small lesions) is measured from the boundary voxels of both
    // (LesionDistances.h), each matched component's found once for every
    // lesion it matches; the others, and surfels, on their common box.
    auto matchesOf = [&](uint32_t k) {
        const auto m0 = std::lower_bound(matches.begin(), matches.end(), std::make_pair(k, uint32_t(0)));
        auto m1 = m0;
        while (m1 != matches.end() && m1->first == k)
            ++m1;
        return std::make_pair(m0, m1);
    };
    auto pairBoxOf = [&](uint32_t k) {
        VoxelBox box = lesionsTaking.boxes[lesionsTaking.IndexOf(k)];
        const auto [m0, m1] = matchesOf(k);
        for (auto q = m0; q != m1; ++q)
            box.Merge(compsTaking.boxes[compsTaking.IndexOf(q->second)]);
        return box;
    };
    auto onPoints = [&](uint32_t k) {
        return !measures.surfels && pairBoxOf(k).VoxelCount() > lesionsTaking.boxes[lesionsTaking.IndexOf(k)]
                                                                     .Grown(kDefaultSearchRadius + 1, reference.dims)
                                                                     .VoxelCount();
    };
    // A lesion holding every reference voxel, matched by components holding
    // every prediction voxel, is the whole pair: subsets of equal counts.
    auto isWhole = [&](uint32_t k) {
        if (!whole || whole->percentile != measures.percentile ||
            lesionsTaking.voxels[lesionsTaking.IndexOf(k)] != whole->referenceVoxels)
            return false;
        int64_t matched = 0;
        const auto [m0, m1] = matchesOf(k);
        for (auto q = m0; q != m1; ++q)
            matched += compsTaking.voxels[compsTaking.IndexOf(q->second)];
        return matched == whole->testVoxels;
    };
    std::vector<uint8_t> pointsWay(measured.size(), 0);
    std::vector<uint32_t> pointIds;  // the components whose boundary points are needed, ascending
    for (size_t i = 0; i < measured.size(); ++i)
        if (!isWhole(measured[i].lesion) && onPoints(measured[i].lesion)) {
            pointsWay[i] = 1;
            const auto [m0, m1] = matchesOf(measured[i].lesion);
            for (auto q = m0; q != m1; ++q)
                pointIds.push_back(q->second);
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
                    FindBoundaryPoints(set, compsTaking.boxes[compsTaking.IndexOf(id)], reference.dims,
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
            std::vector<int32_t> mine;
            for (int64_t i = begin; i < end && !failed; ++i) {
                Measured& r = measured[size_t(i)];
                const uint32_t k = r.lesion;
                const VoxelBox box = pairBoxOf(k);
                const auto [m0, m1] = matchesOf(k);
                if (isWhole(k)) {
                    r.dice = whole->dice;
                    r.hd = whole->hausdorffPercentile;
                    continue;
                }
                if (pointsWay[size_t(i)]) {
                    try {
                        std::vector<uint32_t> matched;
                        std::vector<const BoundaryPoints*> matchPoints;
                        OverlapCounts counts;
                        counts.voxels = box.VoxelCount();
                        counts.referenceVoxels = lesionsTaking.voxels[lesionsTaking.IndexOf(k)];
                        for (auto q = m0; q != m1; ++q) {
                            matched.push_back(q->second);
                            counts.testVoxels += compsTaking.voxels[compsTaking.IndexOf(q->second)];
                            matchPoints.push_back(&componentPoints[size_t(
                                std::lower_bound(pointIds.begin(), pointIds.end(), q->second) - pointIds.begin())]);
                        }
                        const VoxelBox lesionBox = lesionsTaking.boxes[lesionsTaking.IndexOf(k)];
                        ComponentSet lesion{&refMask, &refComps, &k, 1};
                        lesion.lesionOf = lesionOf.empty() ? nullptr : &lesionOf;
                        const ComponentSet matchSet{&testMask, &testComps, matched.data(), matched.size()};
                        BoundaryPoints lesionPoints;
                        FindBoundaryPoints(lesion, lesionBox, reference.dims, lesionPoints, &matchSet,
                                           &counts.bothVoxels);
                        MeasureOptions mo;
                        mo.percentile = measures.percentile;
                        mo.tolerances.clear();
                        r.dice = ComputeMeasures(counts, reference.spacing, SurfaceDistances(), mo).dice;
                        if (!LesionPercentileDistance(lesionPoints, lesionBox, matchPoints, box, reference.spacing,
                                                      measures.percentile, kDefaultSearchRadius, cancel, r.hd)) {
                            failed = true;
                            return;
                        }
                    } catch (const std::bad_alloc&) {
                        failed = true;
                        return;
                    }
                    continue;
                }
                mine.clear();
                for (auto q = m0; q != m1; ++q)
                    mine.push_back(int32_t(q->second));
                auto isPart = [&](uint32_t c) { return lesionOfRun(c) == k; };
                auto isMatch = [&](uint32_t c) { return std::binary_search(mine.begin(), mine.end(), int32_t(c)); };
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
    lesionsTaking = Taking({});
    compsTaking = Taking({});

    if (statusMap) {
        VoxelBox all;
        for (int k = 0; k < 3; ++k)
            all.hi[k] = reference.dims[k];
        auto codeOf = [](bool reference, LesionStatus status) {
            switch (status) {
            case LesionStatus::kTruePositive: return reference ? kMapDetected : kMapMatchingPrediction;
            case LesionStatus::kFalseNegative: return kMapMissed;
            case LesionStatus::kFalsePositive: return kMapFalsePositive;
            case LesionStatus::kIgnored: break;
            }
            return kMapIgnored;
        };
        auto paint = [&](const RunMask& mask, const Components& comps, auto&& code) {
            const int64_t step = reference.strides[mask.axes[0]];
            ForRunsInBox(mask, all, [&](int x, int y, int z, int length, int64_t run) {
                const uint8_t value = code(comps.runComponent[size_t(run)]);
                uint8_t* p = statusMap + reference.Offset(x, y, z);
                for (int i = 0; i < length; ++i)
                    p[i * step] = value;
            });
        };
        paint(testMask, testComps, [&](uint32_t c) { return codeOf(false, status(nUnits + c - 1)); });
        paint(refMask, refComps, [&](uint32_t c) { return codeOf(true, status(lesionOfRun(c) - 1)); });
    }

    // The records, in order, with the volumes of the missed lesions and
    // of the false positives.
    LesionList& list = out.lesions;
    auto give = [&](const LesionRecord& r) {
        if (sink)
            (*sink)(r);
        else
            list.push_back(r);
    };
    std::vector<uint32_t> parts;
    if (!lesionOf.empty()) {
        parts.assign(nUnits + 1, 0);
        for (size_t c = 1; c <= refCount; ++c)
            ++parts[lesionOf[c]];
    }
    auto emit = [&](bool isReference, size_t k, const Component& c) {
        const size_t i = isReference ? k - 1 : nUnits + k - 1;
        LesionRecord r;
        r.reference = isReference;
        r.id = int(k);
        r.parts = isReference && !parts.empty() ? int(parts[k]) : 1;
        r.voxels = c.voxels;
        r.volume = double(c.voxels) * voxelVolume;
        r.box = c.box;
        for (int a = 0; a < 3; ++a)
            r.centroid[a] = c.coordinateSum[a] / double(c.voxels);
        r.status = status(i);
        r.belowSize = (state[i] & kBelow) != 0;
        return r;
    };
    size_t next = 0;
    m = 0;
    double diceSum = 0.0, hdSum = 0.0;
    if (!lesionRecords.Visit(
            [&](size_t k, const Component& c) {
                const LesionStatus st = status(k - 1);
                double dice = kNaN, hd = kNaN;
                if (st == LesionStatus::kTruePositive) {
                    dice = measured[next].dice;
                    hd = measured[next].hd;
                    ++next;
                    diceSum += dice;
                    hdSum += hd;
                } else if (st == LesionStatus::kFalseNegative) {
                    s.fnVolume += double(c.voxels) * voxelVolume;
                    dice = 0.0;
                    hd = options.penalty;
                    diceSum += 0.0;
                    hdSum += options.penalty;
                }
                const size_t m0 = m;
                while (m < matches.size() && matches[m].first == k)
                    ++m;
                LesionRecord r = emit(true, k, c);
                for (size_t q = m0; q < m; ++q)
                    r.matched.push_back(int(matches[q].second));
                r.dice = dice;
                r.hd = hd;
                give(r);
            },
            cancel) ||
        cancelled())
        return -1;
    m = 0;
    if (!compRecords.Visit(
            [&](size_t k, const Component& c) {
                LesionRecord r = emit(false, k, c);
                if (r.status == LesionStatus::kFalsePositive)
                    s.fpVolume += double(c.voxels) * voxelVolume;
                for (; m < byComponent.size() && byComponent[m].first == k; ++m)
                    r.matched.push_back(int(byComponent[m].second));
                r.dice = r.hd = kNaN;
                if (r.status == LesionStatus::kFalsePositive) {
                    r.dice = 0.0;
                    r.hd = options.penalty;
                }
                give(r);
            },
            cancel) ||
        cancelled())
        return -1;

    const double n = double(s.referenceLesions), f = double(s.falsePositives);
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
