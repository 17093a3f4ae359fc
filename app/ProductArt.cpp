#include "ProductArt.h"

#include <FL/Fl_Bitmap.H>
#include <FL/fl_draw.H>

#include <cstdlib>
#include <vector>

namespace zepris {

namespace {

const int kBannerWidth = 306;
const int kBannerHeight = 40;
const int kAboutWidth = 401;
const int kAboutHeight = 241;

// Vertical gradient between two colours over the rectangle.
void Gradient(int x, int y, int w, int h, uchar r0, uchar g0, uchar b0, uchar r1, uchar g1, uchar b1)
{
    for (int row = 0; row < h; ++row) {
        const float t = h > 1 ? float(row) / float(h - 1) : 0.0f;
        fl_color(uchar(r0 + (r1 - r0) * t), uchar(g0 + (g1 - g0) * t), uchar(b0 + (b1 - b0) * t));
        fl_xyline(x, y + row, x + w - 1);
    }
}

void DrawBanner(int x, int y)
{
    Gradient(x, y, kBannerWidth, kBannerHeight, 18, 40, 90, 40, 90, 160);
    // Two overlapping contours: the product's subject, two segmentations.
    fl_line_style(FL_SOLID, 2);
    fl_color(230, 70, 60);
    fl_arc(x + 8, y + 6, 28, 28, 0, 360);
    fl_color(80, 220, 110);
    fl_arc(x + 20, y + 6, 28, 28, 0, 360);
    fl_line_style(0);
    fl_font(FL_HELVETICA_BOLD, 24);
    fl_color(FL_WHITE);
    fl_draw("ZEPRIS", x + 60, y + 29);
    fl_font(FL_HELVETICA_ITALIC, 10);
    fl_color(200, 215, 240);
    const char* tagline = "segmentation validation";
    fl_draw(tagline, x + kBannerWidth - 8 - static_cast<int>(fl_width(tagline)), y + 27);
}

void DrawAbout(int x, int y)
{
    Gradient(x, y, kAboutWidth, kAboutHeight, 10, 25, 60, 45, 95, 150);
    fl_color(FL_BLACK);
    fl_rect(x, y, kAboutWidth, kAboutHeight);

    // A slice with two raters' contours and their common region.
    const int cx = x + 95, cy = y + 120;
    fl_color(30, 30, 30);
    fl_pie(cx - 70, cy - 70, 140, 140, 0, 360);
    fl_color(90, 90, 90);
    fl_pie(cx - 60, cy - 55, 120, 110, 0, 360);
    fl_color(60, 90, 200);
    fl_pie(cx - 22, cy - 24, 44, 44, 0, 360);
    fl_line_style(FL_SOLID, 3);
    fl_color(235, 70, 60);
    fl_arc(cx - 38, cy - 30, 56, 56, 0, 360);
    fl_color(80, 225, 110);
    fl_arc(cx - 16, cy - 26, 56, 56, 0, 360);
    fl_line_style(FL_DASH, 1);
    fl_color(120, 160, 255);
    fl_xyline(cx - 80, cy, cx + 80);
    fl_yxline(cx, cy - 80, cy + 80);
    fl_line_style(0);

    fl_color(FL_WHITE);
    fl_font(FL_HELVETICA_BOLD, 40);
    fl_draw("ZEPRIS", x + 190, y + 95);
    fl_font(FL_HELVETICA, 16);
    fl_color(210, 225, 250);
    fl_draw("version 1.0", x + 192, y + 122);
    fl_font(FL_HELVETICA, 12);
    fl_draw("Validation of 3D medical", x + 192, y + 160);
    fl_draw("image segmentations", x + 192, y + 176);
}

// XBM rows: one bit per pixel, least significant bit first, rows padded to
// whole bytes.
struct BitCanvas {
    int width, height, rowBytes;
    std::vector<uchar> bits;
    BitCanvas(int w, int h) : width(w), height(h), rowBytes((w + 7) / 8), bits(size_t(rowBytes) * h, 0) {}
    void Set(int px, int py)
    {
        if (px >= 0 && px < width && py >= 0 && py < height)
            bits[size_t(py) * rowBytes + px / 8] |= uchar(1 << (px % 8));
    }
    Fl_Bitmap* Make() const
    {
        // Fl_Bitmap keeps a pointer to its bits: hand it its own copy.
        uchar* copy = new uchar[bits.size()];
        std::copy(bits.begin(), bits.end(), copy);
        Fl_Bitmap* bitmap = new Fl_Bitmap(copy, width, height);
        bitmap->alloc_array = 1;
        return bitmap;
    }
};

}  // namespace

ProductPicture::ProductPicture(Kind k)
    : Fl_Image(k == BANNER ? kBannerWidth : kAboutWidth, k == BANNER ? kBannerHeight : kAboutHeight, 0), kind(k)
{
}

Fl_Image* ProductPicture::copy(int, int)
{
    return new ProductPicture(kind);
}

void ProductPicture::draw(int x, int y, int w, int h, int cx, int cy)
{
    fl_push_clip(x, y, w, h);
    if (kind == BANNER)
        DrawBanner(x - cx, y - cy);
    else
        DrawAbout(x - cx, y - cy);
    fl_pop_clip();
}

Fl_Bitmap* NewCrosshairIcon()
{
    BitCanvas canvas(26, 26);
    for (int i = 0; i < 26; ++i) {
        if ((i / 3) % 2 == 0 && (i < 10 || i > 15)) {
            canvas.Set(i, 12);
            canvas.Set(i, 13);
            canvas.Set(12, i);
            canvas.Set(13, i);
        }
    }
    // A small square marks the cursor voxel.
    for (int i = 10; i <= 15; ++i) {
        canvas.Set(i, 10);
        canvas.Set(i, 15);
        canvas.Set(10, i);
        canvas.Set(15, i);
    }
    return canvas.Make();
}

Fl_Bitmap* NewArrowsIcon()
{
    BitCanvas canvas(23, 23);
    const int c = 11;
    for (int i = 1; i < 22; ++i) {
        canvas.Set(i, c);
        canvas.Set(c, i);
    }
    // Arrow heads at the four ends.
    for (int k = 1; k <= 4; ++k) {
        for (int s = -k; s <= k; ++s) {
            canvas.Set(k, c + s);
            canvas.Set(22 - k, c + s);
            canvas.Set(c + s, k);
            canvas.Set(c + s, 22 - k);
        }
    }
    return canvas.Make();
}

}  // namespace zepris
