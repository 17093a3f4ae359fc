// Surface distance between two segmentations for one label: for every
// boundary voxel of B, the distance (in spacing units) to the nearest
// boundary voxel of A, sorted into "inside" (the voxel lies inside A) and
// "outside", with sums, counts, averages, maxima and, optionally, medians
// and quartiles.
//
// Boundaries, both over the six face neighbours:
//   A: a voxel with the label that has a neighbour with any other label, or
//      that lies on the border of the grid (outside the grid is background);
//   B: a voxel with the label that has a neighbour with label 0; only the
//      voxels off the outer layer of the grid (1 <= x <= dimX-2, likewise y
//      and z) are measured, in x, then y, then z order.
// A boundary voxel of B on A's boundary is at distance 0 and counts inside.
//
// Empty groups: an average over no voxel is 0; a median or quartile position
// without a value gives 0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "DistanceMap3D.h"
#include "FloatList.h"
#include "VoxData/LabelVolume.h"
#include "VoxData/Progress.h"

namespace zepris {

// Code of B's voxels before the distance colours replace it (it puts them on
// the surface); the colours run from 192 (blue, deepest inside A) through
// 128 (green, on A's boundary) to 64 (red, farthest outside A).
enum SurfaceCode : uint8_t { kCodeObjectB = 50 };

struct SurfaceDistanceResult {
    float sumIn = 0.0f, maxIn = 0.0f;
    float sumOut = 0.0f, maxOut = 0.0f;
    int64_t countIn = 0, countOut = 0;
    bool withMedian = false;  // the medians and quartiles below were computed
    float medianIn = 0.0f, firstQuartileIn = 0.0f, thirdQuartileIn = 0.0f;
    float medianOut = 0.0f, firstQuartileOut = 0.0f, thirdQuartileOut = 0.0f;
    float median = 0.0f, firstQuartile = 0.0f, thirdQuartile = 0.0f;
};

// sum / count as a float quotient; 0 when the count is 0.  The 3D results
// panel and the export tables show averages through this.
float AverageDistance(float sum, int64_t count);

// The texts of the 3D results panel after "Surface distance".
struct SurfaceDistanceTexts {
    std::string sumIns, nbPixelIns, avIns;  // "Sum dist. ins." "%f", "Nb Pixel" "%d", "Av. ins." "%f"
    std::string sumOut, nbPixelOut, avOut;  // "Sum dist. out." "%f", "Nb Pixel" "%d", "Av. Out." "%.6f"
    std::string sum, nbPixel, average;      // "Sum dist." "%f", "Nb Pixel" "%d", "Average" "%f"
    std::string maxIns, maxOut;             // "MaxIns", "MaxOut" "%f"
    // With the median option only (empty otherwise), "%f":
    std::string medianIns, medianOut, median;  // "Median Ins", "Median Out", "Median"
    std::string firstIns, firstOut, first;     // "1st quart ins", "1st quart Out", "1st quart"
    std::string thirdIns, thirdOut, third;     // "3nd quart ins", "3nd quart Out", "3nd quart"
};

SurfaceDistanceTexts FormatSurfaceDistanceFields(const SurfaceDistanceResult& result);

// "Surface distance", the measure.  `a` is Image 1 and `b` Image 2 (they
// may be the same volume); both are only read.  Writes A's boundary into
// `surfaceBuffer` (sized to the grid here when it does not match), computes
// the distance map to that boundary into `map`, and measures B's boundary
// voxels (collecting the distances for medians and quartiles when
// `withMedian` is set) into `out`.
//
// Begins the progress with 6*dimX + 2*dimZ - 5 steps and the command's
// status texts and console lines; the caller resets the camera and clears
// the surfaces before and calls PaintSurfaceDistance after.  `map` keeps the
// distances to A's boundary for PaintSurfaceDistance and
// UpdateSurfaceColours.  1, or -1 (after a line on the error stream) when
// the grids differ or memory is short.
int SurfaceDistance(const LabelVolume& a, const LabelVolume& b, int label, const float spacing[3], bool withMedian,
                    DistanceMap3D& map, ByteGrid& surfaceBuffer, const ProgressSink& progress,
                    SurfaceDistanceResult& out);

// "Surface distance", the display, after SurfaceDistance with `map` and
// `measured` as it left them: paints `result` (a result volume of the same
// grid): the scalar mirror is 255 on B, so that B's outline forms the
// surface, and every voxel's code is 128 + 64*d/maxIn inside A and 128 -
// 64*d/maxOut outside (64*d when that maximum is 0), truncated and clamped
// to 0..255.  dimX progress steps after the status "Computing display
// points...", then the console line "Generate"; the caller builds the
// surface and ends the progress after.  1, or -1 (after a line on the error
// stream) when the grids or the map do not match.
int PaintSurfaceDistance(const LabelVolume& a, const LabelVolume& b, int label, const DistanceMap3D& map,
                         const SurfaceDistanceResult& measured, LabelVolume& result, const ProgressSink& progress);

// "Update Color": rewrites only the codes of `result` from the distances in
// `map` (the last map computed, on A's grid): inside A, t = 64*d/maxIns and
// the code is 192 when t > 64, else trunc(t + 128); outside, t = 64*d/maxOut
// and the code is 64 when t > 64, else trunc(128 - t).  A maximum that is not
// above 0 counts as 1, as SurfaceDistance colours with a maximum of 0.
// Begins the progress with dimX steps and "Updating colors ...", ends with
// "Computing point..."; the caller redraws and ends the progress.  1, or -1
// (after a line on the error stream) when the map or the result volume does
// not match A's grid.
int UpdateSurfaceColours(const LabelVolume& a, int label, float maxIns, float maxOut, const DistanceMap3D& map,
                         LabelVolume& result, const ProgressSink& progress);

// ---- Pieces of the measure for the batch comparison ----------------------

// What makes a voxel with the label a boundary voxel (six face neighbours,
// outside the grid counting as background).
enum class BoundaryRule {
    kOtherLabel,  // a neighbour with any other label (A in "Surface distance")
    kBackground,  // a neighbour with label 0
};

// Progress steps of BoundaryDistanceMap on a grid of dimX x . x dimZ voxels.
inline int BoundaryDistanceMapSteps(int dimX, int dimZ)
{
    return 4 * dimX + 2 * dimZ - 2;
}

// Writes A's boundary under `rule` into `surfaceBuffer` (sized here when it
// does not match) and computes the distance map to that boundary into
// `map`; A is only read.  Prints nothing of its own and makes
// BoundaryDistanceMapSteps steps (the caller begins and ends the progress).
// 1, or -1 (after a line on the error stream) when A has no labels or
// memory is short.
int BoundaryDistanceMap(const LabelVolume& a, int label, const float spacing[3], BoundaryRule rule, DistanceMap3D& map,
                        ByteGrid& surfaceBuffer, const ProgressSink& progress);

// Measures B's boundary voxels (label-0 rule, off the outer layer, in x, then
// y, then z order) against the map of A's boundary, as SurfaceDistance does:
// sums, counts and maxima of the inside and outside groups into `out` (the
// rest of `out` untouched), and, when `signedDistances` is given, appends -d
// for a voxel inside A and +d for one outside.  1, or -1 (after a line on the
// error stream) when the grids or the map do not match.
int MeasureBoundaryDistances(const LabelVolume& a, const LabelVolume& b, int label, const DistanceMap3D& map,
                             SurfaceDistanceResult& out, std::vector<float>* signedDistances);

}  // namespace zepris
