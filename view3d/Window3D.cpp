#include "Window3D.h"

#include <FL/gl.h>

#include "app/MainWindow.h"

namespace zepris {

Window3D::Window3D(int x, int y, int w, int h, const char* label) : Fl_Gl_Window(x, y, w, h, label)
{
    mode(FL_RGB | FL_DOUBLE | FL_DEPTH);
    end();
}

Window3D::~Window3D() = default;

void Window3D::SetVolumeSize(int dimX, int dimY, int dimZ)
{
    if (sized || !owner)
        return;
    for (auto& result : owner->resultVolumes) {
        if (!result)
            result = std::make_unique<LabelVolume>();
        result->ResizeAsResult(dimX, dimY, dimZ, 0, 0, 0);
        result->SetSpacing(1.0f, 1.0f, 1.0f);
    }
    ClearSurfaces();
    sized = true;
}

void Window3D::FreeVolumeBuffers()
{
    sized = false;
}

void Window3D::ClearSurfaces()
{
    redraw();
}

void Window3D::draw()
{
    if (!valid())
        glViewport(0, 0, pixel_w(), pixel_h());
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

}  // namespace zepris
