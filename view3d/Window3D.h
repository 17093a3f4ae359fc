// Window3D: the OpenGL view that shows the label surfaces in 3D.  For now it
// is the empty view of the right size that the main window lays out; it
// clears to black.
#pragma once

#include <FL/Fl_Gl_Window.H>

namespace zepris {

class Window3D : public Fl_Gl_Window {
public:
    Window3D(int x, int y, int w, int h, const char* label = nullptr);
    ~Window3D() override;

protected:
    void draw() override;
};

}  // namespace zepris
