// Lesion-wise evaluation of a pair of masks, reference A and prediction B:
// their connected components (Components.h), a named rule that matches the
// prediction's components to the reference's lesions, detection counts and
// per-lesion Dice and HDp.
//
// Lesions.  A reference lesion is a component of A (connectivity 6, 18 or
// 26, default 26); under the dilate rule, the union of the components of A
// that one component of the dilated A holds.  A prediction component is a
// component of B.  Sizes are voxels or mm^3 (voxels times the product of
// the spacing), as the minimum size says:
//   - a reference lesion counts only when its size is greater than the
//     minimum; one at or under it is "ignored": left out of every score, and
//     the prediction components it matches are not false positives;
//   - a prediction component smaller than the minimum is dropped before the
//     matching ("ignored", matches nothing).
//
// Matching rules:
//   overlap:N       a prediction component matches every reference lesion
//                   it shares at least N voxels with (N >= 1; N = 1 is the
//                   rule of ISLES, ATLAS and the WMH challenge).
//   iou:T           one-to-one, greedy: candidate pairs are those with
//                   IoU = |L and P| / |L or P| > T; taken in decreasing IoU
//                   (ties: smaller lesion id, then smaller component id),
//                   each lesion and component used once.
//   iou:T,optimal   one-to-one maximising the summed IoU over candidate
//                   pairs (IoU > T), by the Hungarian algorithm.
//   dilate:D        as in the BraTS 2023 lesion-wise evaluation: A is dilated
//                   D times by the 18-neighbourhood in voxel steps whatever
//                   the spacing; the components of the dilated A (same
//                   connectivity) merge the lesions whose dilations touch;
//                   a prediction component matches every merged lesion
//                   whose dilated footprint it meets (it may match several).
// Presets (the published challenge values; surfaces as surfels, see
// Surfels.h): brats-gli, brats-ssa and brats-ped are dilate:3 with
// a minimum of 50 mm^3, brats-men dilate:1 with 50 mm^3, brats-met dilate:1
// with 2 mm^3; all use the penalty 374 mm.
//
// Status: a counted reference lesion is TP when it matched a (kept)
// prediction component, else FN; a kept prediction component is TP when it
// matched a counted lesion, "ignored" when it matched ignored lesions only,
// else FP.
//
// Per lesion: the Dice and HDp (Measures.h, max of the directed P-th
// percentiles) of the lesion against the union of its matched components,
// computed by the standard measures on the box holding both, so they equal
// the whole-mask measures of an image holding just those voxels.  A FN
// lesion and a FP component have Dice 0 and HDp equal to the penalty (mm;
// default +inf for overlap and iou, 374 for dilate).  A matched prediction
// component's own Dice and HDp are NaN (its scores are its lesions').
//
// Scores of the pair (n = counted lesions, f = FP components):
//   dice, hd        (sum over counted lesions + f * (0, penalty)) / (n + f);
//                   with n + f = 0 (both empty): Dice 1, HDp 0
//   precision       TP / (TP + FP), TP counting lesions; NaN when 0/0
//   recall          TP / (TP + FN); NaN when no lesion counts
//   f1              2TP / (2TP + FP + FN); 1 when nothing counts on either side
//   fpVolume        mm^3 of the FP components; fnVolume the FN lesions'
//   countDifference |kept components that are not ignored - counted lesions|
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Components.h"
#include "LesionScores.h"
#include "LabelView.h"
#include "Measures.h"

