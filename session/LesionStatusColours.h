// The fixed colours of a lesion status map (zepris-eval --lesion-maps: one
// code per voxel, evaluation/Lesions.h kMap*), so that detected, missed and
// false-positive lesions look the same in every case, in the slices and in
// the 3D view.  The colours are of the Okabe-Ito set, chosen to stay
// distinct for readers with protanopia, deuteranopia or tritanopia.
//
// The slice views draw a volume's labels through its label table, and the
// 3D view colours a surface's vertices by their voxel codes through a
// table: the map's colours go into those two tables, no drawing changes.
#pragma once

#include <cstdint>
#include <vector>

namespace zepris {

class LabelVolume;

struct LesionStatusColour {
    uint8_t code;  // the map value
    unsigned char rgb[3];
    const char* name;     // short: "TP", "FN", ...
    const char* meaning;  // for the legend
};

// The five codes in order 1..5: TP (detected reference lesion), FN (missed
// reference lesion), FP (false-positive prediction component), matched
// prediction outside the reference, ignored (under the minimum size).
const std::vector<LesionStatusColour>& LesionStatusPalette();

// Labels 1..5 of `map` take the palette's colours and names ("TP detected"
// and so on); other labels keep theirs.
void ApplyLesionStatusColours(LabelVolume& map);

// A vertex colour table (0..1) for surfaces whose codes are map codes:
// codes 1..5 their colour, every other code mid grey.
void LesionStatusSurfaceTable(float table[256][3]);

// The surfaces of the 3D view, one per status: slot 1 the detected lesions
// (reference voxels coded 1 and the matched prediction outside them, 4),
// slot 2 the missed ones (2), slot 3 the false positives (3).  Ignored
// lesions (5) get no surface.
std::vector<uint8_t> LesionSurfaceCodes(int slot);

// Paints into `result` (a result volume with a codes grid of the map's
// size) the map's codes that are among `codes`, 0 elsewhere, with a fresh
// 0/255 mirror attached, ready for a surface.  The number of voxels
// painted, or -1 when the grids differ or memory is short.
int64_t PaintLesionStatus(const LabelVolume& map, const std::vector<uint8_t>& codes, LabelVolume& result);

}  // namespace zepris
