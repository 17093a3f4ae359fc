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
// World units are voxel index times the voxel spacing of the displayed image
// (the image selector's slot); the surfaces are in voxel units and are scaled
// by the spacing when drawn.  While a mouse drag turns, moves or zooms the
// scene, large surfaces are drawn from coarse copies (SurfaceRenderer).
#pragma once

#include <FL/Fl_Gl_Window.H>

#include <cstdint>

#include "VoxData/Grid3.h"
#include "metrics3d/DistanceMap3D.h"
#include "view3d/Camera3D.h"
#include "view3d/MouseDrag3D.h"
#include "view3d/SurfaceRenderer.h"
#include "view3d/SurfaceSet.h"
#include "view3d/Trackball.h"

namespace zepris {

class LabelVolume;
class MainWindow;

class Window3D : public Fl_Gl_Window {
public:
    Window3D(int x, int y, int w, int h, const char* label = nullptr);
    ~Window3D() override;

    void SetOwner(MainWindow* newOwner) { owner = newOwner; }

    // Called by the loading commands after each load: the first call after a
    // load gives the owner's three result volumes slot 0's dimensions (no
    // flips, spacing 1) and clears the surfaces; later calls do nothing
    // until FreeVolumeBuffers.  The metrics' working storage is not
    // allocated here: each metric sizes it to the grid when it runs.
    void SetVolumeSize(int dimX, int dimY, int dimZ);
    // Frees the metrics' working storage and marks the view not sized
    // (before a new original image or study is loaded).
    void FreeVolumeBuffers();
    bool Sized() const { return sized; }

    // Empties the three surface slots.
    void ClearSurfaces();
    // Extracts the surface of `volume` (a result volume: codes and their
    // 0/255 mirror) into `slot` (1..3) with the values of the "Options"
    // window, and shows the surfaces (display mode 2).  The result of
    // SurfaceSet::Build: 1, or -1 with nothing changed.
    int BuildSurface(const LabelVolume& volume, int slot);
    // The same with explicit surface values.
    int BuildSurface(const LabelVolume& volume, int slot, const SurfaceOptions& options);
    // The surface values of the "Options" window now (the defaults when the
    // view has no owner): floats narrowed, iteration counts truncated.
    SurfaceOptions OptionsFromDialog() const;
    const SurfaceSet& Surfaces() const { return surfaces; }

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
    ByteGrid surfaceBuffer;     // a copy of Image 1's labels during "Surface distance"

    int handle(int event) override;

protected:
    void draw() override;

private:
    bool Isotropic() const;
    bool CrosshairsOn() const;
    // The view's pixel size (the window size in OpenGL pixels).
    int PixelWidth();
    int PixelHeight();
    // Sets the projection in the current context.
    void ApplyProjection();
    void ApplyLights();
    void DrawCrosshair();
    void ReportGlErrors();

    MainWindow* owner = nullptr;
    bool lights_pending = true;
    bool projection_pending = true;  // the camera changed while the view had no context
    int display_mode = 0;
    bool sized = false;
    MouseDrag3D drag;  // interaction, pressed_button, ctrl_at_press
    Camera3D camera;   // dims, spacing, centre, base_half, view_half, depth_half
    float rotation_centre[3] = {0.0f, 0.0f, 0.0f};
    Trackball trackball;
    SurfaceSet surfaces;
    SurfaceRenderer surfaceRenderer;
    uint64_t surface_generation = 0;
};

}  // namespace zepris
