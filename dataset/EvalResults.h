// The results of a dataset run and the files that hold them:
// - the tidy table: one row per case x label x measure,
//     case,label,measure,value,reference_empty,test_empty,status[,extra...]
//   and one row per failed case with its reason in the status column;
// - the wide table: one row per case x label,
//     case,label,status,reference_empty,test_empty,<measure>...[,extra...];
//   both tables have a label_name column after label when an input of the
//   run names its labels (DICOM structures and segments, NRRD segment
//   keys), empty where a
//   label has no name;
// - the summary (JSON): per label and measure, the statistics of Summary.h;
// - the journal: the tidy rows of each case appended as the case ends, with
//   a line that closes the case, so a run that is killed can go on
//   (--resume) and the shards of a split run can be merged.
// Numbers are written in their shortest round-trip form (NumberText), so
// every file reads back to the same doubles.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "LesionLines.h"
#include "VoxData/Result.h"

namespace zepris {

struct LabelRow {
    std::string label;      // a label value, or a region's name
    std::string labelName;  // the name the inputs give the label, or ""
    bool referenceEmpty = false;
    bool testEmpty = false;
    std::string status;          // "ok", "reference empty", "test empty", "both empty"
    std::vector<double> values;  // one per measure of the run, in its order
};

struct CaseResult {
    std::string name;
    std::vector<std::string> extra;
    std::string error;  // non-empty: the case failed, no rows
    std::vector<LabelRow> rows;
    // Non-empty: the case was measured, but something about it needs a
    // look (one line, such as a missing orientation).
    std::string warning;
    // What the case was measured from, so a resumed run measures again when
    // a file changed: "reference|prediction" paths with sizes and times.
    std::string inputs;
    // Lines of lesions.csv (without line feeds), when lesions are measured.
    LesionLines lesionLines;
};

// The status text of a label row from its empty flags.
const char* EmptyStatus(bool referenceEmpty, bool testEmpty);

// What a run writes, given its cases in the order to write (by name).
struct RunTables {
    std::vector<std::string> measures;
    std::vector<std::string> extraColumns;
    std::vector<CaseResult> cases;
    bool csvSafe = false;  // text fields through SpreadsheetSafe
};

// Whether a row of the run has a label name (the tables then have the
// label_name column).
bool HasLabelNames(const RunTables& run);

std::string TidyTable(const RunTables& run);
std::string WideTable(const RunTables& run);
// `options` is a JSON object's text describing the run, written as it is.
std::string SummaryJson(const RunTables& run, const std::string& options);

// The journal: a header naming the run (its options fingerprint, shard,
// measures, extra columns, the identity and size of the whole case list, the
// number of cases of the shard, the tables' text form), then each case's
// tidy rows followed by a line that closes the case, and an end line once
// the run has written its tables.
struct JournalInfo {
    std::string fingerprint;
    int shardIndex = 0, shardCount = 1;
    std::vector<std::string> measures;
    std::vector<std::string> extraColumns;
    std::string inputs;      // the case list's identity (hex digits)
    int64_t totalCases = 0;  // cases in the whole list, every shard
    int64_t cases = 0;       // cases of this shard
    bool csvSafe = false;
};
std::string JournalHeader(const JournalInfo& info);
// The journal's lines for one case (ends with a line feed).
std::string JournalBlock(const RunTables& run, const CaseResult& result);
// The same given to `write` in pieces that end lines, `lesions` telling the
// pieces that hold the case's lesion lines (one stretch of the block).
// False with `why` when the lesion lines cannot be read or `write` failed.
bool WriteJournalBlock(const RunTables& run, const CaseResult& result,
                       const std::function<bool(const std::string& text, bool lesions)>& write, std::string& why);
// The line that ends the journal of a finished run of `cases` cases.
std::string JournalEnd(size_t cases);

struct Journal {
    JournalInfo info;
    std::vector<CaseResult> cases;  // complete cases, in the order found
    int64_t completeBytes = 0;      // where the last complete case ends
    bool finished = false;          // the end line is there
};

// Reads a journal; a case cut short by a kill is not taken (completeBytes
// tells where it started).  A failure (one line) for a file that is not a
// journal or whose complete part cannot be read.
Result<Journal> ReadJournal(const std::string& path);
Result<Journal> ReadJournalText(const std::string& text);

// Writes `text` to `path` through a temporary file in the same folder that
// is renamed over it only once everything is written.  A failure says
// "cannot write PATH: reason", naming `path` (not the temporary file).
Result<void> WriteFileAtomically(const std::string& path, const std::string& text);
// The same with the text made in pieces: `make` calls its argument with
// each piece in order (false from it: the writing failed) and returns the
// reason the text could not be made, or "".
Result<void> WriteFileAtomically(
    const std::string& path,
    const std::function<std::string(const std::function<bool(const std::string&)>& write)>& make);

}  // namespace zepris
