/*
 * Shows one slice of a label volume: the windowed grey picture, the labels over it as a blended
 * fill or as outlines, a crosshair and the edge letters. Drawing drives the work: draw asks for
 * the slice at the shared cursor, LoadSlice rebuilds images whose inputs changed and marks them
 * pending, and the upload follows in the same draw. The copied voxels stay in grey_slice and
 * label_slice, so a change of brightness, opacity or outline mode needs no new copy from the
 * volume.
 */
#include "views/Window2D.h"

#include <FL/Fl.H>
#include <FL/gl.h>

#include <algorithm>
#include <string>

#include "VoxData/LabelVolume.h"
#include "views/ViewState.h"

namespace zepris {

Window2D::Window2D(int x, int y, int w, int h, const char* label) : SliceView(x, y, w, h, label, "Window2D") {}

Window2D::~Window2D() = default;

void Window2D::GetCurrentSlice()
{
    Require("prior to GetCurrentSlice().");
    if (!FollowLastOrientation())
        return;
    // While reloads are held back the last images stay, though draw still puts the crosshair at
    // the new cursor.
    if (!Display().GetSliceUpdate())
        return;
    LoadSlice(false);
}

// Ignores the slice update flag and rebuilds even when the slice index is unchanged, as is needed
// when the voxels themselves changed.
void Window2D::ReloadSlice()
{
    Require("prior to GetCurrentSlice().");
    if (FollowLastOrientation())
        LoadSlice(true);
}

void Window2D::LoadSlice(bool force)
{
    const LabelVolume* volume = Volume();
    if (!volume)
        return;
    // An image of another size (an image added after the load) gets buffers
    // of its own size first.
    if (!SameSize(*volume)) {
        // This also forgets the loaded slice, so the index test below fails and both new buffers
        // get filled.
        InitSlice();
        if (!initialised)
            return;
    }
    const ViewState& display = Display();
    int cursor[3];
    display.GetCursor(cursor);
    const int orientation = Orientation();
    int dims[3];
    volume->GetDims(dims);
    int s = cursor[orientation];
    // The cursor may lie outside this volume: with 100 slices, 120 shows slice 99 and -3 shows
    // slice 0.
    s = s < 0 ? 0 : s >= dims[orientation] ? dims[orientation] - 1 : s;

    if (force || s != current_slice) {
        current_slice = s;
        used_brightness = display.GetBrightness();
        used_contrast = display.GetContrast();
        used_opacity = display.GetLabelOpacity();
        // A failed copy gives a black slice instead of leaving the former one on show.
        if (CopyGreySlice(*volume, orientation, s, grey_slice.data(), Planes()) != 1)
            std::fill(grey_slice.begin(), grey_slice.end(), uint16_t(0));
        CreateGreySliceTexture();
        if (CopyLabelSlice(*volume, orientation, s, label_slice.data(), Planes()) != 1)
            std::fill(label_slice.begin(), label_slice.end(), uint8_t(0));
        CreateSegSliceTexture();
    } else if (display.GetContrast() != used_contrast || display.GetBrightness() != used_brightness) {
        used_contrast = display.GetContrast();
        used_brightness = display.GetBrightness();
        CreateGreySliceTexture();
    } else if (display.GetLabelOpacity() != used_opacity) {
        used_opacity = display.GetLabelOpacity();
        CreateSegSliceTexture();
    }
}

void Window2D::CreateGreySliceTexture()
{
    Require("prior to CreateGreySliceTexture().");
    // The image has the padded texture's row length, not the slice's: a slice 100 wide goes into
    // rows of 128.
    WindowGreySlice(MakeGreyWindow(used_brightness, used_contrast), grey_slice.data(), slice_width, slice_height,
                    grey_image.data(), TextureWidth());
    textures.grey_pending = true;
    ++textures.grey_builds;
}

void Window2D::CreateSegSliceTexture()
{
    Require("prior to CreateSegSliceTexture().");
    const LabelVolume* volume = Volume();
    palette = volume ? MakeLabelPalette(*volume, used_opacity) : LabelPalette();
    // Outline mode draws segments only: the fill's texture waits until the
    // fill is shown again.
    if (outline) {
        OutlineSegments(label_slice.data(), slice_width, slice_height, outline_segments);
        label_image_stale = true;
    } else {
        FillLabelImage(palette, label_slice.data(), slice_width, slice_height, label_image.data(), TextureWidth());
        // Must match the image just filled, since the in-place redraw path blends nothing outside
        // this box.
        label_box = VisibleLabelBox(palette, label_slice.data(), slice_width, slice_height);
        textures.label_pending = true;
        label_image_stale = false;
    }
    ++textures.label_builds;
}

void Window2D::SetOutline(bool on)
{
    if (outline == on)
        return;
    outline = on;
    outline_segments.clear();
    if (outline && initialised)
        OutlineSegments(label_slice.data(), slice_width, slice_height, outline_segments);
    // The fill is rebuilt only if the labels or opacity changed while outlines were shown;
    // otherwise its texture still holds.
    if (!outline && initialised && label_image_stale)
        CreateSegSliceTexture();
    redraw();
}

int Window2D::handle(int event)
{
    // The O key toggles the view under the mouse, once a key press: the
    // used key goes no further (the toolkit would offer it to the view
    // again through the window).
    if (event == FL_SHORTCUT && initialised && (Fl::event_key() == 'o' || Fl::event_key() == 'O') &&
        !(Fl::event_state() & (FL_CTRL | FL_ALT | FL_META)) && MouseOver()) {
        SetOutline(!outline);
        if (outline_toggled)
            outline_toggled();
        return 1;
    }
    return SliceView::handle(event);
}

void Window2D::draw()
{
    // Must precede the upload: it drops the old context's texture names and marks both images for
    // upload again.
    if (!context_valid())
        textures.NewContext(initialised);
    if (!initialised) {
        ClearSliceView(pixel_w(), pixel_h());
        return;
    }
    // Comes before the upload so that a slice rebuilt here is shown in this same draw.
    GetCurrentSlice();
    if (!initialised) {  // the displayed image went away
        ClearSliceView(pixel_w(), pixel_h());
        return;
    }
    textures.UploadPending(*this);
    BeginSliceDraw(*this, w(), h(), pixel_w(), pixel_h(), textures.path, textures.grey != 0);
    DrawGreyQuad(*this, textures.grey);
    if (outline)
        DrawOutlines(outline_segments, palette);
    else
        DrawLabelQuad(*this, textures.label, pixel_w(), pixel_h(), textures.path);
    int cursor[3];
    Display().GetCursor(cursor);
    DrawCrosshair(*this, cursor, 0.0f, 0.0f, 1.0f);
    // Patient directions, for images whose file gave an orientation.
    char letters[4];
    const LabelVolume* volume = Volume();
    if (volume && SliceEdgeLetters(*volume, Orientation(), letters))
        DrawEdgeLetters(w(), h(), letters);
    EndSliceDraw();
}

}  // namespace zepris
