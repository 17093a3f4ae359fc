// ColorScale: the vertical colour legend of the 3D displays.  It shows
// palette entries 64 (top row) to 191 (row 127) of one of three palettes;
// the two bottom rows of the 130-pixel window keep the background.
#pragma once

#include <FL/Fl_Window.H>

namespace zepris {

enum PaletteMode { PALETTE_RAINBOW = 0, PALETTE_TWO_COLOURS = 1, PALETTE_THREE_COLOURS = 2, PALETTE_LESION_STATUS = 3 };

// Fills a 256-entry palette (components 0..255) for the mode: 0 rainbow
// (red peaks at entry 64, green at 128, blue at 192), 1 red then green
// (switch at 128), 2 red, blue from 110, green from 150, 3 the lesion
// status colours of the 3D view's surfaces in three bands (up to 106 TP,
// up to 149 FN, then FP: a third of the shown rows each).  Any other mode
// leaves the palette unchanged.
void FillPalette(int mode, float palette[256][3]);

class ColorScale : public Fl_Window {
public:
    ColorScale(int x, int y, int w, int h, const char* label = nullptr);

    // Stores the palette; the caller asks for the redraw.
    void SetMode(int newMode) { mode = newMode; }
    int GetMode() const { return mode; }
    const float (*Palette() const)[3] { return palette; }

protected:
    void draw() override;

private:
    float palette[256][3] = {};
    int mode = PALETTE_RAINBOW;
};

}  // namespace zepris
