// Window2D: the OpenGL view that shows one axis-aligned slice of the volume
// it is given (the image the image selector picks): the grey levels through
// the display state's grey window, the labels on top in their colours with
// the label opacity as alpha, and a blue stippled crosshair through the
// cursor voxel.  Mode 1 pans (left drag) and zooms (right drag); mode 3
// moves the cursor.  The life cycle, setters and mouse handling are
// SliceView's.
#pragma once

#include "views/SliceView.h"

namespace zepris {

class Window2D : public SliceView {
public:
    Window2D(int x, int y, int w, int h, const char* label = nullptr);
    ~Window2D() override;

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

protected:
    void draw() override;

private:
    void LoadSlice(bool force);
};

}  // namespace zepris
