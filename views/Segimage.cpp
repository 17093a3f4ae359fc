/*
 * Prepares the grey and label pictures of a slice metric in main memory and draws them as textured
 * quads with crosshairs on top. GetCurrentSlice() copies the slices at the display cursor, then
 * calls the two Create methods, which fill the texture images and mark them pending. The upload
 * waits for draw(), where the GL context is current.
 */
#include "views/Segimage.h"

#include <FL/gl.h>

#include <algorithm>
#include <string>

#include "VoxData/LabelVolume.h"
#include "views/ViewState.h"

namespace zepris {

Segimage::Segimage(int x, int y, int w, int h, const char* label) : SliceView(x, y, w, h, label, "Segimage") {}

Segimage::~Segimage() = default;

void Segimage::InitSlice()
{
    SliceView::InitSlice();
    // The textures on the card were built for the previous slice size; until
    // a metric writes its picture the view shows the fresh, black images.
    if (initialised)
        textures.grey_pending = textures.label_pending = true;
}

void Segimage::GetCurrentSlice()
{
    Require("prior to GetCurrentSlice().");
    if (!FollowLastOrientation())
        return;
    const ViewState& display = State();
    used_brightness = display.GetBrightness();
    used_contrast = display.GetContrast();
    used_opacity = display.GetLabelOpacity();
    const int orientation = Orientation();
    int cursor[3];
    display.GetCursor(cursor);
    const LabelVolume* volume = image1;
    bool loaded = false;
    // SameSize() compares the width and height of the slice but not the depth, so the index is
    // checked separately: with 40 slices in Image 1 and the cursor at 50, no labels are loaded.
    if (volume && SameSize(*volume)) {
        int dims[3];
        volume->GetDims(dims);
        const int s = cursor[orientation];
        if (s >= 0 && s < dims[orientation]) {
            current_slice = s;
            // A failed grey copy does not stop the label copy, so an image without grey values
            // still gets its overlay.
            if (CopyGreySlice(*volume, orientation, s, grey_slice.data(), Planes()) != 1)
                std::fill(grey_slice.begin(), grey_slice.end(), uint16_t(0));
            loaded = CopyLabelSlice(*volume, orientation, s, label_slice.data(), Planes()) == 1;
        }
    }
    if (!loaded)
        std::fill(label_slice.begin(), label_slice.end(), uint8_t(0));
    CreateGreySliceTexture();
    CreateSegSliceTexture();
}

void Segimage::CreateGreySliceTexture()
{
    Require("prior to CreateGreySliceTexture().");
    // The metrics size the result image to the slice they measured; pixels
    // it does not cover stay black.
    const int columns = std::min(slice_width, work.width);
    // A 200 x 150 slice with a 180 x 160 result copies 180 columns and 150 rows.
    const int rows = std::min(slice_height, work.height);
    const int texWidth = TextureWidth();
    std::fill(grey_image.begin(), grey_image.end(), uint16_t(0));
    // The copy is skipped while the result image holds fewer pixels than its stated size, and the
    // picture stays black. The max with 0 keeps a negative size from becoming a huge size_t.
    if (work.result_image.size() >= size_t(std::max(work.width, 0)) * size_t(std::max(work.height, 0))) {
        for (int c = 0; c < columns; ++c)
            for (int r = 0; r < rows; ++r)
                grey_image[size_t(c) + size_t(r) * texWidth] = work.Grey(c, r);
    }
    textures.grey_pending = true;
    ++textures.grey_builds;
}

void Segimage::CreateSegSliceTexture()
{
    Require("prior to CreateSegSliceTexture().");
    LabelPalette palette;
    if (image1)
        palette = MakeSingleLabelPalette(*image1, State().GetLabelOpacity(), label);
    FillLabelImage(palette, label_slice.data(), slice_width, slice_height, label_image.data(), TextureWidth());
    // The box's upper ends are exclusive: visible pixels in columns 10 to 19 give x0 = 10 and x1 =
    // 20. An opacity of 0 makes the box empty.
    label_box = VisibleLabelBox(palette, label_slice.data(), slice_width, slice_height);
    textures.label_pending = true;
    ++textures.label_builds;
}

void Segimage::draw()
{
    if (!context_valid())
        textures.NewContext(initialised);
    if (!initialised) {
        ClearSliceView(pixel_w(), pixel_h());
        return;
    }
    textures.UploadPending(*this);
    BeginSliceDraw(*this, w(), h(), pixel_w(), pixel_h(), textures.path, has_result && textures.grey != 0);
    if (has_result)
        DrawGreyQuad(*this, textures.grey);
    if (show_overlay)
        DrawLabelQuad(*this, textures.label, pixel_w(), pixel_h(), textures.path);
    const ViewState& display = State();
    int cursor[3];
    display.GetCursor(cursor);
    if (display.GetMode() != MODE_NONE) {
        DrawCrosshair(*this, cursor, 0.0f, 0.0f, 1.0f);
    } else {
        DrawCrosshair(*this, reference_cursor, 0.0f, 1.0f, 0.0f);
        // Drawn second, the purple lines cover the green ones where the two cursors share a line.
        DrawCrosshair(*this, cursor, 0.5f, 0.0f, 0.5f);
    }
    EndSliceDraw();
}

}  // namespace zepris
