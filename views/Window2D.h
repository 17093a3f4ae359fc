// Window2D: the OpenGL view that shows one axis-aligned slice of the image
// that the image selector picks: the grey levels through the display
// state's grey window, the labels on top in their colours with the label
// opacity as alpha, and a blue stippled crosshair through the cursor voxel.
// Mode 1 pans (left drag) and zooms (right drag); mode 3 moves the cursor.
//
// Life cycle: constructed, Register (id and owner), InitSlice (buffers for
// the displayed image's slice size, then ResetView), then drawing.  Calling
// an operation out of that order is a programming error: one line on the
// error stream and exit code -1.
#pragma once

#include <FL/Fl_Gl_Window.H>

#include "views/SliceDisplay.h"
#include "views/SliceViewGl.h"

namespace zepris {

class MainWindow;

class Window2D : public Fl_Gl_Window, private SliceViewData {
public:
    Window2D(int x, int y, int w, int h, const char* label = nullptr);
    ~Window2D() override;

    // Stores the orientation id (0 "YZ", 1 "XZ", 2 "XY"; 3 and above follow
    // the last-used orientation) and the owner, and sets the slice axes.
    void Register(int id, MainWindow* owner);
    // Sizes the slice buffers for the displayed image (textures padded to
    // powers of two of at least 64), forgets the loaded slice and resets
    // the view.  Without a displayed image the view stays uninitialised.
    void InitSlice();
    // Centres the slice and fits it into the window; the caller redraws.
    void ResetView();
    // Brings the slice images up to date with the cursor, the grey window and
    // the label opacity, rebuilding only what changed; nothing while a cursor
    // drag holds reloads back.
    void GetCurrentSlice();
    // Loads the slice through the cursor and rebuilds both images whatever
    // is loaded (the image selector changed the displayed image).
    void ReloadSlice();
    // Rebuild the grey (window mapping) and label (RGBA) texture images.
    void CreateGreySliceTexture();
    void CreateSegSliceTexture();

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
    int Orientation() const;
    // Views with an id of 3 or more take the axes of the last-used
    // orientation (re-initialising when they change): false when the view
    // is left without a slice.
    bool FollowLastOrientation();
    void LoadSlice(bool force);

    bool registered = false;
    bool initialised = false;
    MainWindow* owner = nullptr;
    int id = -1;
    SliceTextures textures;
};

}  // namespace zepris
