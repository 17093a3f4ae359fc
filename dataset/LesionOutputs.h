// What lesion-wise evaluation adds to a dataset run beside its columns
// (the lesions group of evaluation/MeasureTable.h): the rows of
// lesions.csv, the status maps and the rules' definitions text.
#pragma once

#include <string>
#include <vector>

#include "EvalResults.h"
#include "VoxData/VolumeGeometry.h"
#include "evaluation/Lesions.h"

namespace zepris {

struct LesionSettings {
    bool enabled = false;
    evaluation::LesionOptions options;
    std::string mapFolder;  // non-empty: write a status map per case and label there
};

constexpr char kLesionsFile[] = "lesions.csv";
constexpr char kLesionMapFolder[] = "lesion_maps";

// The header line of lesions.csv (with its line feed); `hdColumn` names
// the distance column ("hd95").
std::string LesionCsvHeader(const std::string& hdColumn);
// The same, for a run whose measure columns are `measures`; empty when
// they hold no lesion columns.
std::string LesionCsvHeaderFor(const std::vector<std::string>& measures);
// Writes lesions.csv to `path` (through a temporary name): `header`, then
// every case's lines in the run's order, read as they are written; with the
// run's csvSafe the case and label fields go through SpreadsheetSafe.
Result<void> WriteLesionTable(const std::string& path, const std::string& header, const RunTables& run);
// The line (without line feed) of one lesion or component.  World
// coordinates from `geometry` (null: the spacing alone, origin 0).
std::string LesionLine(const std::string& caseName, const std::string& label, const evaluation::LabelView& view,
                       const VolumeGeometry* geometry, const evaluation::LesionRecord& r, const char* surface);

// The map file of a case and label in `folder`: CASE_LABEL.nii.gz.
std::string LesionMapPath(const std::string& folder, const std::string& caseName, const std::string& label);

// The rules, the conventions and the columns, for --help definitions.
std::string LesionDefinitionsHelp();

}  // namespace zepris
