// Contour length of a label region on one slice, traced as an 8-connected
// chain (axial steps 1, diagonal steps sqrt 2, lengths in pixels), and its
// relation to an area.
//
// The contour image: an interior pixel (not on the first or last row or
// column) with label value v is contour when its 3 x 3 neighbourhood holds
// the label and the sum of its four edge neighbours' values minus 8 v is at
// least 1.  With labels 0 and L only, that is the background ring that
// touches the region along an edge, just outside it.  Border rows and columns
// are never contour: a region touching the border has an open outline there.
//
// The chain: the first contour pixel column by column gets order 1, its first
// contour neighbour order 2, and 300 sweeps over the slice number the
// outline onwards from there; the length is traced back from the highest
// number towards the start (the last step, into the start pixel, is not
// counted).  On outlines that need more than 300 sweeps the numbering, and so
// the length, stops where the sweeps leave it.
//
// Both functions write result_image (contour pixels 65000, others 0),
// chain_order, chain_start (the end pixel of the chain) and chain_length of
// `work`, sized to the slice.  The result view shows the grey image without
// the label overlay (an overlay left from "Overlay 2D" could belong to
// another slice).
//
// With no contour pixel the perimeter is 0.0000; a ratio whose denominator is
// 0 (area 0 for "Complexity", perimeter 0 for "Area/Perimeter") is not
// formatted: the field shows "0" and `ratio_defined` is false.
#pragma once

#include <cstdint>
#include <string>

#include "metrics2d/SliceWork.h"

namespace zepris {

// The propagation's number of sweeps.
constexpr int CONTOUR_SWEEPS = 300;

struct ContourResult {
    int status = -1;         // 1, or -1 when the input was refused (nothing written)
    int contour_pixels = 0;  // pixels of the contour image
    int chain_pixels = 0;    // highest order number: pixels numbered along the chain
    int axial_steps = 0;     // steps of the trace back
    int diagonal_steps = 0;
    SlicePoint start;        // order 1
    SlicePoint end;          // highest order, where the trace starts
    float perimeter = 0.0f;  // chain_length
    int area = 0;
    bool ratio_defined = false;
    double ratio = 0.0;
    // "Complexity": "Perimeter:", "Aera (Pixel)", "Ratio :".
    // "Area/Perimeter": "Inter. Perim. :", "Aera", "Ratio :".
    std::string perimeter_text;  // "%.4f"
    std::string area_text;       // "%d"
    std::string ratio_text;      // "%.6f"
};

// "Complexity": contour of `label` in `labels` (the image-selector image);
// area = interior pixels with the label; ratio = perimeter^2 / (area * 4 pi).
ContourResult ComputeComplexity(int width, int height, const uint8_t* labels, int label, SliceWork& work);

// "Area/Perimeter": contour of `label` in Image 1 alone (other labels of
// Image 1 do not take part); area = interior pixels where exactly one of the
// two images has the label; ratio = area / perimeter.
ContourResult ComputeAreaPerimeter(int width, int height, const uint8_t* image1, const uint8_t* image2, int label,
                                   SliceWork& work);

}  // namespace zepris
