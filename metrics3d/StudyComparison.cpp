/*
 * Runs overlap, surface and Hausdorff measures over a list of slot pairs and turns the results
 * into tab-separated text tables. CompareAll and ExportSurfaceHistograms each take a pair through
 * BeginPair, measure it, store the numbers in records[k] and write its lines before going on to
 * the next pair. ExportComparison measures nothing: it formats the records an earlier run left
 * behind. The distance measures share one map in ComparisonWork, so the numbers taken from a map
 * must be read before the next map is computed. A failure turns the result into -1 but does not
 * stop the loop over the pairs.
 */
#include "StudyComparison.h"
#include "VoxData/Messages.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <memory>

#include "DisplayTexts.h"
#include "Hausdorff3D.h"
#include "Overlap3D.h"
#include "SurfaceDistance.h"

namespace zepris {

namespace {

using LL = long long;

const char kNoHistogramFile[] = "No surface histogram file chosen: the surface histogram table is not written\n";

// True when slots a and b hold segmentations of one grid.
bool ValidPair(const ComparisonStudy& study, const SlotPair& pair)
{
    const int n = int(study.slots.size());
    if (pair.a < 0 || pair.a >= n || pair.b < 0 || pair.b >= n)
        return false;
    // The slot numbers are checked before this indexing. A slot may still be null or hold no
    // labels, which the return below rejects. Only the voxel dimensions are compared, and a pair
    // that names the same slot twice passes.
    const LabelVolume* a = study.slots[size_t(pair.a)];
    const LabelVolume* b = study.slots[size_t(pair.b)];
    return a && b && a->Labels() && b->Labels() && a->DimX() == b->DimX() && a->DimY() == b->DimY() &&
           a->DimZ() == b->DimZ();
}

std::string SlotName(const ComparisonStudy& study, int slot)
{
    // The name list may be shorter than the slot list; a slot without a name gives an empty cell
    // instead of an out-of-range read.
    return slot >= 0 && slot < int(study.names.size()) ? study.names[size_t(slot)] : std::string();
}

// Progress steps of one ComputeDistanceMap on a grid (its own count).
int64_t MapSteps(int dimX, int dimZ)
{
    return int64_t(dimX) + 2 * (int64_t(dimZ) - 1);
}

// A progress sink that passes everything on but the begin and the end, so
// that the measures inside one run advance a single bar.
ProgressSink InnerSink(const ProgressSink& outer)
{
    ProgressSink inner;
    inner.status = outer.status;
    inner.step = outer.step;
    return inner;
}

int ClampSteps(int64_t steps)
{
    // The step totals are 64-bit products, so they are limited to 0..INT_MAX before narrowing; a
    // plain cast of a larger total would give a wrong, possibly negative, count.
    return int(std::min<int64_t>(std::max<int64_t>(steps, 0), INT_MAX));
}

// Starts pair k of a run: its record (made when missing) named after the
// pair's slots, after the pair's console line; or null, after one line and a
// progress step, when the pair does not name two segmentations of one grid.
ComparisonRecord* BeginPair(const ComparisonStudy& study, const SlotPair& pair, int k, const char* command,
                            std::vector<ComparisonRecord>& records, const ProgressSink& progress)
{
    // The test comes before the records are touched, so a skipped pair leaves entry k as it was,
    // or not yet made.
    if (!ValidPair(study, pair)) {
        PrintError("%s: pair %d (%d<->%d) does not name two segmentations of one grid: skipped\n", command, k + 1,
                   pair.a, pair.b);
        progress.Step();
        return nullptr;
    }
    Print("%d<->%d\n", pair.a, pair.b);
    // Records are indexed by pair number, not by the number of pairs measured. If pair 0 is
    // skipped and pair 1 is valid, the table grows to 2 and entry 0 keeps its default values.
    if (int(records.size()) <= k)
        records.resize(size_t(k) + 1);
    // The pointer returned refers into the vector, and a later resize can move the entries, so it
    // may be used only until BeginPair is called for the next pair.
    ComparisonRecord& r = records[size_t(k)];
    r.name1 = SlotName(study, pair.a);
    r.name2 = SlotName(study, pair.b);
    return &r;
}

// Signed distances of B's boundary to A's boundary (A's under `rule`),
// appended to `list`; 1 or -1.
int SignedDistances(const LabelVolume& a, const LabelVolume& b, const ComparisonStudy& study, BoundaryRule rule,
                    ComparisonWork work, const ProgressSink& inner, std::vector<float>& list,
                    SurfaceDistanceResult* stats)
{
    // This fills work.map from A's boundary, and the measurement below reads it. Swapping a and b
    // gives the reverse direction, and because the list is appended to, two calls collect both
    // directions in one list.
    if (BoundaryDistanceMap(a, study.label, study.spacing, rule, work.map, work.surfaceBuffer, inner) != 1)
        return -1;
    Print("computing....\n");
    SurfaceDistanceResult ignored;
    return MeasureBoundaryDistances(a, b, study.label, work.map, stats ? *stats : ignored, &list);
}

}  // namespace

TextSink AppendFileSink(const std::string& fileName)
{
    // The flag is held by a shared pointer because a std::function can be copied: all copies of
    // the sink then see the same failure, and the message is printed once between them.
    auto failed = std::make_shared<bool>(false);
    return [fileName, failed](const std::string& text) {
        if (*failed)
            return false;
        FILE* file = std::fopen(fileName.c_str(), "ab");
        bool ok = file != nullptr;
        if (file) {
            ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
            // fclose stands first in the expression so that the file is closed even after a short
            // write. Its result counts too, since buffered text may fail to reach the disk only at
            // this point.
            ok = std::fclose(file) == 0 && ok;
        }
        if (!ok) {
            *failed = true;
            Print("Not able to create the file %s !\n", fileName.c_str());
        }
        return ok;
    };
}

std::string ComparisonHeading(const ComparisonChecks& checks)
{
    // The groups must be added in the same order and under the same checks as in ComparisonRow, or
    // the numbers would stand under the wrong column names.
    std::string out = display::kNameColumns;
    if (checks.overlay)
        out += display::kOverlayColumns;
    if (checks.hausdorff)
        out += display::kHausdorffColumns;
    if (checks.surfaceDist)
        out += display::kSurfaceColumns;
    out += "\n";
    return out;
}

std::string ComparisonRow(const ComparisonRecord& r, const ComparisonChecks& checks)
{
    std::string out;
    AppendFormat(out, "%s\t%s\t", r.name1.c_str(), r.name2.c_str());
    if (checks.overlay)
        AppendFormat(out, "%lld\t%lld\t%lld\t%lld\t%f\t%f\t", LL(r.onlyA), LL(r.onlyB), LL(r.intersection),
                     LL(r.symmetricDifference), double(r.meanSize), double(r.dice));
    if (checks.hausdorff)
        AppendFormat(out, "%f\t%f\t%f\t", double(r.fromAtoB), double(r.fromBtoA), double(r.hausdorff));
    if (checks.surfaceDist)
        AppendFormat(out, "%f\t%lld\t%f\t%f\t%lld\t%f\t%f\t%lld\t%f", double(r.sumOutside), LL(r.countOutside),
                     double(r.averageOutside), double(r.sumInside), LL(r.countInside), double(r.averageInside),
                     double(r.sumAll), LL(r.countAll), double(r.averageAll));
    out += "\n";
    return out;
}

std::string ExportHeading()
{
    return std::string(display::kNameColumns) + display::kOverlayColumns + display::kHausdorffColumns +
           display::kSurfaceColumns + "\n";
}

std::string ExportRow(const ComparisonRecord& r)
{
    std::string out;
    // The cells follow the order of the four column groups in ExportHeading. The LL casts make
    // each int64_t argument match %lld, whatever type int64_t is on the platform.
    AppendFormat(out, "%s\t%s\t%lld\t%lld\t%lld\t%lld\t%f\t%f\t%f\t%f\t%f\t%f\t%lld\t%f\t%f\t%lld\t%f\t%f\t%lld\t%f\n",
                 r.name1.c_str(), r.name2.c_str(), LL(r.onlyA), LL(r.onlyB), LL(r.intersection),
                 LL(r.symmetricDifference), double(r.meanSize), double(r.dice), double(r.fromAtoB), double(r.fromBtoA),
                 double(r.hausdorff), double(r.sumOutside), LL(r.countOutside), double(r.averageOutside),
                 double(r.sumInside), LL(r.countInside), double(r.averageInside), double(r.sumAll), LL(r.countAll),
                 double(r.averageAll));
    return out;
}

std::string HalfUnitHeading()
{
    return std::string(display::kNameColumns) + display::kHistogramColumns + "\n";
}

std::string HalfUnitRow(const ComparisonRecord& r)
{
    const auto& h = r.histogram;
    std::string out;
    AppendFormat(
        out,
        "%s\t%s\t%lld\t%lld\t%lld\t%lld\t%lld\t%lld\t%lld\t%lld\t%lld\t%lld\t%lld\t%lld\t%lld\t%lld\t%lld\t%lld\t%lld\t%lld\t%lld\t%lld\t%lld\t%lld\t%lld\t%lld\t%lld\t%lld\n",
        r.name1.c_str(), r.name2.c_str(), LL(h[0]), LL(h[1]), LL(h[2]), LL(h[3]), LL(h[4]), LL(h[5]), LL(h[6]),
        LL(h[7]), LL(h[8]), LL(h[9]), LL(h[10]), LL(h[11]), LL(h[12]), LL(h[13]), LL(h[14]), LL(h[15]), LL(h[16]),
        LL(h[17]), LL(h[18]), LL(h[19]), LL(h[20]), LL(h[21]), LL(h[22]), LL(h[23]), LL(h[24]), LL(h[25]));
    return out;
}

int HalfUnitColumn(float s)
{
    // The sign bit is tested rather than s < 0 because -0.0 < 0 is false, and -0.0 has to count on
    // the inside.
    const bool inside = std::signbit(s);
    const float m = std::fabs(s);
    // Beyond 6 (and anything that is not a number) in the end column.
    const int halves = m < 6.0f ? int(std::lround(2.0f * m)) : 12;
    // The two sides mirror each other around the boundary between columns 12 and 13. For s = 2.3,
    // 2|s| = 4.6 rounds to 5 and gives column 18 (\"2.5\"); for s = -2.3 it gives column 7
    // (\"-2.5\").
    return inside ? 12 - halves : 13 + halves;
}

std::array<int64_t, kHalfUnitColumns> HalfUnitCounts(const std::vector<float>& signedDistances)
{
    std::array<int64_t, kHalfUnitColumns> counts{};
    // The column is within 0..25 for every float, because the number of half units is limited to
    // 0..12, so the index needs no check. The order of the list does not matter here.
    for (float s : signedDistances)
        ++counts[size_t(HalfUnitColumn(s))];
    return counts;
}

DistinctHistogram BuildDistinctHistogram(const std::vector<float>& sorted)
{
    DistinctHistogram h;
    for (size_t i = 0; i < sorted.size(); ++i) {
        // Only neighbours are compared, which is why the input must be sorted. The list -1, 0.5,
        // 0.5, 2 gives the values -1, 0.5, 2 with the counts 1, 2, 1. Since -0.0 == 0.0, both
        // zeros share one entry here, while HalfUnitColumn keeps them apart.
        if (i == 0 || !(sorted[i] == sorted[i - 1])) {
            h.values.push_back(sorted[i]);
            h.counts.push_back(1);
        } else {
            ++h.counts.back();
        }
    }
    return h;
}

std::string DistinctHistogramLines(const std::string& name1, const std::string& name2, const DistinctHistogram& h)
{
    std::string out = display::kNameColumns;
    for (float v : h.values)
        AppendFormat(out, "%f\t", double(v));
    out += "\n";
    AppendFormat(out, "%s\t%s\t", name1.c_str(), name2.c_str());
    for (int64_t c : h.counts)
        AppendFormat(out, "%lld\t", LL(c));
    out += "\n";
    return out;
}

int64_t CompareAllSteps(int pairCount, const ComparisonChecks& checks, int dimX, int dimZ)
{
    // The 1 is the step CompareAll makes at the end of each pair. With only the Hausdorff check on
    // and a grid of dimX 10 and dimZ 5, one map takes 10 + 2 * 4 = 18 steps, a pair 1 + 2 * 18 =
    // 37 and three pairs 111.
    int64_t perPair = 1;
    if (checks.surfaceDist)
        perPair += BoundaryDistanceMapSteps(dimX, dimZ);
    // The histogram costs two boundary maps of its own only when the surface distance is off;
    // otherwise it reuses the list of that measure. This condition has to stay in step with the
    // branches in CompareAll.
    if (checks.surfaceHisto && !checks.surfaceDist)
        perPair += 2 * int64_t(BoundaryDistanceMapSteps(dimX, dimZ));
    if (checks.hausdorff)
        perPair += 2 * MapSteps(dimX, dimZ);
    return perPair * std::max(pairCount, 0);
}

int CompareAll(const ComparisonStudy& study, const std::vector<SlotPair>& pairs, const ComparisonChecks& checks,
               const TextSink& table, const TextSink& histogram, ComparisonWork work,
               std::vector<ComparisonRecord>& records, const ProgressSink& progress)
{
    const int n = int(pairs.size());
    const LabelVolume* first = study.slots.empty() ? nullptr : study.slots[0];
    // The total is estimated from the grid of slot 0. Without an image there, it falls back to one
    // step per pair.
    progress.Begin(ClampSteps(first ? CompareAllSteps(n, checks, first->DimX(), first->DimZ()) : n));
    const ProgressSink inner = InnerSink(progress);
    int result = 1;
    bool headingWritten = false;
    bool histogramMissingSaid = false;
    Print("nb compare%d\n", n);
    for (int k = 0; k < n; ++k) {
        const SlotPair& pair = pairs[size_t(k)];
        ComparisonRecord* const record = BeginPair(study, pair, k, "CompareAll", records, progress);
        if (!record) {
            result = -1;
            continue;
        }
        ComparisonRecord& r = *record;
        const LabelVolume& a = *study.slots[size_t(pair.a)];
        const LabelVolume& b = *study.slots[size_t(pair.b)];

        if (checks.overlay) {
            OverlapCounts counts;
            if (CountOverlap3D(a, b, study.label, counts) != 1)
                result = -1;
            Print("Overlay result Image #%d finished\n", k + 1);
            r.onlyA = counts.onlyA;
            r.onlyB = counts.onlyB;
            r.symmetricDifference = counts.onlyA + counts.onlyB;
            r.intersection = counts.both;
            // Each voxel in both sets is counted twice, once for A and once for B. With onlyA 3,
            // onlyB 1 and both 4, the sizes are 7 and 5, the mean is (3 + 1 + 8) * 0.5 = 6 and
            // dice is 4 / 6 = 0.667.
            r.meanSize = float(double(counts.onlyA + counts.onlyB + 2 * counts.both) * 0.5);
            r.dice = r.meanSize != 0.0f ? float(counts.both) / r.meanSize : 0.0f;
        }

        // One list per pair serves the surface measure, the distinct-value histogram and the
        // fixed-step counts. haveList tells whether it is complete.
        std::vector<float> list;
        bool haveList = false;
        if (checks.surfaceDist) {
            Print("Computing Surface...\n");
            SurfaceDistanceResult s;
            if (BoundaryDistanceMap(a, study.label, study.spacing, BoundaryRule::kBackground, work.map,
                                    work.surfaceBuffer, inner) == 1) {
                Print("step 1\n");
                Print("computing....\n");
                if (MeasureBoundaryDistances(a, b, study.label, work.map, s, &list) == 1)
                    haveList = true;
            }
            if (!haveList)
                result = -1;
            r.countInside = s.countIn;
            r.countOutside = s.countOut;
            r.countAll = s.countIn + s.countOut;
            r.sumInside = s.sumIn;
            r.sumOutside = s.sumOut;
            r.sumAll = s.sumIn + s.sumOut;
            r.averageInside = AverageDistance(s.sumIn, s.countIn);
            r.averageOutside = AverageDistance(s.sumOut, s.countOut);
            r.averageAll = AverageDistance(r.sumAll, r.countAll);
        }

        DistinctHistogram distinct;
        if (checks.surfaceHisto) {
            // With the surface distance on, the list already holds B's boundary measured against
            // A, and only that direction enters the histogram. With it off, both directions are
            // collected here.
            if (!checks.surfaceDist) {
                Print("Computing Surface...\n");
                haveList = SignedDistances(a, b, study, BoundaryRule::kBackground, work, inner, list, nullptr) == 1;
                Print("Computing Surface reverse...\n");
                // The call stands before haveList in the && so that the reverse direction is
                // computed even when the first one failed.
                haveList = SignedDistances(b, a, study, BoundaryRule::kBackground, work, inner, list, nullptr) == 1 &&
                           haveList;
                if (!haveList)
                    result = -1;
            }
            // BuildDistinctHistogram needs ascending order. Sorting is left until both directions
            // are in the list.
            std::sort(list.begin(), list.end());
            Print("Nb point: %lld\n", (long long)list.size());
            distinct = BuildDistinctHistogram(list);
        }
        // An incomplete list does not replace the fixed-step counts, so the record keeps those of
        // an earlier run.
        if (haveList)
            r.histogram = HalfUnitCounts(list);

        if (checks.hausdorff) {
            Print("Starting HaussDorf...\n");
            bool ok = ComputeDistanceMap(a, study.label, study.spacing, work.map, inner) == 1;
            // The map of A has to be read here, because the next ComputeDistanceMap writes the map
            // of B into the same work.map.
            if (ok)
                r.fromBtoA = LargestLabelDistance(b, study.label, work.map);
            Print("Starting Danielsson 2...\n");
            // The second map is skipped when the first failed. If only the second fails, fromBtoA
            // is already new while fromAtoB and hausdorff keep their earlier values.
            ok = ok && ComputeDistanceMap(b, study.label, study.spacing, work.map, inner) == 1;
            if (ok) {
                r.fromAtoB = LargestLabelDistance(a, study.label, work.map);
                r.hausdorff = r.fromBtoA > r.fromAtoB ? r.fromBtoA : r.fromAtoB;
            } else {
                result = -1;
            }
        }

        if (table) {
            Print("Write File #%d\n", k + 1);
            if (checks.surfaceHisto) {
                // The histogram lines are written only in a run that also has a table sink;
                // without one, the distinct values are computed but go nowhere.
                if (histogram) {
                    if (!histogram(DistinctHistogramLines(r.name1, r.name2, distinct)))
                        result = -1;
                } else if (!histogramMissingSaid) {
                    Print("%s", kNoHistogramFile);
                    histogramMissingSaid = true;
                }
            }
            // The heading goes out together with the first row that the sink accepts, not strictly
            // with pair 0. If the first pair is skipped, the second one brings the heading.
            std::string text = headingWritten ? std::string() : ComparisonHeading(checks);
            text += ComparisonRow(r, checks);
            if (table(text))
                headingWritten = true;
            else
                result = -1;
        }
        progress.Step();
    }
    Print("That's finished !!!!\n");
    progress.End();
    return result;
}

int ExportComparison(const std::vector<ComparisonRecord>& records, int pairCount, bool withHistogram,
                     const std::string& histogramPath, const std::string& path)
{
    int result = 1;
    struct Closer {
        void operator()(FILE* f) const { std::fclose(f); }
    };
    using File = std::unique_ptr<FILE, Closer>;
    // Both files are created before any text is built. If one cannot be created, the result is -1
    // and its pointer stays null, but the other file is still written.
    auto create = [&result](const std::string& name) {
        File file(std::fopen(name.c_str(), "wb"));
        if (!file) {
            Print("Not able to create the file %s !\n", name.c_str());
            result = -1;
        }
        return file;
    };
    File histo;
    std::string histoName;
    if (withHistogram) {
        // An empty histogram path is only reported; it does not change the result, so the export
        // can still end with 1.
        if (histogramPath.empty()) {
            Print("%s", kNoHistogramFile);
        } else {
            histoName = ExportFileName(histogramPath);
            histo = create(histoName);
        }
    }
    const std::string tableName = ExportFileName(path);
    File table = create(tableName);

    const ComparisonRecord empty;
    std::string histoText, tableText;
    for (int k = 0; k < pairCount; ++k) {
        // When pairCount is larger than the number of records, the remaining rows have empty names
        // and zeros, which keeps one row per pair.
        const ComparisonRecord& r = k < int(records.size()) ? records[size_t(k)] : empty;
        Print("Write File #%d\n", k + 1);
        // The headings belong to the first row, so a pairCount of 0 leaves the created files
        // empty.
        if (k == 0) {
            histoText += HalfUnitHeading();
            tableText += ExportHeading();
        }
        histoText += HalfUnitRow(r);
        tableText += ExportRow(r);
    }
    auto finish = [&result](File file, const std::string& text, const std::string& name) {
        if (!file)
            return;
        bool ok = std::fwrite(text.data(), 1, text.size(), file.get()) == text.size();
        // release() gives up ownership before the explicit fclose; otherwise Closer would close
        // the same file a second time. Closing by hand makes the result of fclose available for
        // the check.
        ok = std::fclose(file.release()) == 0 && ok;
        if (!ok) {
            Print("Not able to create the file %s !\n", name.c_str());
            result = -1;
        }
    };
    finish(std::move(histo), histoText, histoName);
    finish(std::move(table), tableText, tableName);
    if (result == 1)
        Print("File correctly exported\n");
    return result;
}

int ExportSurfaceHistograms(const ComparisonStudy& study, const std::vector<SlotPair>& pairs, const std::string& path,
                            ComparisonWork work, std::vector<ComparisonRecord>& records, const ProgressSink& progress)
{
    const int n = int(pairs.size());
    const LabelVolume* first = study.slots.empty() ? nullptr : study.slots[0];
    // Two boundary maps, one per direction, plus the step at the end of the pair.
    const int64_t perPair = first ? 2 * int64_t(BoundaryDistanceMapSteps(first->DimX(), first->DimZ())) + 1 : 1;
    progress.Begin(ClampSteps(perPair * n));
    const ProgressSink inner = InnerSink(progress);
    // The sink appends, so exporting again to the same path adds lines after the existing ones.
    // Each pair writes its own two lines, because the distinct values, and so the columns, differ
    // from pair to pair.
    const TextSink file = AppendFileSink(ExportFileName(path));
    int result = 1;
    for (int k = 0; k < n; ++k) {
        const SlotPair& pair = pairs[size_t(k)];
        ComparisonRecord* const record = BeginPair(study, pair, k, "ExportSurfaceHistograms", records, progress);
        if (!record) {
            result = -1;
            continue;
        }
        ComparisonRecord& r = *record;
        const LabelVolume& a = *study.slots[size_t(pair.a)];
        const LabelVolume& b = *study.slots[size_t(pair.b)];
        Print("Computing Surface...\n");
        std::vector<float> list;
        // The boundary rule here is kOtherLabel, while CompareAll uses kBackground, so the two
        // commands can store different fixed-step counts for the same pair.
        bool ok = SignedDistances(a, b, study, BoundaryRule::kOtherLabel, work, inner, list, nullptr) == 1;
        Print("Computing Surface reverse...\n");
        ok = SignedDistances(b, a, study, BoundaryRule::kOtherLabel, work, inner, list, nullptr) == 1 && ok;
        if (!ok)
            result = -1;
        std::sort(list.begin(), list.end());
        Print("Nb point along the surface : %lld\n", (long long)list.size());
        const DistinctHistogram distinct = BuildDistinctHistogram(list);
        // The number printed is the index of the last entry, one less than the number of distinct
        // values: three values print 2 and an empty list prints -1.
        Print("Number of list point: %lld\n", (long long)distinct.Last());
        Print("Write File #%d\n", k + 1);
        Print("dist_offset: %lld\n", (long long)distinct.Last());
        if (!file(DistinctHistogramLines(r.name1, r.name2, distinct)))
            result = -1;
        // The lines above are written even from an incomplete list, but the record takes its
        // counts only when both directions succeeded.
        if (ok)
            r.histogram = HalfUnitCounts(list);
        progress.Step();
    }
    Print("Surface histogramme finished\n");
    progress.End();
    return result;
}

}  // namespace zepris
