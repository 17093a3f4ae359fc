// Volume overlap of two segmentations A and B for one label, and the overlay
// codes that colour it: 64 where only A has the label (red), 128 where only B
// has it (green), 192 where both have it (blue), 0 elsewhere.  Labels other
// than the compared one count as background in both volumes.
#pragma once

#include <cstdint>
#include <string>

#include "VoxData/LabelVolume.h"
#include "VoxData/Progress.h"

namespace zepris {

// Result codes painted into the result volumes.
enum OverlayCode : uint8_t { kCodeOnlyA = 64, kCodeOnlyB = 128, kCodeBoth = 192 };

struct OverlapCounts {
    int64_t onlyA = 0;
    int64_t onlyB = 0;
    int64_t both = 0;
};

// The three options of the "Overlap" group, tested in this order (with
// several on, the last applicable one wins).
struct OverlapRatioOptions {
    bool dice = true;      // "(AUB)/average(A,B)": both / ((onlyA + 2*both + onlyB) / 2), integer mean
    bool jaccard = false;  // "(AUB)/intersect(A,B)": both / (onlyA + onlyB + both)
    bool overA = false;    // "(AUB)/A": both / (onlyA + both)
};

// The texts of the 3D results panel after "Overlay Result".
struct OverlapFieldTexts {
    std::string nbPixelA;        // "nb pixel A: "      "%d" onlyA
    std::string nbPixelB;        // "nb pixel B: "      "%d" onlyB
    std::string intersect;       // "Intersect: "       "%d" both
    std::string unionIntersect;  // "Union-Intersect"   "%d" onlyA + onlyB
    std::string overlapRatio;    // "Overlap Ratio:"    "%.6f", or the Union-Intersect text when no option applies
};

// Formats the counts and the ratio.  An option whose denominator is 0 is
// skipped; when none applies the ratio field repeats the last text
// formatted, that of "Union-Intersect".
OverlapFieldTexts FormatOverlapFields(const OverlapCounts& counts, const OverlapRatioOptions& options);

// "Overlay Result", the measure: counts the voxels of A only, B only and
// both.  Begins the progress with dimZ steps and "Starting Overlay Result
// 3D" and makes the steps.  1, or -1 (after a line on the error stream) when
// the grids differ.
int OverlayResult3D(const LabelVolume& a, const LabelVolume& b, int label, const ProgressSink& progress,
                    OverlapCounts& counts);

// "Overlay Result", the display: paints the codes 64 / 128 / 192 into
// `result` (a result volume of the same grid) with a fresh scalar mirror
// (255 where the code is not 0) attached to its image, and sets the status
// "Computing point...".  The caller builds the surface and ends the
// progress.  1, or -1 (after a line on the error stream) when the grids
// differ or memory is short.
int PaintOverlayResult(const LabelVolume& a, const LabelVolume& b, int label, LabelVolume& result,
                       const ProgressSink& progress);

// "Overlay 3D", a display only: paints 64 where A has the label into
// results[0], 128 where B has it into results[1] and 192 where both have it
// into results[2], each with a fresh scalar mirror attached.  Progress as
// OverlayResult3D and PaintOverlayResult together.
int Overlay3D(const LabelVolume& a, const LabelVolume& b, int label, LabelVolume* const results[3],
              const ProgressSink& progress);

// The counts of OverlayResult3D without progress (the batch comparison).  1, or -1 (after a line on the error stream) when the grids
// differ.
int CountOverlap3D(const LabelVolume& a, const LabelVolume& b, int label, OverlapCounts& counts);

}  // namespace zepris
