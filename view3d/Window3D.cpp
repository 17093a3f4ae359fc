/*
 * Draws the built surfaces and the display cursor with OpenGL, and turns a click back into a
 * voxel. handle() feeds mouse events to the trackball and camera or to Pick(), and draw() turns
 * their state into matrices. GL work that has to wait until the window is shown is left to draw()
 * through projection_pending and lights_pending. draw() and Pick() build their transform from the
 * same trackball, rotation centre and spacing, so a click meets the scene as it is drawn. Changes
 * to the surfaces raise surface_generation, which draw() passes to the renderer along with the
 * set.
 */
#include "Window3D.h"

#include <FL/Fl.H>
#include <FL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <iostream>

#include "VoxData/LabelVolume.h"
#include "view3d/MeshArrays.h"

namespace zepris {

Window3D::Window3D(int x, int y, int w, int h, const char* label) : Fl_Gl_Window(x, y, w, h, label)
{
    mode(FL_RGB | FL_DOUBLE | FL_DEPTH);
    // Closes the widget group, so that widgets created afterwards do not become children of this
    // view.
    end();
}

// The toolkit destroys the context.
Window3D::~Window3D() = default;

// ---- Study registration and surfaces ------------------------------------------------

void Window3D::FreeVolumeBuffers()
{
    distanceMap.Free();
    surfaceBuffer.Free();
}

void Window3D::ClearSurfaces()
{
    surfaces.Clear();
    ++surface_generation;
    redraw();
}

void Window3D::SetSurfaceColours(const float table[256][3])
{
    // The shapes stay the same, but the generation still rises, since that is how draw() tells the
    // renderer of a change.
    surfaces.SetColorTable(table);
    ++surface_generation;
    redraw();
}

int Window3D::BuildSurface(const LabelVolume& volume, int slot)
{
    return BuildSurface(volume, slot, surface_options);
}

int Window3D::BuildSurface(const LabelVolume& volume, int slot, const SurfaceOptions& options)
{
    const int result = surfaces.Build(volume, slot, options);
    ++surface_generation;
    // No redraw is requested here, unlike in ClearSurfaces() and SetSurfaceColours(); the new
    // surface shows at the next draw.
    display_mode = 2;
    return result;
}

// ---- Camera and lights ----------------------------------------------------------------

int Window3D::PixelWidth()
{
    return pixel_w();
}

int Window3D::PixelHeight()
{
    return pixel_h();
}

void Window3D::ResetCamera()
{
    trackball.Reset();
    // Starting from the camera's own values keeps the last dims and spacing when no image is
    // displayed.
    int dims[3] = {camera.dims[0], camera.dims[1], camera.dims[2]};
    float spacing[3] = {camera.spacing[0], camera.spacing[1], camera.spacing[2]};
    if (displayed) {
        displayed->GetDims(dims);
        displayed->GetSpacing(spacing);
    }
    SetUpCamera(camera, dims, spacing);
    // A view that is not shown has no context yet: its first draw sets the
    // projection.
    projection_pending = true;
    if (shown()) {
        make_current();
        ApplyProjection();
    }
}

void Window3D::ApplyProjection()
{
    const OrthoBox box = ProjectionBox(camera);
    glMatrixMode(GL_PROJECTION);
    // glOrtho multiplies onto the current matrix, so without the identity successive calls would
    // compound. The modelview matrix is left at identity too, which draw() relies on when it
    // multiplies the scene onto it.
    glLoadIdentity();
    glOrtho(box.left, box.right, box.bottom, box.top, box.zNear, box.zFar);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    projection_pending = false;
}

void Window3D::InitLights()
{
    ResetCamera();
    if (shown()) {
        make_current();
        ApplySurfaceLighting();
    }
}

void Window3D::SceneModelView(double m[16]) const
{
    // The spacing acts on a point before the scene matrix does: with a z spacing of 2.5, voxel
    // index 10 enters the scene as 25 world units. This has to match the glScalef in draw(), or
    // picks would miss what is shown.
    SceneMatrix(trackball.PanX(), trackball.PanY(), rotation_centre, trackball.Matrix(), m);
    ScaleBySpacing(m, camera.spacing);
}

// ---- Drawing ----------------------------------------------------------------------------

void Window3D::DrawCrosshair()
{
    int cursor[3];
    view_state->GetCursor(cursor);
    float lines[3][2][3];
    CrosshairLines(camera, cursor, camera.spacing, lines);
    glDisable(GL_LIGHTING);
    glColor3f(0.0f, 0.0f, 1.0f);
    glLineWidth(2.0f);
    // Each pattern bit covers two pixels, so 0xAAAA gives gaps and dashes of two pixels each.
    glLineStipple(2, 0xAAAA);
    glEnable(GL_LINE_STIPPLE);
    glBegin(GL_LINES);
    for (const auto& line : lines) {
        glVertex3fv(line[0]);
        glVertex3fv(line[1]);
    }
    glEnd();
    glDisable(GL_LINE_STIPPLE);
    glEnable(GL_LIGHTING);
}

void Window3D::ReportGlErrors()
{
    // Bounded: a broken context may keep reporting.
    for (int i = 0; i < 64; ++i) {
        const GLenum error = glGetError();
        if (error == GL_NO_ERROR)
            break;
        std::cerr << "GL-Error: " << reinterpret_cast<const char*>(gluErrorString(error)) << std::endl;
    }
}

void Window3D::draw()
{
    if (!context_valid()) {
        // A new context holds none of the old state: lights (unless the
        // first set-up is still to come), projection and surface colours.
        surfaceRenderer.Forget();
        if (!lights_pending)
            ApplySurfaceLighting();
        projection_pending = true;
    }
    // FLTK clears valid() on a resize as well as for a new context, so a resize renews the
    // viewport but keeps the lights and the renderer's state.
    if (!valid()) {
        int size[2];
        ViewportSize(PixelWidth(), PixelHeight(), isotropic, size);
        glViewport(0, 0, size[0], size[1]);
    }
    // Runs at the first draw only. InitLights() also resets the camera, so a later new context
    // goes through the branch above instead, which renews the lights and keeps the rotation and
    // zoom.
    if (lights_pending) {
        InitLights();
        lights_pending = false;
    }
    if (projection_pending)
        ApplyProjection();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (display_mode > 0) {
        double scene[16];
        SceneMatrix(trackball.PanX(), trackball.PanY(), rotation_centre, trackball.Matrix(), scene);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glMultMatrixd(scene);
        // The crosshair lines are already in world units, so they are drawn before the spacing is
        // applied; the surfaces, in voxel units, come after it.
        if (crosshairs)
            DrawCrosshair();
        glScalef(camera.spacing[0], camera.spacing[1], camera.spacing[2]);
        // Percent becomes 0..1, so 40 gives an alpha of 0.4; surface 1 is drawn with a fixed 1.
        const float alpha2 = opacity_percent[0] * 0.01f;
        const float alpha3 = opacity_percent[1] * 0.01f;
        // While a drag runs, large surfaces are drawn from their coarse
        // copies; the release draws them in full again.
        if (drag.interaction != INTERACTION_NONE)
            surfaceRenderer.DrawCoarse(surfaces, surface_generation, 1.0f, alpha2, alpha3);
        else
            surfaceRenderer.Draw(surfaces, surface_generation, 1.0f, alpha2, alpha3);
        glPopMatrix();
    }
    glFlush();
    ReportGlErrors();
}

// ---- Mouse ----------------------------------------------------------------------------------

int Window3D::Pick(int x, int y)
{
    if (!shown())
        return -1;
    make_current();
    // The projection is read back from OpenGL below, so a waiting change has to be applied first.
    if (projection_pending)
        ApplyProjection();
    double modelView[16], projection[16];
    GLint viewport[4];
    double scene[16];
    SceneModelView(scene);
    glMatrixMode(GL_MODELVIEW);
    // The modelview stack serves as scratch space here; the pop restores the matrix that draw()
    // builds on.
    glPushMatrix();
    glLoadMatrixd(scene);
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    glPopMatrix();
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);

