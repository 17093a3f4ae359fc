// ColorSwatch: a small OpenGL window beside the "Color Label" choice that
// paints a filled disc in the colour of the current label.
#pragma once

#include <FL/Fl_Gl_Window.H>

namespace zepris {

class ColorSwatch : public Fl_Gl_Window {
public:
    ColorSwatch(int x, int y, int w, int h, const char* label = "label COlor");

    // Components in 0..1; each is stored as the byte truncate(value * 255)
    // (kept to its low 8 bits), then the swatch is redrawn.
    void SetColour(float r, float g, float b);

    unsigned char Red() const { return red; }
    unsigned char Green() const { return green; }
    unsigned char Blue() const { return blue; }

protected:
    void draw() override;

private:
    unsigned char red = 0;
    unsigned char green = 0;
    unsigned char blue = 0;
};

}  // namespace zepris
