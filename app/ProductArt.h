// The program's own pictures, drawn with the toolkit's 2D calls so that no
// image file is needed: the help banner (306 x 40), the About picture
// (401 x 241) and the two tool-button icons.
#pragma once

#include <FL/Fl_Image.H>

class Fl_Bitmap;

namespace zepris {

class ProductPicture : public Fl_Image {
public:
    enum Kind { BANNER, ABOUT };
    explicit ProductPicture(Kind kind);

    Fl_Image* copy(int w, int h) override;
    void draw(int x, int y, int w, int h, int cx = 0, int cy = 0) override;

private:
    Kind kind;
};

// Two-colour tool icons: a dashed crosshair (26 x 26) and four arrows
// (23 x 23).  The caller owns the bitmap.
Fl_Bitmap* NewCrosshairIcon();
Fl_Bitmap* NewArrowsIcon();

}  // namespace zepris