    // Mouse rows count from the top of the window, OpenGL rows from its
    // bottom, where the (possibly square) viewport sits.
    const double winX = x, winY = GlRowOfMouse(y, PixelHeight());
    // Window depth 0 lies on the near plane and 1 on the far plane, so the two points span the
    // line of sight. They come out in voxel units because the scene matrix includes the spacing.
    double nearPoint[3] = {0.0, 0.0, 0.0}, farPoint[3] = {0.0, 0.0, 0.0};
    if (gluUnProject(winX, winY, 0.0, modelView, projection, viewport, &nearPoint[0], &nearPoint[1], &nearPoint[2]) !=
        GL_TRUE)
        std::cerr << "gluUnProject #1 FAILED!!!!!" << std::endl;
    if (gluUnProject(winX, winY, 1.0, modelView, projection, viewport, &farPoint[0], &farPoint[1], &farPoint[2]) !=
        GL_TRUE)
        std::cerr << "gluUnProject #2 FAILED!!!!!" << std::endl;
    double start[3], direction[3];
    PickRay(nearPoint, farPoint, start, direction);

    int voxel[3] = {0, 0, 0};
    const int result = displayed ? displayed->PickAlongRay(start[0], start[1], start[2], direction[0], direction[1],
                                                           direction[2], voxel)
                                 : 0;
    if (result == 1) {
        // The cursor moves before the callback runs, so the callback finds the new position.
        view_state->SetCursor(voxel[0], voxel[1], voxel[2]);
        if (picked)
            picked();
    } else if (result == -1) {
        std::cerr << "RAY WAS INVALID!" << std::endl;
    } else {
        std::cerr << "No hit found" << std::endl;
    }
    return result;
}

