// The volume Hausdorff distance of two segmentations A and B for one label:
// the two directed distances (the largest distance from a voxel of one
// object to the nearest voxel of the other), in spacing units, from the
// distance maps of the two objects.  A voxel inside the other object is at
// distance 0.
//
//   fromBtoA: largest distance from a voxel of B to A, over the voxels with
//             1 <= x <= dimX-2 (the first and last x planes are left out);
//   fromAtoB: largest distance from a voxel of A to B, over all voxels; the
//             first voxel reaching it in x, then y, then z order gives the
//             marker.
//
// Without any voxel of A, fromAtoB is 0 (and without any voxel of B,
// fromBtoA is 0); when the other object is the empty one, the distances are
// those of an empty map, 4 * max(dimX, dimY, dimZ) * sqrt(3).
#pragma once

#include <string>

#include "DistanceMap3D.h"
#include "VoxData/LabelVolume.h"
#include "VoxData/Progress.h"

namespace zepris {

// Result codes of the Hausdorff display.
enum HausdorffCode : uint8_t { kCodeMarker = 1, kCodeObjectA = 50 };

struct HausdorffResult3D {
    float fromAtoB = 0.0f;   // shown in "A->B:"
    float fromBtoA = 0.0f;   // shown in "B->A: :"
    float hausdorff = 0.0f;  // "Hauss. dist. :", the larger of the two
    int marker[3] = {0, 0, 0};
    int scale = 1;  // fromAtoB truncated, at least 1: the distance coloured red
};

struct HausdorffFieldTexts {
    std::string aToBField;  // "A->B:"          "%f" of fromAtoB
    std::string bToAField;  // "B->A: :"        "%f" of fromBtoA
    std::string hausdorff;  // "Hauss. dist. :" "%f"
};

HausdorffFieldTexts FormatHausdorffFields(const HausdorffResult3D& result);

// "Haussdorf 3D", the measure: computes the map of A (for fromBtoA), then
// that of B (for fromAtoB and the marker), and fills `out`.  The marker is the first
// of the four in-slice neighbours (x-1, x+1, y-1, y+1) of the farthest voxel
// of A that lies inside the grid and outside A, or that voxel itself.  A
// and B are only read.
//
// Begins the progress with 4*(dimX + dimZ) - 6 steps and the command's
// status texts, and leaves the map of B in `map` for PaintHausdorff3D.  The
// caller resets the camera and clears the surfaces before.  1, or -1 (after
// a line on the error stream) when the grids differ or memory is short.
int HausdorffDistance3D(const LabelVolume& a, const LabelVolume& b, int label, const float spacing[3],
                        DistanceMap3D& map, const ProgressSink& progress, HausdorffResult3D& out);

// "Haussdorf 3D", the display, after HausdorffDistance3D with `map` as it
// left it: paints `result` (a result volume of A's grid): every voxel gets
// the code trunc(192 - 140 * d / scale), d its distance to B, clamped to
// 0..255 (192 blue on B, about 52 red at fromAtoB); the scalar mirror is 255 on
// A, so that A's outline forms the surface; the marker voxel gets code 1
// (dark) and joins the surface.  Sets the status "Computing display points";
// the caller builds the surface and ends the progress after.  1, or -1
// (after a line on the error stream) when the grids differ.
int PaintHausdorff3D(const LabelVolume& a, int label, const DistanceMap3D& map, const HausdorffResult3D& measured,
                     LabelVolume& result, const ProgressSink& progress);

// The largest distance in `map` (computed on `volume`'s grid) over every
// voxel of `volume` that carries `label`, the whole grid included; 0 when
// the volume has no such voxel.  The batch comparison's directed distances.
float LargestLabelDistance(const LabelVolume& volume, int label, const DistanceMap3D& map);

}  // namespace zepris
