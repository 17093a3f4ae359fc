// The arithmetic of the slice views that needs no OpenGL context: which
// volume axes a slice shows, the texture padding, the grey window, the label
// overlay colours, slice extraction, and the view's centre, zoom and mouse
// mapping.  The views (Window2D, Segimage) keep these fields and call these
// functions; the core tests call them without a display.
//
// Slices: orientation 0 ("YZ") fixes x and shows columns z, rows y;
// orientation 1 ("XZ") fixes y and shows columns z, rows x; orientation 2
// ("XY") fixes z and shows columns x, rows y.  A slice pixel is at
// column + row * width; row 0 is drawn at the bottom.  World units are voxel
// index times spacing.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace zepris {

class LabelVolume;

// Volume axis (0 x, 1 y, 2 z) along the columns and along the rows of the
// slices of `orientation`; orientations 2 and above use x and y.
void SliceAxes(int orientation, int& width_axis, int& height_axis);

// Columns (or rows) added to a slice side of n pixels so that the texture
// side is a power of two of at least 64.
int TexturePadding(int n);

// True for view ids that follow the last-used orientation (the orientation
// of the last cursor release in a slice view): 3 and above (and any id that
// is not an orientation).
inline bool FollowsLastUsed(int id)
{
    return id < 0 || id > 2;
}

// ---- Grey window ---------------------------------------------------------------
// Brightness moves the window centre down from 65535 and contrast narrows the
// window: centre = (255 - brightness) / 255 * 65535 and
// half = (255 - contrast) / 255 * 65535 (computed in double, kept as float).
struct GreyWindow {
    float centre = 0.0f;
    float half = 0.0f;
};
GreyWindow MakeGreyWindow(uint8_t brightness, uint8_t contrast);

// 0 below centre - half, 65535 from centre + half up, linear in between
// (truncated).  An empty window (contrast 255) splits at the centre.
uint16_t WindowGrey(const GreyWindow& window, uint16_t value);

// Maps a width x height slice into the texture image whose rows are
// imageWidth pixels long; the padding pixels are not touched.
void WindowGreySlice(const GreyWindow& window, const uint16_t* slice, int width, int height, uint16_t* image,
                     int imageWidth);

// ---- Label overlay ---------------------------------------------------------------
// RGBA of each label value, in memory order R, G, B, A.
struct LabelPalette {
    uint8_t rgba[256][4] = {};
};

// Label 0 transparent; every other label its colour in `volume`'s label table
// with alpha `opacity`.  A label without a table entry is drawn white.
LabelPalette MakeLabelPalette(const LabelVolume& volume, uint8_t opacity);
// The same for `label` alone: every other value is transparent (all of them
// when `label` is 0 or not a label value).
LabelPalette MakeSingleLabelPalette(const LabelVolume& volume, uint8_t opacity, int label);

// A rectangle of slice pixels: columns x0 .. x1 - 1, rows y0 .. y1 - 1.
struct PixelBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Empty() const { return x0 >= x1 || y0 >= y1; }
};

// The smallest box holding every pixel of a width x height label slice whose
// palette entry is not fully transparent (alpha above 0); empty when none is.
PixelBox VisibleLabelBox(const LabelPalette& palette, const uint8_t* labels, int width, int height);

// RGBA texture image (rows of imageWidth pixels) of a width x height label
// slice; the padding pixels are not touched.
void FillLabelImage(const LabelPalette& palette, const uint8_t* labels, int width, int height, uint8_t* image,
                    int imageWidth);

// ---- Label outlines -----------------------------------------------------------------
// The boundary of every label of a width x height slice as line segments on
// the pixel edges (slice coordinates: pixel (c, r) covers [c, c+1] x
// [r, r+1]): an edge between two pixels of different values, or between a
// labelled pixel and the slice's border, is part of the outline of the
// labelled side (of the upper or right pixel when both are labelled).
// Consecutive edges of one label along a row or column are merged into one
// segment.  A slice without a label gives no segment.
struct OutlineSegment {
    uint16_t x0, y0, x1, y1;
    uint8_t label;
};
void OutlineSegments(const uint8_t* labels, int width, int height, std::vector<OutlineSegment>& segments);

// ---- Slice extraction --------------------------------------------------------------
// The grids keep z rows contiguous, so a slice of fixed z ("XY") would take
// one value from every row.  PlaneCopies keeps, for one grey grid and one
// label grid, a copy with the z planes contiguous (3 bytes per voxel of the
// displayed image), taken the first time an "XY" slice of that grid is asked
// for; later "XY" slices of the same grid are one contiguous copy.  A copy
// is keyed on the grid's block and sizes, so its owner drops it (Drop)
// whenever a grid it may hold is about to be replaced, freed or changed.
template <class T>
struct PlaneCopy;