int Window3D::handle(int event)
{
    const int mode = view_state->GetMode();
    const bool mouse = event == FL_PUSH || event == FL_DRAG || event == FL_RELEASE;
    // Mouse positions in OpenGL pixels (the same as the toolkit's on X11).
    const float scale = pixels_per_unit();
    // At a scale of 2, toolkit position (100, 40) becomes (200, 80), the same units as
    // PixelWidth() and PixelHeight().
    const int x = int(Fl::event_x() * scale), y = int(Fl::event_y() * scale);

    if (mode == MODE_ZOOM_PAN && mouse) {
        if (event == FL_PUSH) {
            int size[2];
            ViewportSize(PixelWidth(), PixelHeight(), isotropic, size);
            const bool ctrl = Fl::event_state(FL_CTRL) != 0;
            // The centre is taken at the press, so the scene turns about the display cursor as it
            // stood then, and keeps that centre until the next rotating press.
            if (PressMouse3D(drag, trackball, Fl::event_button(), ctrl, x, y, size) == INTERACTION_ROTATE) {
                int cursor[3];
                view_state->GetCursor(cursor);
                VoxelToWorld(cursor, camera.spacing, rotation_centre);
            }
        } else if (event == FL_DRAG) {
            const int stepped = DragMouse3D(drag, trackball, camera, x, y, PixelWidth(), PixelHeight());
            // Zoom acts through the projection, so it alone needs a new one; rotation and pan
            // enter through SceneMatrix() at the next draw.
            if (stepped == INTERACTION_ZOOM && shown()) {
                make_current();
                ApplyProjection();
            } else if (stepped == INTERACTION_ZOOM) {
                projection_pending = true;
            }
            if (stepped != INTERACTION_NONE)
                redraw();
        } else if (ReleaseMouse3D(drag, trackball, Fl::event_button())) {
            redraw();
        }
        // FLTK sends the drag and release events to the widget that returned 1 for the press.
        return 1;
    }
    if (mode == MODE_CURSOR) {
        if (event != FL_PUSH)
            return Fl_Gl_Window::handle(event);
        if (Fl::event_button() == FL_LEFT_MOUSE)
            Pick(x, y);
        return 1;
    }
    if (mode != MODE_ZOOM_PAN)
        std::cerr << "Case not handled in  Window3D::handle(int)" << std::endl;
    // Not used here; the toolkit keeps its own bookkeeping (showing and
    // hiding the subwindow).
    return Fl_Gl_Window::handle(event);
}

}  // namespace zepris
