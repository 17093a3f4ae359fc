// Window3D: the OpenGL view in the main window that shows the surfaces of the
// 3D metrics, lit by one directional light, turned, moved and zoomed with a
// virtual trackball (zoom-and-pan mode), with the display cursor drawn as
// three stippled blue lines, and, in cursor mode, a left click that picks a
// surface point and moves the display cursor there.
//
// It owns the SurfaceSet (slots 1 to 3) and the working storage of the volume
// metrics (the distance map and the surface buffer), which the metrics size
// to the grid when they first need it.  Surfaces are built and cleared only
// through this view (BuildSurface, ClearSurfaces), so that the renderer
// knows (through the surface generation) when they change.
//
// The view reads nothing but what it is given through its setters: the
// shared display state (cursor and mouse tool), the displayed image, the
// surface values of the "Options" window, the isotropic and crosshair
// choices and the surface opacities; a pick tells the program through the
// "picked" callback.
//
// World units are voxel index times the voxel spacing of the displayed image; the surfaces are in voxel units and are scaled
// by the spacing when drawn.  While a mouse drag turns, moves or zooms the
// scene, large surfaces are drawn from coarse copies (SurfaceRenderer).
#pragma once

#include <FL/Fl_Gl_Window.H>

#include <cstdint>
#include <functional>

#include "VoxData/Grid3.h"
#include "metrics3d/DistanceMap3D.h"
#include "view3d/Camera3D.h"
#include "view3d/MouseDrag3D.h"
#include "view3d/SurfaceRenderer.h"
#include "view3d/SurfaceSet.h"
#include "view3d/Trackball.h"
#include "views/ViewState.h"

namespace zepris {

class LabelVolume;

class Window3D : public Fl_Gl_Window {
public:
    Window3D(int x, int y, int w, int h, const char* label = nullptr);
    ~Window3D() override;

    // ---- Setters -------------------------------------------------------------------
    // The display state the views share (the view keeps its own until given
    // one); the state must outlive the view's use of it.
    void SetViewState(ViewState* state) { view_state = state ? state : &own_state; }
    // The displayed image, whose dims and spacing the camera takes and along
    // which picks run (null: none).  The caller sets null before the volume
    // goes away.
    void SetVolume(const LabelVolume* volume) { displayed = volume; }
    // The surface values BuildSurface uses (the "Options" window's).
    void SetSurfaceOptions(const SurfaceOptions& options) { surface_options = options; }
    const SurfaceOptions& GetSurfaceOptions() const { return surface_options; }
    // "3D Visualisation isotropic": a square viewport.
    void SetIsotropic(bool value) { isotropic = value; }
    // "Display Crosshairs": the cursor lines.
    void SetCrosshairs(bool value) { crosshairs = value; }
    // The opacities of surfaces 2 and 3, in percent.
    void SetSurfaceOpacities(float percent2, float percent3)
    {
        opacity_percent[0] = percent2;
        opacity_percent[1] = percent3;
    }
    // Called after a pick moved the display cursor.
    void SetPickedCallback(std::function<void()> callback) { picked = std::move(callback); }

    // Frees the metrics' working storage (before a new original image or
    // study is loaded).
    void FreeVolumeBuffers();

    // Empties the three surface slots.
    void ClearSurfaces();
    // Extracts the surface of `volume` (a result volume: codes and their
    // 0/255 mirror) into `slot` (1..3) with the surface values set last,
    // and shows the surfaces (display mode 2).  The result of
    // SurfaceSet::Build: 1, or -1 with nothing changed.
    int BuildSurface(const LabelVolume& volume, int slot);
    // The same with explicit surface values.
    int BuildSurface(const LabelVolume& volume, int slot, const SurfaceOptions& options);
    const SurfaceSet& Surfaces() const { return surfaces; }
    // The surfaces built last are coloured through `table` (per code,
    // components 0..1) until the next build (SurfaceSet::SetColorTable).
    void SetSurfaceColours(const float table[256][3]);
    // Called many times a second while a surface is built.
    void SetBuildTick(std::function<void()> tick) { surfaces.progressTick = std::move(tick); }

    // What the last 3D command showed (1, 2 or 3); 0 shows nothing.
    int DisplayMode() const { return display_mode; }
    void SetDisplayMode(int mode) { display_mode = mode; }

    // Identity rotation, zoom 1, no pan, and the projection of the displayed
    // image (its dims and spacing).  The metrics call it before they build.
    void ResetCamera();
    // ResetCamera, then the lights and the material of the surfaces.
    void InitLights();

    const Camera3D& Camera() const { return camera; }
    const Trackball& Ball() const { return trackball; }
    const float* RotationCentre() const { return rotation_centre; }
    const MouseDrag3D& Drag() const { return drag; }
    const SurfaceRenderer& Renderer() const { return surfaceRenderer; }

    // The scene transform as draw() sets it up, in voxel units (scaled by the
    // spacing): what a pick unprojects through.
    void SceneModelView(double m[16]) const;

    // Picks at window position (x, y) (pixels from the top left): the
    // display cursor moves to the first labelled voxel of the displayed image
    // along the ray through that point.  1 hit, 0 no hit ("No hit found"),
    // -1 invalid ray ("RAY WAS INVALID!").
    int Pick(int x, int y);

    // Working storage of the volume metrics.
    DistanceMap3D distanceMap;  // objectMask and the vector components distX, distY, distZ
    ByteGrid surfaceBuffer;     // Image 1's boundary, measured by "Surface distance"

    int handle(int event) override;

protected:
    void draw() override;

private:
    // The view's pixel size (the window size in OpenGL pixels).
    int PixelWidth();
    int PixelHeight();
    // Sets the projection in the current context.
    void ApplyProjection();
    void DrawCrosshair();
    void ReportGlErrors();

    ViewState own_state;
    ViewState* view_state = &own_state;
    const LabelVolume* displayed = nullptr;
    SurfaceOptions surface_options;
    bool isotropic = false;
    bool crosshairs = true;
    float opacity_percent[2] = {100.0f, 100.0f};
    std::function<void()> picked;
    bool lights_pending = true;
    bool projection_pending = true;  // the camera changed while the view had no context
    int display_mode = 0;
    MouseDrag3D drag;  // interaction, pressed_button, ctrl_at_press
    Camera3D camera;   // dims, spacing, centre, base_half, view_half, depth_half
    float rotation_centre[3] = {0.0f, 0.0f, 0.0f};
    Trackball trackball;
    SurfaceSet surfaces;
    SurfaceRenderer surfaceRenderer;
    uint64_t surface_generation = 0;
};

}  // namespace zepris
