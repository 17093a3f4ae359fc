// Segimage: the OpenGL view that shows the picture of the slice metrics.  It
// shares the life cycle, setters and mouse handling of SliceView with
// Window2D, with these differences: its grey picture is the low 16 bits of
// the metrics' result_image (no grey window), drawn only once a metric has
// produced one (has_result); its overlay shows only the given label of the
// given Image 1 and is drawn only when asked (show_overlay); it loads its
// slice only when a metric asks (GetCurrentSlice always reloads); and in
// mode 0 it draws a green crosshair at the reference cursor and a purple
// one at the display cursor.  Its slice size is the volume given with
// SetVolume (the displayed image).
//
// It owns the working storage of the slice metrics (SliceWork), sized by the
// metrics to the slice they measure, so any slice size works.
#pragma once

#include "metrics2d/SliceWork.h"
#include "views/SliceView.h"

namespace zepris {

class Segimage : public SliceView {
public:
    Segimage(int x, int y, int w, int h, const char* label = nullptr);
    ~Segimage() override;

    // SliceView's, and the fresh (black) texture images are uploaded at the
    // next draw.
    void InitSlice() override;
    // Loads the slice through the display cursor from Image 1 and rebuilds
    // both texture images, whatever is loaded.
    void GetCurrentSlice();
    // The grey image from the low 16 bits of the result image.
    void CreateGreySliceTexture();
    // The label image: Image 1's label in its colour with the label opacity
    // as alpha; every other label transparent.
    void CreateSegSliceTexture();

    // ---- Setters -------------------------------------------------------------------
    // The image whose slice and label the overlay shows (null: none).
    void SetImage1(const LabelVolume* volume) { image1 = volume; }
    // The label value the overlay shows.
    void SetLabel(int value) { label = value; }
    // Where the green crosshair of mode 0 goes (the origin until set).
    void SetReferenceCursor(int x, int y, int z)
    {
        reference_cursor[0] = x;
        reference_cursor[1] = y;
        reference_cursor[2] = z;
    }

    // The metrics' working storage and their two display flags.
    SliceWork& Work() { return work; }
    const SliceWork& Work() const { return work; }
    bool HasResult() const { return has_result; }
    void SetHasResult(bool value) { has_result = value; }
    bool ShowOverlay() const { return show_overlay; }
    void SetShowOverlay(bool value) { show_overlay = value; }

protected:
    void draw() override;

private:
    SliceWork work;
    const LabelVolume* image1 = nullptr;
    int label = 0;
    int reference_cursor[3] = {0, 0, 0};
    bool has_result = false;
    bool show_overlay = false;
};

}  // namespace zepris