namespace zepris::evaluation {

enum class LesionMatching { kOverlap, kIouGreedy, kIouOptimal, kDilate };
enum class SizeUnit { kMm3, kVoxels };

// The penalty of the BraTS presets (mm).
constexpr double kBratsPenalty = 374.0;

struct LesionOptions {
    std::string rule = "overlap:1";  // the rule's name as given (a preset's name, or its parameters)
    LesionMatching matching = LesionMatching::kOverlap;
    int64_t minOverlap = 1;     // overlap:N
    double iouThreshold = 0.0;  // iou:T
    int dilation = 0;           // dilate:D, voxel steps
    int connectivity = 26;
    double minimumSize = 0.0;  // 0: every lesion counts
    SizeUnit sizeUnit = SizeUnit::kMm3;
    double penalty = std::numeric_limits<double>::infinity();  // mm
    // Whether the rule's published form measures surfels (the presets): the
    // distances follow MeasureOptions::surfels, which callers set from this
    // unless told otherwise.
    bool surfels = false;
};

// Sets the rule of `options` from its text (overlap:N, iou:T, iou:T,greedy,
// iou:T,optimal, dilate:D or a preset; a preset also sets the minimum size,
// the penalty and surfels; dilate:D sets the penalty 374).  False with a
// one-line `error` for any other text.
bool ParseLesionRule(const std::string& text, LesionOptions& options, std::string& error);

// "mm3" or "voxels".
const char* SizeUnitName(SizeUnit unit);

// An empty string when the options can be used, else the reason: a
// connectivity other than 6, 18, 26, a negative or NaN minimum size, a
// negative or NaN penalty, a rule parameter out of range.
std::string CheckLesionOptions(const LesionOptions& options);

enum class LesionStatus { kTruePositive, kFalseNegative, kFalsePositive, kIgnored };
const char* LesionStatusName(LesionStatus status);  // "TP", "FN", "FP", "ignored"

// One lesion or component as the tables show it.
struct LesionRecord {
    bool reference = true;  // a reference lesion, or a prediction component
    int id = 0;             // 1.. in the order of the first voxel in memory order
    int parts = 1;          // reference components merged into this lesion
    int64_t voxels = 0;
    double volume = 0.0;       // mm^3
    VoxelBox box;              // image voxels
    double centroid[3] = {};   // image voxel coordinates
    bool belowSize = false;    // ignored for its size
    std::vector<int> matched;  // ids of the other kind, ascending
    double dice = 0.0;
    double hd = 0.0;  // HDp, mm
    LesionStatus status = LesionStatus::kIgnored;
};

// The reference lesions by id, then the prediction components by id.
using LesionList = std::vector<LesionRecord>;

// Receives the records of one evaluation in that order, as they are made.
using LesionSink = std::function<void(const LesionRecord&)>;

struct LesionEvaluation {
    LesionList lesions;  // empty when the records went to a sink
    LesionScores scores;
};

// Measures one pair of masks {reference in labels}, {test in labels}
// (labels sorted, without 0).  `measures` gives the percentile of HDp and
// the surface definition; `workers` threads (0 for the hardware's) measure
// the lesions.  Returns 1, or -1 with `error` set: views that cannot be
// compared (CheckPair), options that cannot be used, or `cancel` (null:
// never) was set ("cancelled").
//
// `statusMap`, when not null, holds one byte per voxel at the reference
// view's element offsets (LabelView::Offset); the voxels of the lesions and
// components are set to their map codes, the others left as they are.
//
// The records go to `sink` when it is given (they may have gone there
// before a failure: the caller drops them then), else into out.lesions.
// Memory beyond the two views, whatever the masks hold: at most 2 bytes per
// voxel for the components' numbers (4 bytes a run), 1 byte per lesion and
// component, 4 more per reference component under the dilate rule with the
// dilated mask's runs, under one byte per voxel of records being made, and
// what grows with the candidate pairs (pairs that share a voxel) and the
// matched lesions' measures.
//
// `whole`, when not null, holds the measures of the whole pair (the masks of
// `labels` in both views), distances included, computed with `measures`: a
// lesion that is the whole reference mask and whose matches make the whole
// prediction mask takes its Dice and HDp from them (the same computation on
// the same box, so the same values) instead of measuring them again.
int EvaluateLesions(const LabelView& reference, const LabelView& test, const LabelSet& labels,
                    const LesionOptions& options, const MeasureOptions& measures, int workers, LesionEvaluation& out,
                    std::string& error, const std::atomic<bool>* cancel = nullptr, uint8_t* statusMap = nullptr,
                    const LesionSink* sink = nullptr, const PairMeasures* whole = nullptr);

// The codes of a status map, for viewers: the reference voxels of detected
// and of missed lesions, the voxels of false-positive components, the
// voxels of matching components outside the reference, and the voxels of
// ignored lesions and components.  Reference codes win where both meet.
constexpr uint8_t kMapDetected = 1;
constexpr uint8_t kMapMissed = 2;
constexpr uint8_t kMapFalsePositive = 3;
constexpr uint8_t kMapMatchingPrediction = 4;
constexpr uint8_t kMapIgnored = 5;

}  // namespace zepris::evaluation
