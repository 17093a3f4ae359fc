#include "views/Segimage.h"

#include <FL/Fl.H>
#include <FL/gl.h>

#include <algorithm>
#include <string>

#include "VoxData/LabelVolume.h"
#include "app/MainWindow.h"
#include "views/ViewState.h"

namespace zepris {

Segimage::Segimage(int x, int y, int w, int h, const char* label) : Fl_Gl_Window(x, y, w, h, label)
{
    mode(FL_RGB | FL_DOUBLE | FL_DEPTH);
    end();
}

Segimage::~Segimage() = default;

void Segimage::Register(int newId, MainWindow* newOwner)
{
    id = newId;
    owner = newOwner;
    SliceAxes(id, width_axis, height_axis);
    registered = true;
}

void Segimage::Require(const char* operation) const
{
    if (!registered || !initialised)
        SliceViewMisuse("Segimage", id, (std::string(" needs a Register() and InitSlice() call ") + operation).c_str());
}

void Segimage::InitSlice()
{
    if (!registered)
        SliceViewMisuse("Segimage", id, " needs a Register() call prior to InitSlice().");
    if (FollowsLastUsed(id))
        SliceAxes(LastUsedOrientation(), width_axis, height_axis);
    const LabelVolume* volume = DisplayedVolume(owner);
    initialised = volume && Size(*volume);
    if (!initialised)
        return;
    // The textures on the card were built for the previous slice size; until
    // a metric writes its picture the view shows the fresh, black images.
    textures.grey_pending = textures.label_pending = true;
    ResetView();
}

void Segimage::ResetView()
{
    Require("prior to ResetView().");
    Reset(w(), h());
}

void Segimage::GetCurrentSlice()
{
    Require("prior to GetCurrentSlice().");
    if (FollowsLastUsed(id)) {
        int wa, ha;
        SliceAxes(LastUsedOrientation(), wa, ha);
        if (wa != width_axis || ha != height_axis) {
            InitSlice();
            if (!initialised)
                return;
        }
    }
    const ViewState& display = DisplayState();
    used_brightness = display.GetBrightness();
    used_contrast = display.GetContrast();
    used_opacity = display.GetLabelOpacity();
    const int orientation = FollowsLastUsed(id) ? LastUsedOrientation() : id;
    int cursor[3];
    display.GetCursor(cursor);
    const LabelVolume* volume = Image1Volume(owner);
    bool loaded = false;
    if (volume && SameSize(*volume)) {
        int dims[3];
        volume->GetDims(dims);
        const int s = cursor[orientation];
        if (s >= 0 && s < dims[orientation]) {
            current_slice = s;
            if (CopyGreySlice(*volume, orientation, s, grey_slice.data()) != 1)
                std::fill(grey_slice.begin(), grey_slice.end(), uint16_t(0));
            loaded = CopyLabelSlice(*volume, orientation, s, label_slice.data()) == 1;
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
    const int rows = std::min(slice_height, work.height);
    const int texWidth = TextureWidth();
    std::fill(grey_image.begin(), grey_image.end(), uint16_t(0));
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
    const LabelVolume* volume = Image1Volume(owner);
    if (volume && owner)
        palette = MakeSingleLabelPalette(*volume, DisplayState().GetLabelOpacity(), owner->currentLabel);
    FillLabelImage(palette, label_slice.data(), slice_width, slice_height, label_image.data(), TextureWidth());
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
    BeginSliceDraw(*this, w(), h(), pixel_w(), pixel_h());
    if (has_result)
        DrawGreyQuad(*this, textures.grey);
    if (show_overlay)
        DrawLabelQuad(*this, textures.label);
    const ViewState& display = DisplayState();
    int cursor[3];
    display.GetCursor(cursor);
    if (display.GetMode() != MODE_NONE) {
        DrawCrosshair(*this, cursor, 0.0f, 0.0f, 1.0f);
    } else {
        int reference[3];
        ReferenceState().GetCursor(reference);
        DrawCrosshair(*this, reference, 0.0f, 1.0f, 0.0f);
        DrawCrosshair(*this, cursor, 0.5f, 0.0f, 0.5f);
    }
    EndSliceDraw();
}

int Segimage::handle(int event)
{
    if (!initialised)
        return IsSliceMouseEvent(event) ? 1 : Fl_Gl_Window::handle(event);
    if (event == FL_SHORTCUT || event == FL_PUSH || event == FL_DRAG || event == FL_RELEASE)
        return HandleSliceEvent(*this, *this, id, owner, event);
    return Fl_Gl_Window::handle(event);
}

}  // namespace zepris
