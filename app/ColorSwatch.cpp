#include "ColorSwatch.h"

#include <FL/gl.h>

#include <cmath>

namespace zepris {

namespace {

unsigned char ColourByte(float value)
{
    // Truncated product, low 8 bits (values outside 0..1 wrap).
    return static_cast<unsigned char>(static_cast<int>(value * 255.0f) & 0xff);
}

}  // namespace

ColorSwatch::ColorSwatch(int x, int y, int w, int h, const char* label) : Fl_Gl_Window(x, y, w, h, label)
{
    mode(FL_RGB | FL_DOUBLE | FL_DEPTH);
    end();
    align(FL_ALIGN_INSIDE);  // the caption is for the widget tree only, never drawn
}

void ColorSwatch::SetColour(float r, float g, float b)
{
    red = ColourByte(r);
    green = ColourByte(g);
    blue = ColourByte(b);
    redraw();
}

void ColorSwatch::draw()
{
    const int width = w();
    const int height = h();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0.75f, 0.75f, 0.75f, 0.0f);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, width, 0.0, height, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glViewport(0, 0, pixel_w(), pixel_h());
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glShadeModel(GL_FLAT);
    glColor3ub(red, green, blue);

    const double radius = width / 2;
    const double cx = width / 2;
    const double cy = height / 2;
    const double degree = 0.017453292519943295;
    glBegin(GL_POLYGON);
    for (int i = 0; i <= 360; ++i)
        glVertex2d(radius * std::cos(i * degree) + cx, radius * std::sin(i * degree) + cy);
    glEnd();
    glFlush();
}

}  // namespace zepris
