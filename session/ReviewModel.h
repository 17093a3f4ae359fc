// What the "Review" window shows and keeps, without any widget: a
// zepris-eval run folder read back (RunFolder.h: wide.csv, summary.json and
// the journal's case files; nothing is measured again), one row per case
// and label with its status and the measures chosen for display, the order
// and filter the user picks, the verdicts of review.csv (ReviewFile.h),
// written at once on every change, and the files to open for a case.
//
// With lesion-wise results (lesions.csv) the lesion counts are among the
// default measures and a case opens on its worst lesion.
//
// Rows: one per (case, label) of wide.csv; a case that failed has one row
// with an empty label and its status "error: WHY"; a case without a label
// in either image (journal only) one row with status "no label".
#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "dataset/ReviewFile.h"
#include "dataset/RunFolder.h"

namespace zepris {

struct ReviewRow {
    size_t caseIndex = 0;         // in RunFolder::cases
    std::string label;            // "" for a case without a label row
    std::string status;           // ok, reference empty, ..., "error: WHY", "no label"
    const RunRow* row = nullptr;  // the wide table's row; null without one
};

// How the rows are listed: a filter (empty fields keep everything) and an
// order.  Columns: 0 case, 1 label, 2 status, 3 verdict, 4 + k the k-th
// shown measure.  worstFirst orders by the measure `worstMeasure` (a run
// column) from its worst value: the largest first for a distance, count or
// volume difference, the smallest first for an overlap or surface Dice;
// NaN and rows without numbers come last in any order.
struct ReviewOrder {
    std::string label, status;
    std::set<Verdict> verdicts;  // empty: any; Verdict::kNone stands for "no verdict yet"
    int column = 0;
    bool descending = false;
    bool worstFirst = false;
    std::string worstMeasure;
};

// The files of one case, resolved to paths that exist when they can be:
// absolute paths as they are, relative ones (as the run was started) from
// the working folder, else from the run folder and the folders above it.
// `image` comes from a manifest column named "image" (or "grey") that the
// run copied into wide.csv, resolved from the folders above the reference
// file first; empty when there is none.  `problem`: one line when a file
// is not found (then the case cannot be opened).
struct ReviewCaseFiles {
    std::string image, reference, prediction;
    std::string problem;
    // With lesion-wise results: the voxel nearest the centroid of the row's
    // worst lesion (ReviewModel::WorstLesion) and what it is.
    bool lesion = false;
    int lesionVoxel[3] = {0, 0, 0};
    std::string lesionText;          // e.g. "missed reference lesion 1 (133 voxels)"
    bool lesionOnReference = false;  // a reference lesion (FN, or TP of the lowest Dice), not a component
    // The chosen run's status map of the case and label (--lesion-maps), "" when
    // there is none: 1 detected, 2 missed, 3 false positive, 4 matching
    // prediction outside the reference, 5 ignored.
    std::string lesionMap;
};

// One line of the run's lesions.csv (written with --lesions): a reference
// lesion or a prediction component of a case and label, its status (TP,
// FN, FP), size, centroid (voxel indices) and Dice.
struct ReviewLesion {
    std::string kind;  // "reference" or "prediction"
    long id = 0;
    std::string status;
    long long voxels = 0;
    double centroid[3] = {0, 0, 0};
    double dice = 0;
};

// +1 when a larger value of the run column is worse, -1 when a smaller one
// is (dice, jaccard, nsd_*, sensitivity, specificity, precision,
// cohen_kappa, volume_similarity_overlap).  Signed differences (relative
// volume difference, volume similarity) are worse the larger |value|: +2.
int WorseDirection(const std::string& column);

class ReviewModel {
public:
    // Reads the run and its review.csv; the previous run stays on a failure
    // (one line).
    Result<void> Open(const std::string& folder);
    bool IsOpen() const { return open_; }

    const RunFolder& Run() const { return run_; }
    const std::vector<ReviewRow>& Rows() const { return rows_; }

    // The run's columns for Dice, HD95, ASSD and NSD at the first
    // tolerance, those the run has.
    std::vector<std::string> DefaultMeasures() const;
    // The measures shown (run columns; unknown ones are dropped).
    void SetShownMeasures(const std::vector<std::string>& columns);
    const std::vector<std::string>& ShownMeasures() const { return shown_; }
    // The value of a shown measure in a row (NaN without a number).
    double Value(size_t row, size_t shownIndex) const;
    double ColumnValue(size_t row, const std::string& column) const;

    // The rows to list, as indices into Rows().
    std::vector<size_t> Ordered(const ReviewOrder& order) const;

    // The verdict of a row (kNone without one).
    const ReviewEntry* Entry(size_t row) const;
    // Sets (or, with kNone, clears) the verdict and note of a row and
    // writes review.csv at once, stamped with `reviewer` and the time.  On
    // failure nothing changes in the model (the file is as it was).
    Result<void> SetVerdict(size_t row, Verdict verdict, const std::string& note);
    std::string reviewer;

    // The files of a row's case; `problem` set when one is missing.  With
    // `run` above 0 the prediction, worst lesion and lesion map are those
    // of the case of the same name in the run added as AddRun's run-th
    // (the reference stays this run's).
    ReviewCaseFiles FilesOf(size_t row, size_t run = 0) const;

    // Another run of the same cases (another method's predictions), whose
    // predictions a case can be opened with.  A failure when it cannot be
    // read or holds none of this run's cases; nothing changes then.
    Result<void> AddRun(const std::string& folder);
    // The name of this run (0) and of each added run (1, 2, ...).
    std::vector<std::string> RunNames() const;

    // The lesions of a row as this run (0) or the run-th added one
    // measured them (empty without its lesions.csv).
    std::vector<ReviewLesion> Lesions(size_t row, size_t run = 0) const;
    // The lesion to look at first: the largest missed reference lesion
    // (FN), else the largest false component (FP), else the matched
    // reference lesion of the lowest Dice; null when the row has none.
    const ReviewLesion* WorstLesion(size_t row, size_t run = 0) const;
    // One line for a person: "FN reference 1: 133 voxels at (9, 25, 9)".
    static std::string LesionLine(const ReviewLesion& lesion);

    // The labels and statuses met, in the order they first appear.
    std::vector<std::string> Labels() const { return run_.labels; }
    std::vector<std::string> Statuses() const;

private:
    bool open_ = false;
    RunFolder run_;
    std::vector<ReviewRow> rows_;
    std::vector<std::string> shown_;
    ReviewEntries entries_;
    std::vector<std::string> imageOfCase_;  // the manifest's image column, per case ("" for none)
    std::map<ReviewKey, std::vector<ReviewLesion>> lesions_;
    std::vector<RunFolder> others_;
    std::vector<std::map<ReviewKey, std::vector<ReviewLesion>>> otherLesions_;  // of each added run
    const std::vector<ReviewLesion>* LesionsOf(size_t row, size_t run) const;
};

}  // namespace zepris