class PlaneCopies {
public:
    PlaneCopies();
    ~PlaneCopies();
    PlaneCopies(const PlaneCopies&) = delete;
    PlaneCopies& operator=(const PlaneCopies&) = delete;

    // Frees both copies.
    void Drop();
    // True when the copies of `volume`'s grey and label grids are held.
    bool Holds(const LabelVolume& volume) const;

    PlaneCopy<uint16_t>& Grey() { return *grey_; }
    PlaneCopy<uint8_t>& Labels() { return *labels_; }

private:
    std::unique_ptr<PlaneCopy<uint16_t>> grey_;
    std::unique_ptr<PlaneCopy<uint8_t>> labels_;
};

// Copies slice `index` of `orientation` into `out` (width x height of that
// orientation).  1, or -1 when the grid is missing or the orientation or
// index is out of range (out unchanged).  Same results as
// LabelVolume::GetGreySlice / GetLabelSlice.  "XY" slices go through
// `planes` when one is given; without it, or without memory for a copy, the
// slice is gathered from the rows.
int CopyGreySlice(const LabelVolume& volume, int orientation, int index, uint16_t* out, PlaneCopies* planes = nullptr);
int CopyLabelSlice(const LabelVolume& volume, int orientation, int index, uint8_t* out, PlaneCopies* planes = nullptr);

// ---- Patient directions ----------------------------------------------------------
// The patient letters at the edges of a slice of `orientation` of `volume`:
// left, right, bottom, top (columns grow to the right, rows upwards, each
// grid axis running the way its index range places the file).  False when
// the volume's geometry carries no orientation (nothing is drawn then).
bool SliceEdgeLetters(const LabelVolume& volume, int orientation, char letters[4]);

// ---- View geometry -----------------------------------------------------------------
// The fields a slice view keeps about its slice and its camera (names as the
// views use them).  The buffers exist once Size() has run.
struct SliceViewData {
    int width_axis = 0;
    int height_axis = 1;
    int slice_width = 0;
    int slice_height = 0;
    int padding_x = 0;
    int padding_y = 0;
    float spacing_x = 1.0f;
    float spacing_y = 1.0f;
    int current_slice = -1;
    uint8_t used_contrast = 0;
    uint8_t used_brightness = 0;
    uint8_t used_opacity = 0;
    float center_x = 0.0f;
    float center_y = 0.0f;
    float half_width = 1.0f;
    float half_height = 1.0f;
    int last_x = 0;
    int last_y = 0;
    float zoom = 1.0f;
    int mouse_button = 0;

    std::vector<uint16_t> grey_slice;  // column + row * slice_width
    std::vector<uint8_t> label_slice;  // column + row * slice_width
    std::vector<uint16_t> grey_image;  // column + row * TextureWidth(), padding 0
    std::vector<uint8_t> label_image;  // 4 bytes per pixel, same indexing
    PixelBox label_box;                // of the visible pixels of label_image (VisibleLabelBox)

    int TextureWidth() const { return slice_width + padding_x; }
    int TextureHeight() const { return slice_height + padding_y; }

    // Takes the slice size and spacing along width_axis and height_axis of
    // `volume`, the paddings, and fresh zeroed buffers; current_slice -1.
    // False (and no buffers) when the volume has no voxels.
    bool Size(const LabelVolume& volume);
    // True when `volume`'s slices along the current axes have this size.
    bool SameSize(const LabelVolume& volume) const;

    // Centres the slice and fits it into a W x H window along the direction
    // where it is relatively larger.
    void Reset(int windowWidth, int windowHeight);
    // The visible half extents for a W x H window at the current zoom.
    void Project(int windowWidth, int windowHeight);
    // Slice coordinates (columns, rows; fractional) of window pixel (ex, ey),
    // y growing downwards, with the half extents of the last Project().
    void MouseToSlice(int ex, int ey, float& fx, float& fy) const;
    // The slice pixel under window pixel (ex, ey), clamped into the slice.
    void PixelAt(int ex, int ey, int& column, int& row) const;
    // Left-button drag step: the picture follows the mouse.
    void Pan(int ex, int ey);
    // Right-button drag step to window row ey: 5 % per pixel, upwards zooms
    // in, clamped to one voxel per window width at most and the whole slice
    // at least one pixel wide.
    void ZoomDrag(int ey, int windowWidth);
};

// The zoom after a vertical drag of dy window pixels (positive downwards):
// zoom * 1.05^-dy, then clamped as SliceViewData::ZoomDrag says.
float DragZoom(float zoom, int dy, int windowWidth, float spacing_x, int slice_width);

// Floor of f clamped into 0..n-1.
int ClampedPixel(float f, int n);

}  // namespace zepris
