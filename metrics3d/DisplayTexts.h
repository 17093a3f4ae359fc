// The headings and field labels the measures are shown and written under,
// in one table: the result fields of the main window (slice and volume
// measures) and the column headings of the comparison tables that "Compare
// Data" and zepris-compare write.  They are the program's own texts,
// spelling included ("Haussdorf", "Aera", "3nd"), and stay exactly as they
// are.
#pragma once

namespace zepris::display {

// ---- Result fields of the slice measures ------------------------------------

// Slice overlap.
inline constexpr const char kUnion2D[] = "Union :";
inline constexpr const char kIntersection2D[] = "Intersec. :";
inline constexpr const char kOverlapRatio2D[] = "Overlap Ratio";
// Contour complexity.
inline constexpr const char kPerimeter[] = "Perimeter:";
inline constexpr const char kArea[] = "Aera (Pixel)";
inline constexpr const char kComplexityRatio[] = "Ratio :";
// Slice Hausdorff distance: "A->B:" shows the distance from B to A, "B->A"
// the distance from A to B.
inline constexpr const char kHausdorffAB2D[] = "A->B:";
inline constexpr const char kHausdorffBA2D[] = "B->A";
inline constexpr const char kHausdorff2D[] = "Hauss. Dist. :";
// Non-common area.
inline constexpr const char kInterPerimeter[] = "Inter. Perim. :";
inline constexpr const char kNonCommonArea[] = "Aera";
inline constexpr const char kAreaPerimeterRatio[] = "Ratio :";
// Slice probability.
inline constexpr const char kProbaIntra[] = "Proba. Overlap Intra :";
inline constexpr const char kProbaInter[] = "Proba. Overlap Inter :";

// ---- Result fields of the volume measures -----------------------------------

// "Overlay Result".
inline constexpr const char kUnionMinusIntersect[] = "Union-Intersect";
inline constexpr const char kOverlapRatio3D[] = "Overlap Ratio:";
inline constexpr const char kPixelCountA[] = "nb pixel A: ";
inline constexpr const char kPixelCountB[] = "nb pixel B: ";
inline constexpr const char kIntersect3D[] = "Intersect: ";
// "Haussdorf 3D": "A->B:" shows the distance from A to B, "B->A: :" the
// distance from B to A.
inline constexpr const char kHausdorffAB3D[] = "A->B:";
inline constexpr const char kHausdorffBA3D[] = "B->A: :";
inline constexpr const char kHausdorff3D[] = "Hauss. dist. :";
// "Surface distance".
inline constexpr const char kSumDistIns[] = "Sum dist. ins.";
inline constexpr const char kSumDistOut[] = "Sum dist. out.";
inline constexpr const char kSumDist[] = "Sum dist.";
inline constexpr const char kNbPixel[] = "Nb Pixel";
inline constexpr const char kAverageIns[] = "Av. ins.";
inline constexpr const char kAverageOut[] = "Av. Out.";
inline constexpr const char kAverage[] = "Average";
inline constexpr const char kMedianIns[] = "Median Ins";
inline constexpr const char kMedianOut[] = "Median Out";
inline constexpr const char kMedian[] = "Median";
inline constexpr const char kFirstQuartIns[] = "1st quart ins";
inline constexpr const char kFirstQuartOut[] = "1st quart Out";
inline constexpr const char kFirstQuart[] = "1st quart";
inline constexpr const char kThirdQuartIns[] = "3nd quart ins";
inline constexpr const char kThirdQuartOut[] = "3nd quart Out";
inline constexpr const char kThirdQuart[] = "3nd quart";
// Probability map.
inline constexpr const char kProbaOverlap3D[] = "Proba. Overlap :";

// ---- Column headings of the comparison tables --------------------------------

// Every table starts with the two names.
inline constexpr const char kNameColumns[] = "Image 1\tImage 2\t";
// "Overlay": the ComparisonRecord fields onlyA, onlyB, intersection,
// symmetricDifference, meanSize and dice, in this order.
inline constexpr const char kOverlayColumns[] =
    "Number of Pixel 1\tNumber of Pixel 2\tIntersection\tUnion\tAverage\tOverlay Major\t";
// "Haussdorf": fromAtoB, fromBtoA, hausdorff.
inline constexpr const char kHausdorffColumns[] = "Haussdorf 1\tHaussdorf 2\tHaussdorf Distance\t";
// "Surface Dist.": outside, inside and all (sum, count, average); the last
// column has no tab after it.
inline constexpr const char kSurfaceColumns[] =
    "Distance outside\tNb pixel Outside\tAverage outside\tDistance inside\tNb pixel inside\t"
    "Average inside\tDistance\tNb boundary pixel\tAverage";
// The fixed-step histogram's 26 columns, -6.0 to 6.0 by half units.
inline constexpr const char kHistogramColumns[] =
    "-6.0\t-5.5\t-5.0\t-4.5\t-4\t-3.5\t-3.0\t-2.5\t-2.0\t-1.5\t-1\t-0.5\t-0.0\t0.0\t0.5\t1\t"
    "1.5\t2\t2.5\t3.0\t3.5\t4.0\t4.5\t5.0\t5.5\t6.0";

}  // namespace zepris::display
