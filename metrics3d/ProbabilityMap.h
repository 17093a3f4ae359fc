// "Probability": the 3D agreement map of a whole study for one label.
//
// For every voxel, agree = the number of the study's U*S segmentations (U
// users, S segmentations each) that give it the label.  Every voxel with
// agree > 0 joins the surface (mirror 255) and gets the code
//     192 - q,  q = (128*agree - 128) / (U*S - 1), integer quotient,
// so that one segmentation gives 192 (blue) and all of them 64 (red); with
// U*S = 4 the codes for agree = 1..4 are 192, 150, 107, 64.  A study with a
// single segmentation (U*S = 1) has every marked voxel at probability 1:
// code 64.  Unmarked voxels get code 0 and mirror 0.
//
// "Proba. Overlap :" compares the first two users.  With n0, n1 the numbers
// of segmentations of users 0 and 1 that mark a voxel:
//     overlap = 1 - 0.5 * sumAbs / sumProb,
//     sumAbs  = sum over all voxels of |n0/S - n1/S|,
//     sumProb = sum over voxels with n0 > 0 or n1 > 0 of agree/(U*S).
// For two users this is 1 - sum|p0 - p1| / sum(p0 + p1): 1 when they always
// agree, 0 when they never mark the same voxel.  A study with one user
// counts n1 as 0.  Both sums are kept as exact integer counts (sumAbs*S and
// sumProb*U*S) and divided once at the end, so the value does not depend on
// the order of the voxels or on the volume size.  When sumProb is 0 (neither
// of the first two users marks any voxel) nothing disagrees: the quotient is
// taken as 0 and the overlap is 1.
//
// Every user counts in agree, however many users the study has.
#pragma once

#include <cstdint>
#include <string>

#include "StudySlots.h"
#include "VoxData/LabelVolume.h"
#include "VoxData/Progress.h"

namespace zepris {

// Legend of the probability map: ColorScale mode and the five captions, top
// to bottom.
inline constexpr int kProbabilityLegendMode = 0;
inline constexpr const char* kProbabilityCaptions[5] = {"High Probability", "", "", "", "Low Probability"};

struct ProbabilityMapResult {
    int64_t markedVoxels = 0;    // voxels with agree > 0
    int64_t absDifference = 0;   // sum of |n0 - n1|          (sumAbs * S)
    int64_t agreeNearUsers = 0;  // sum of agree where n0 or n1 > 0 (sumProb * U * S)
    double overlap = 1.0;        // 1 - 0.5 * sumAbs / sumProb
    std::string overlapText;     // "Proba. Overlap :", "%f" of overlap
};

// Code of a voxel marked by `agree` of `total` segmentations (1 <= agree <=
// total): the low 8 bits of 192 - (128*agree - 128) / (total - 1); 64 when
// total is 1.
uint8_t ProbabilityCode(int64_t agree, int64_t total);

// Computes the map over `slots` (the study's segmentations in slot order;
// user u owns slots u*segsPerUser .. u*segsPerUser + segsPerUser - 1, see
// CheckUserSlots) for `label` (a value outside 0..255 marks nothing), paints
// the codes into `result` (a result volume of slot 0's grid, sized with
// ResizeAsResult) with a fresh scalar mirror attached to its image, and
// fills `out`.
//
// Prints "Probality Map" on the console; begins the progress with dimX
// steps and "Starting 3D probabilty map...", one step per x plane, and ends
// with the status "Computing point...".  The caller resets the camera
// before; after a result of 1 it writes out.overlapText into "Proba.
// Overlap :", builds surface slot 1 from `result`, makes "Update Color"
// inactive, sets the legend (kProbabilityLegendMode, kProbabilityCaptions)
// and ends the progress.
//
// Returns 1; 0 when the study has no user or no segmentation per user; -1
// when a segmentation is missing or the result volume does not fit (one line
// on the error stream for both).  With 0 or -1 nothing is painted.
int ProbabilityMap3D(const SlotList& slots, int userCount, int segsPerUser, int label, LabelVolume& result,
                     const ProgressSink& progress, ProbabilityMapResult& out);

}  // namespace zepris
