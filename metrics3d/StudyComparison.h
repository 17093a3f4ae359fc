// The batch comparison of the "Compare Data" window: the overlap, Hausdorff
// and surface-distance measures run over a list of pairs of segmentations,
// kept as one ComparisonRecord per pair, and the tab-separated tables that
// a spreadsheet program opens (".xls" names, single line feeds).
//
// The measures are those of the single 3D commands, without any display:
//   Overlay:       CountOverlap3D; meanSize = (onlyA + onlyB +
//                  2 * intersection) * 0.5, the mean of |A| and |B|, and
//                  dice = intersection / meanSize (0 when meanSize is 0).
//   Surface Dist.: the boundary of A under the label-0 rule, its distance
//                  map, and B's boundary voxels measured against it
//                  (MeasureBoundaryDistances): sums, counts and averages of
//                  the inside and outside groups; an average over no voxel
//                  is 0.
//   Surface Histo.: the signed distances (inside negative) of B's boundary to
//                  A's and, when "Surface Dist." is off, also of A's
//                  boundary to B's; their distinct-value histogram.
//   Haussdorf:     fromBtoA = the largest distance of a voxel of B to A,
//                  fromAtoB = that of a voxel of A to B, over the whole
//                  grid (LargestLabelDistance); hausdorff the larger.
// Distances are in spacing units (the spacing of the study's first image).
//
// Fixed-step histogram (the 26 counts of a record, the "Export Data"
// histogram table).  Columns, in order: -6.0, -5.5, ..., -0.5, -0.0, 0.0,
// 0.5, ..., 6.0.  A signed distance s counts in the column of its side and
// of |s| rounded to the nearest half unit (halves away from zero), the
// beyond-6 distances in the end columns:
//   inside  (s negative, -0.0 included): column 12 - min(12, round(2|s|)),
//           so -0.0 and -0.2 count under "-0.0", -0.3 under "-0.5", -7
//           under "-6.0";
//   outside (s positive or +0.0):        column 13 + min(12, round(2s)), so
//           0.2 counts under "0.0", 0.25 under "0.5", 9 under "6.0".
// A record's counts are those of the last signed-distance list computed for
// its pair: by "Compute" with "Surface Dist." or "Surface Histo." on, or by
// the "Surface Histo" export (both directions).
//
// Sizes follow the data: any number of pairs, distinct values and name
// lengths.  Counts are 64-bit and written with "%lld" (the same text as "%d"
// for every count that fits 32 bits).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "DistanceMap3D.h"
#include "VoxData/FileAccess.h"
#include "VoxData/LabelVolume.h"
#include "VoxData/Progress.h"

