#include "ColorScale.h"

#include <FL/fl_draw.H>

#include "session/LesionStatusColours.h"

namespace zepris {

namespace {

// One rainbow component: a parabola that is 255 at t = 64 and 0 for t <= 0
// and t >= 128.
float RainbowComponent(float t)
{
    const float value = (-0.000244140625f * t * t + 0.03125f * t) * 255.0f;
    return value < 0.0f ? 0.0f : value;
}

void SetEntry(float entry[3], float r, float g, float b)
{
    entry[0] = r;
    entry[1] = g;
    entry[2] = b;
}

}  // namespace

void FillPalette(int mode, float palette[256][3])
{
    switch (mode) {
    case PALETTE_RAINBOW:
        for (float counter = 0.0f; counter <= 255.0f; counter += 1.0f)
            SetEntry(palette[static_cast<int>(counter)], RainbowComponent(counter), RainbowComponent(counter - 64.0f),
                     RainbowComponent(counter - 128.0f));
        break;
    case PALETTE_TWO_COLOURS:
        for (int q = 0; q < 256; ++q)
            SetEntry(palette[q], q < 128 ? 255.0f : 0.0f, q < 128 ? 0.0f : 255.0f, 0.0f);
        break;
    case PALETTE_THREE_COLOURS:
        for (int q = 0; q < 256; ++q) {
            if (q < 110)
                SetEntry(palette[q], 255.0f, 0.0f, 0.0f);
            else if (q < 150)
                SetEntry(palette[q], 0.0f, 0.0f, 255.0f);
            else
                SetEntry(palette[q], 0.0f, 255.0f, 0.0f);
        }
        break;
    case PALETTE_LESION_STATUS: {
        const auto& status = LesionStatusPalette();  // TP, FN, FP first
        for (int q = 0; q < 256; ++q) {
            const LesionStatusColour& c = status[q < 107 ? 0 : q < 150 ? 1 : 2];
            SetEntry(palette[q], c.rgb[0], c.rgb[1], c.rgb[2]);
        }
        break;
    }
    default: break;
    }
}

ColorScale::ColorScale(int x, int y, int w, int h, const char* label) : Fl_Window(x, y, w, h, label)
{
    end();
}

void ColorScale::draw()
{
    FillPalette(mode, palette);
    Fl_Window::draw();
    for (int i = 0; i + 64 < 192; ++i) {
        const float* entry = palette[i + 64];
        fl_color(static_cast<uchar>(static_cast<int>(entry[0])), static_cast<uchar>(static_cast<int>(entry[1])),
                 static_cast<uchar>(static_cast<int>(entry[2])));
        fl_line(0, i, w(), i);
    }
    fl_line_style(0);
}

}  // namespace zepris
