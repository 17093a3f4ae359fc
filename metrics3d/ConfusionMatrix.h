// "Confusion Matrix": the voxel counts of every pair (label a in Image 1,
// label b in Image 2) over all label values, appended to a tab-separated
// file as three tables.
//
// Columns are Image 1's values, rows Image 2's values: value 0 and every
// value that occurs in the image (in increasing order).  The heading lists
// exactly the columns the rows hold, 0 included, so every heading stands
// over its own cells even when Image 1 has no voxel of label 0.
//
// File layout (every line ends with a single line feed):
//     "<Image 2 name> - <Image 1 name>"
//     heading: "\t%d" per column value
//     one row per row value b: "%d" b, then "\t%d" joint[a][b] per column
//     "", "", "<Image 1 name> probaility", heading, rows with "\t%f"
//         joint[a][b] / countA[a] (the share of Image 1's label a that has
//         label b in Image 2)
//     "", "", "<Image 2 name> probaility", heading, rows with "\t%f"
//         joint[a][b] / countB[b] (the share of Image 2's label b that has
//         label a in Image 1)
// A share whose divisor count is 0 (only value 0 can have none) has a count
// of 0 above it as well and is written 0.000000.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "VoxData/LabelVolume.h"

namespace zepris {

struct ConfusionCounts {
    std::vector<int64_t> joint;  // 256 * 256: joint[a * 256 + b], voxels with a in Image 1 and b in Image 2
    int64_t countA[256] = {};    // voxels per value in Image 1
    int64_t countB[256] = {};    // voxels per value in Image 2

    int64_t Joint(int a, int b) const { return joint[size_t(a) * 256 + size_t(b)]; }
};

// Counts the pairs of two segmentations of one grid.  1, or -1 (after a line
// on the error stream) when one has no labels or the grids differ.
int CountConfusion(const LabelVolume& image1, const LabelVolume& image2, ConfusionCounts& counts);

// The three tables as written to the file.
std::string FormatConfusionTables(const ConfusionCounts& counts, const std::string& name1, const std::string& name2);

// "Confusion Matrix": counts Image 1 against Image 2 and appends the tables
// to ExportFileName(path), named with the texts of the items chosen in
// "Image 1" (name1) and "Image  2" (name2).  When the file cannot be opened,
// prints "Not able to create the file !" on the console and writes nothing.
// Returns 1, or -1 when the grids do not match (one line on the error
// stream, no file touched), the file cannot be opened, or writing it fails
// (one line on the error stream).
int ExportConfusionMatrix(const LabelVolume& image1, const LabelVolume& image2, const std::string& name1,
                          const std::string& name2, const std::string& path);

}  // namespace zepris