namespace zepris {

constexpr int kHalfUnitColumns = 26;

struct ComparisonRecord {
    std::string name1;  // name of A
    std::string name2;  // name of B
    // "Overlay", in the columns "Number of Pixel 1", "Number of Pixel 2",
    // "Intersection", "Union", "Average" and "Overlay Major":
    int64_t onlyA = 0;                // voxels with the label in A only
    int64_t onlyB = 0;                // in B only
    int64_t intersection = 0;         // in both
    int64_t symmetricDifference = 0;  // onlyA + onlyB
    float meanSize = 0.0f;            // (|A| + |B|) / 2
    float dice = 0.0f;                // intersection / meanSize
    // "Haussdorf", in "Haussdorf 1", "Haussdorf 2" and "Haussdorf Distance":
    float fromAtoB = 0.0f, fromBtoA = 0.0f, hausdorff = 0.0f;
    int64_t countInside = 0, countOutside = 0, countAll = 0;  // "Surface Dist."
    float sumInside = 0.0f, sumOutside = 0.0f, sumAll = 0.0f;
    float averageInside = 0.0f, averageOutside = 0.0f, averageAll = 0.0f;
    std::array<int64_t, kHalfUnitColumns> histogram{};  // fixed-step counts
};

// The check buttons of "Compare Data": what "Compute" measures.
struct ComparisonChecks {
    bool overlay = false;       // "Overlay"
    bool hausdorff = false;     // "Haussdorf"
    bool surfaceDist = false;   // "Surface Dist."
    bool surfaceHisto = false;  // "Surface Histo."
};

// Positions in the slot table: A = slots[a], B = slots[b].
struct SlotPair {
    int a = 0;
    int b = 0;
};

// Receives the text of one write to an export file; false when the text could
// not be written (the sink has then reported it).
using TextSink = std::function<bool(const std::string& text)>;

// A sink that opens `fileName` for appending at every write, writes the text
// and closes the file, as the program writes its export files.  When the file
// cannot be opened or written it prints "Not able to create the file <name> !"
// on the console, once, writes nothing more and returns false from then on.
TextSink AppendFileSink(const std::string& fileName);

// What one batch run reads.
struct ComparisonStudy {
    std::vector<const LabelVolume*> slots;  // the segmentations by slot (only read)
    std::vector<std::string> names;         // the name of each slot (the "Image1" item texts)
    int label = 0;                          // the label compared (currentLabel)
    float spacing[3] = {1.0f, 1.0f, 1.0f};
};

// The working arrays of the 3D view that the measures use.
struct ComparisonWork {
    DistanceMap3D& map;
    ByteGrid& surfaceBuffer;
};

// ---- Tables -------------------------------------------------------------------

// Heading and row of "Compute" for the groups that are on.  The heading is
// "Image 1\tImage 2\t" and each group's column names; the row the two names
// and each group's numbers; every cell is followed by a tab except the last
// one of the "Surface Dist." group; both end with "\n".
std::string ComparisonHeading(const ComparisonChecks& checks);
std::string ComparisonRow(const ComparisonRecord& record, const ComparisonChecks& checks);

// "Export Data": heading and row of the full table (every group).
std::string ExportHeading();
std::string ExportRow(const ComparisonRecord& record);
// "Export Data": heading and row of the fixed-step histogram table.
std::string HalfUnitHeading();
std::string HalfUnitRow(const ComparisonRecord& record);

// Column of the fixed-step histogram for a signed distance (rule above).
int HalfUnitColumn(float signedDistance);
// The 26 counts of a list of signed distances.
std::array<int64_t, kHalfUnitColumns> HalfUnitCounts(const std::vector<float>& signedDistances);

// Distinct-value histogram of a sorted list: entry m holds the m-th smallest
// distinct value (values equal only when exactly equal) and its count.
struct DistinctHistogram {
    std::vector<float> values;
    std::vector<int64_t> counts;
    // Index of the last entry, -1 when there is none.
    int64_t Last() const { return int64_t(values.size()) - 1; }
};
DistinctHistogram BuildDistinctHistogram(const std::vector<float>& sorted);

// The two lines of a distinct-value histogram: "Image 1\tImage 2\t", each value
// "%f\t", "\n", then "name1\tname2\t", each count "%lld\t", "\n".
std::string DistinctHistogramLines(const std::string& name1, const std::string& name2,
                                   const DistinctHistogram& histogram);

// ---- Operations ---------------------------------------------------------------

// "Compute": for every pair, the measures that `checks` asks for, stored in
// records[k] (the table grows to the pairs; a group that is off leaves its
// fields as they were).  When `table` is set ("Always Write"), appends the
// heading (first pair only) and one row per pair to it; with "Surface
// Histo." the two distinct-value histogram lines per pair go to
// `histogram`, or, when no histogram sink is given, the console says so once
// and they are skipped.
//
// Console lines as the program prints them ("nb compare", "a<->b", ...,
// "That's finished !!!!").  The progress is begun once for the whole run,
// advanced by the distance maps and once per pair, and ended at the end.
// A pair naming a slot that holds no segmentation is reported on the error
// stream and skipped.  Returns 1, or -1 when a pair was skipped, a measure
// failed or a write failed (the run goes on with the other pairs).
int CompareAll(const ComparisonStudy& study, const std::vector<SlotPair>& pairs, const ComparisonChecks& checks,
               const TextSink& table, const TextSink& histogram, ComparisonWork work,
               std::vector<ComparisonRecord>& records, const ProgressSink& progress);

// Progress steps of a CompareAll run on a grid of dimX x . x dimZ voxels.
int64_t CompareAllSteps(int pairCount, const ComparisonChecks& checks, int dimX, int dimZ);

// "Export Data": creates `path` (ExportFileName) and writes the full table of
// the first `pairCount` records; with `withHistogram` ("Surface Histo." on)
// also creates `histogramPath` and writes the fixed-step table, or says on
// the console that no histogram file was chosen.  A file that cannot be
// created gets one console line and nothing else.  Console lines "Write File
// #k" and "File correctly exported" (the latter only when every file was
// written).  Returns 1, or -1 when a file could not be written.
int ExportComparison(const std::vector<ComparisonRecord>& records, int pairCount, bool withHistogram,
                     const std::string& histogramPath, const std::string& path);

// "Surface Histo" button: for every pair, the signed distances of B's
// boundary to A's boundary (A's boundary under the "Surface distance" rule)
// and of A's to B's, their distinct-value histogram appended to `path`
// (ExportFileName) and their fixed-step counts kept in records[k] with the
// names.  Console lines as the program prints them.  Returns 1, or -1 as
// CompareAll.
int ExportSurfaceHistograms(const ComparisonStudy& study, const std::vector<SlotPair>& pairs, const std::string& path,
                            ComparisonWork work, std::vector<ComparisonRecord>& records, const ProgressSink& progress);

}  // namespace zepris
