#include "Window2D.h"

#include <FL/gl.h>

namespace zepris {

Window2D::Window2D(int x, int y, int w, int h, const char* label) : Fl_Gl_Window(x, y, w, h, label)
{
    mode(FL_RGB | FL_DOUBLE | FL_DEPTH);
    end();
}

Window2D::~Window2D() = default;

void Window2D::Register(int newId, MainWindow* newOwner)
{
    id = newId;
    owner = newOwner;
    registered = true;
}

void Window2D::InitSlice()
{
    ResetView();
}

void Window2D::ResetView()
{
    redraw();
}

void Window2D::draw()
{
    if (!valid())
        glViewport(0, 0, pixel_w(), pixel_h());
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

}  // namespace zepris
