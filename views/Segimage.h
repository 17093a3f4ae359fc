// Segimage: the OpenGL view that shows the picture of the slice metrics.  It
// follows the life cycle, view arithmetic and mouse handling of Window2D,
// with these differences: its grey picture is the low 16 bits of the
// metrics' result_image (no grey window), drawn only once a metric has
// produced one (has_result); its overlay shows only the current label of
// Image 1 and is drawn only when asked (show_overlay); it loads its slice
// only when a metric asks (GetCurrentSlice always reloads); and in mode 0 it
// draws a green crosshair at the reference cursor and a purple one at the
// display cursor.
//
// It owns the working storage of the slice metrics (SliceWork), sized by the
// metrics to the slice they measure, so any slice size works.
#pragma once

#include <FL/Fl_Gl_Window.H>

#include "metrics2d/SliceWork.h"
#include "views/SliceDisplay.h"
#include "views/SliceViewGl.h"

namespace zepris {

class MainWindow;

class Segimage : public Fl_Gl_Window, private SliceViewData {
public:
    Segimage(int x, int y, int w, int h, const char* label = nullptr);
    ~Segimage() override;

    // As Window2D: the orientation id (3 and above follow the last-used
    // orientation) and the owner.
    void Register(int id, MainWindow* owner);
    // Sizes the slice buffers for the image the image selector picks and
    // resets the view; without an image the view stays uninitialised.
    void InitSlice();
    void ResetView();
    // Loads the slice through the display cursor from Image 1 and rebuilds
    // both texture images, whatever is loaded.
    void GetCurrentSlice();
    // The grey image from the low 16 bits of the result image.
    void CreateGreySliceTexture();
    // The label image: Image 1's current label in its colour with the label
    // opacity as alpha; every other label transparent.
    void CreateSegSliceTexture();

    // The metrics' working storage and their two display flags.
    SliceWork& Work() { return work; }
    const SliceWork& Work() const { return work; }
    bool HasResult() const { return has_result; }
    void SetHasResult(bool value) { has_result = value; }
    bool ShowOverlay() const { return show_overlay; }
    void SetShowOverlay(bool value) { show_overlay = value; }

    int Id() const { return id; }
    bool Registered() const { return registered; }
    bool Initialised() const { return initialised; }
    const SliceViewData& Fields() const { return *this; }
    const SliceTextures& Textures() const { return textures; }

protected:
    void draw() override;
    int handle(int event) override;

private:
    // Ends the program unless registered and initialised; `operation` is the
    // end of the message ("prior to ResetView()." and so on).
    void Require(const char* operation) const;

    bool registered = false;
    bool initialised = false;
    MainWindow* owner = nullptr;
    int id = -1;
    SliceTextures textures;
    SliceWork work;
    bool has_result = false;
    bool show_overlay = false;
};

}  // namespace zepris
