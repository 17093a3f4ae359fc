// Window3D: the OpenGL view that shows the label surfaces in 3D.  For now it
// is the empty view of the right size that the main window lays out; it
// clears to black.
#pragma once

#include <FL/Fl_Gl_Window.H>

namespace zepris {

class MainWindow;

class Window3D : public Fl_Gl_Window {
public:
    Window3D(int x, int y, int w, int h, const char* label = nullptr);
    ~Window3D() override;

    void SetOwner(MainWindow* newOwner) { owner = newOwner; }
    // Registration with a loaded study: the first call after a load sizes the
    // result volumes of the owner to slot 0's grid; later calls do nothing
    // until FreeVolumeBuffers.
    void SetVolumeSize(int dimX, int dimY, int dimZ);
    void FreeVolumeBuffers();
    void ClearSurfaces();
    bool Sized() const { return sized; }

protected:
    void draw() override;

private:
    MainWindow* owner = nullptr;
    bool sized = false;
};

}  // namespace zepris
