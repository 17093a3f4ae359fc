// Window2D: the OpenGL view that shows one axis-aligned slice of the
// displayed image.  For now it is the empty view of the right size that the
// main window lays out and registers; it clears to black.
#pragma once

#include <FL/Fl_Gl_Window.H>

namespace zepris {

class MainWindow;

class Window2D : public Fl_Gl_Window {
public:
    Window2D(int x, int y, int w, int h, const char* label = nullptr);
    ~Window2D() override;

    // Stores the orientation id (0 "YZ", 1 "XZ", 2 "XY") and the owner.
    void Register(int id, MainWindow* owner);
    // Sizes the view for the displayed image and resets it (the view work
    // fills these in; until then they only keep the call order).
    void InitSlice();
    void ResetView();
    int Id() const { return id; }
    bool Registered() const { return registered; }

protected:
    void draw() override;

private:
    MainWindow* owner = nullptr;
    int id = -1;
    bool registered = false;
};

}  // namespace zepris
