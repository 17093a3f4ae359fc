// Slice overlap and probability maps.
//
// A pixel belongs to a region when its label equals `label`; A is the region
// of Image 1, B that of Image 2, on the same slice.  Each function writes the
// whole result_image of `work` (sized to the slice) and returns the numbers
// together with the exact texts of the main window's fields.
//
// Result view flags after each command: "Overlay Result", "Overlay Intra",
// "Overlay Inter": grey image, overlay off; "Overlay 2D": grey image with
// Image 1's current label drawn over it.
//
// An overlap ratio whose denominator is 0 is not formatted: its field shows
// the intersection count, which is then 0, and `ratio_defined` is false.  The
// probability values over a slice where no pixel is labelled are 1.000000
// (nothing to disagree on, as the volume probability map reports an empty
// label), with `defined` false.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "metrics2d/SliceWork.h"

namespace zepris {

// The Options dialog's "Overlap" choice.
enum OverlapChoice {
    OVERLAP_BY_UNION = 0,    // "(AUB)/intersect(A,B)": |A n B| / |A u B|
    OVERLAP_BY_A = 1,        // "(AUB)/A": |A n B| / |A|
    OVERLAP_BY_AVERAGE = 2,  // "(AUB)/average(A,B)": |A n B| / ((|A| + |B|) / 2, integer division)
};

struct OverlapResult {
    int status = -1;       // 1, or -1 when the input was refused (nothing written)
    int intersection = 0;  // pixels in A and B
    int only_a = 0;        // in A only
    int only_b = 0;        // in B only
    int union_count = 0;   // intersection + only_a + only_b
    bool ratio_defined = false;
    double ratio = 0.0;
    std::string union_text;         // "Union :"        "%d"
    std::string intersection_text;  // "Intersec. :"    "%d"
    std::string ratio_text;         // "Overlap Ratio"  "%.6f"
};

struct ProbabilityResult {
    int status = -1;       // 1, or -1 when the input was refused (nothing written)
    bool defined = false;  // false when no pixel is labelled (the value is then 1)
    double value = 0.0;
    std::string text;  // "Proba. Overlap Intra :" or "Proba. Overlap Inter :", "%.6f"
};

// "Overlay Result": result_image = 65535 in A and B, 15241 in one of them, 0
// elsewhere; counts and the ratio chosen by `choice`.
OverlapResult ComputeOverlap(int width, int height, const uint8_t* image1, const uint8_t* image2, int label, int choice,
                             SliceWork& work);

// Second half of "Overlay 2D": result_image = 65535 in B, 0 elsewhere.  The
// view then draws A in its label colour over it.  1, or -1 (refused).
int ShowOverlay2D(int width, int height, const uint8_t* image2, int label, SliceWork& work);

// `slices` holds one label slice per loaded segmentation in slot order: user
// u owns slices[u * segsPerUser] to slices[u * segsPerUser + segsPerUser - 1].

// "Overlay Intra" (after ComputeOverlap): user_counts for every user, the map
// (65000 / segsPerUser) * count of `user`, and the mean agreement of that
// user's segmentations over the pixels any of them labels.
ProbabilityResult ComputeProbabilityIntra(int width, int height, const std::vector<const uint8_t*>& slices,
                                          int userCount, int segsPerUser, int user, int label, SliceWork& work);

// "Overlay Inter" (after ComputeOverlap): user_counts for every user, the map
// (65000 / (userCount * segsPerUser)) * (count of user 0 + count of user 1),
// and 1 - 0.5 * sum|p0 - p1| / sum (p0 + p1) / 2 over the slice.  With a
// single user, user 1's counts are 0.
ProbabilityResult ComputeProbabilityInter(int width, int height, const std::vector<const uint8_t*>& slices,
                                          int userCount, int segsPerUser, int label, SliceWork& work);

}  // namespace zepris
