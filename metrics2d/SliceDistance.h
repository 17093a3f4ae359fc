// Euclidean distance map of a label region on one slice, and the 2D
// Hausdorff distance between the regions of two images.
//
// The map is a two-pass vector transform in the manner of Danielsson's
// 8-neighbour sequential algorithm: every pixel keeps an integer offset
// (vector_col, vector_row) to a region pixel, squares are looked up in a
// table, and a forward scan (rows 1 to H - 1) and a backward scan (rows H - 2
// to 0) offer each pixel its neighbours' vectors extended by one step.  The
// distance of a pixel is the length of its vector, in pixels (the voxel
// spacing is not used).  Region pixels get (0, 0).  A slice without any
// region pixel keeps the start vector (8 M, 8 M), M = max(width, height),
// everywhere, so every distance is 8 M sqrt 2 (2896.309376 for M = 256).
//
// Progress: status "Starting forward scan", a bar of 2 * height steps, one
// step per row of either scan, status "Starting backward scan", end.
#pragma once

#include <cstdint>
#include <string>

#include "VoxData/Progress.h"
#include "metrics2d/SliceWork.h"

namespace zepris {

// The two directed distances are named from where they are measured, as in
// the volume Hausdorff distance.  The "A->B:" field of this command shows the
// distance from B to A (the largest distance of a pixel of B to the region
// A), the "B->A" field the distance from A to B.
struct HausdorffResult {
    int status = -1;             // 1, or -1 when the input was refused (nothing written)
    double fromBtoA = 0.0;       // largest distance from a pixel of B to A
    double fromAtoB = 0.0;       // largest distance from a pixel of A to B
    float hausdorff = 0.0f;      // max of the two, taken as 32-bit floats
    SlicePoint farthestOfB;      // pixel of B farthest from A (invalid when B is empty)
    SlicePoint farthestOfA;      // pixel of A farthest from B, white in the final image
    std::string aToBField;       // "A->B:"           "%f" of fromBtoA
    std::string bToAField;       // "B->A"            "%f" of fromAtoB
    std::string hausdorffField;  // "Hauss. Dist. :"  "%f"
};

// Fills vector_col and vector_row of `work` (and sizes the view's arrays)
// for the region `label` of the slice: 1, or -1 when the slice is refused
// (a side above SLICE_MAX_SIDE or no labels).
int ComputeDistanceMap2D(int width, int height, const uint8_t* labels, int label, SliceWork& work,
                         const ProgressSink& progress = ProgressSink());

// "Danielsson 2D": the map of the image-selector image, shown as
// result_image = trunc(distance * 900), so distance 1 is grey 900 (the view
// shows the low 16 bits: from about 72.8 pixels on the grey wraps round).
// Grey image, overlay off.  1 or -1.
int ShowDistanceMap2D(int width, int height, const uint8_t* labels, int label, SliceWork& work,
                      const ProgressSink& progress = ProgressSink());

// "Haussdorf": A is `label` in image1, B in image2.  Visits B against A's
// map column by column, then A against B's map column by column (row by row
// in orientation 1, "XZ"); in each visit the first pixel that reaches the
// maximum is kept.  result_image ends as A in grey 13500 with its farthest
// pixel from B in 65535, 0 elsewhere.  Grey image, overlay off.
HausdorffResult ComputeHausdorff2D(int width, int height, const uint8_t* image1, const uint8_t* image2, int label,
                                   int orientation, SliceWork& work, const ProgressSink& progress = ProgressSink());

}  // namespace zepris
