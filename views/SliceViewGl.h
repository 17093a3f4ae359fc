// What the two slice views (Window2D and Segimage) share beyond the plain
// arithmetic of SliceDisplay and the life cycle of SliceView: the
// programming-error exit and the OpenGL texture and drawing steps.
#pragma once

#include <cstdint>
#include <vector>

#include "views/SliceDisplay.h"

namespace zepris {

// A view operation called out of order: writes "<className> <id>" followed
// by `message` (which starts with its own space) and a line end to the
// error stream and ends the program with exit code -1.
[[noreturn]] void SliceViewMisuse(const char* className, int id, const char* message);

// How a view redraws.  kInPlace keeps each texture and replaces its levels
// in place with 8-bit images made on the CPU: the smaller levels
// box-filtered from the full-size one in its own 16 or 8 bits, each rounded
// to the 8 bits a colour channel holds, as the GLU mipmap builder and
// OpenGL's conversion make them; it clears only what the grey picture leaves
// uncovered, and blends the label picture only over the screen rectangle
// where its visible pixels can show.  kReference makes a new texture with
// the GLU mipmap builder at each upload (the card converts the 16-bit grey),
// clears colour and depth, and blends the whole label picture.  Both show
// the same pixels; kReference is the simple way, kept for comparisons.
enum class SliceRedrawPath { kInPlace, kReference };

// OpenGL textures of a view.  The images are built on the CPU whenever the
// view asks; the upload waits for the next draw, where the view's context is
// current, so that a view that is not shown yet can still be loaded.
struct SliceTextures {
    unsigned grey = 0;
    unsigned label = 0;
    bool grey_pending = false;
    bool label_pending = false;
    unsigned grey_builds = 0;   // CPU rebuilds of the grey image, for tests
    unsigned label_builds = 0;  // CPU rebuilds of the label image
    SliceRedrawPath path = SliceRedrawPath::kInPlace;

    // Called first in draw: a new context holds none of the old textures.
    void NewContext(bool haveImages);
    // Uploads the images asked for since the last draw.
    void UploadPending(const SliceViewData& data);

private:
    // The size of each texture on the card (0 for none).
    int grey_size[2] = {0, 0};
    int label_size[2] = {0, 0};
    // Scratch images of the levels.
    std::vector<uint16_t> grey_half[2];
    std::vector<uint8_t> label_half[2];
    std::vector<uint8_t> bytes;
};

// The drawing steps, in order: Begin (projection, scaling to voxel units,
// clear, lighting off), the quads, the crosshairs, End.  `path` is the
// view's (SliceTextures::path); `opaqueGrey` says that the grey quad will
// be drawn (the clear can then leave out what it covers).
void BeginSliceDraw(SliceViewData& data, int windowWidth, int windowHeight, int pixelWidth, int pixelHeight,
                    SliceRedrawPath path, bool opaqueGrey);
void DrawGreyQuad(const SliceViewData& data, unsigned texture);
// The label picture blended over what is drawn; kInPlace blends it only
// inside the screen rectangle of data.label_box (widened by what the
// texture filter reaches at this zoom) and not at all when it is empty.
void DrawLabelQuad(const SliceViewData& data, unsigned texture, int pixelWidth, int pixelHeight, SliceRedrawPath path);
// The segments in their labels' colours (opaque), 2 window pixels wide.
void DrawOutlines(const std::vector<OutlineSegment>& segments, const LabelPalette& palette);
void DrawCrosshair(const SliceViewData& data, const int cursor[3], float r, float g, float b);
void EndSliceDraw();
// Writes the patient letters (left, right, bottom, top) at the middle of the
// window's edges, over the picture, in window pixels.
void DrawEdgeLetters(int windowWidth, int windowHeight, const char letters[4]);
// Clears colour and depth to black (views without a slice).
void ClearSliceView(int pixelWidth, int pixelHeight);

// True for the events the views treat as mouse input.
bool IsSliceMouseEvent(int event);

}  // namespace zepris
