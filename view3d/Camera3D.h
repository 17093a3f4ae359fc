// The arithmetic of the 3D view that needs no OpenGL context: the camera
// extents of the displayed image, the orthographic projection, the
// model-view transform of the scene (pan, rotation about a centre, voxel
// spacing), the crosshair lines, the viewport, and the conversion of a mouse
// position into a pick ray in voxel units.  Window3D keeps a Camera3D and
// hands these matrices to OpenGL; the core tests call them without a display.
//
// Units: world units are voxel index times voxel spacing; the surfaces are
// in voxel units and are scaled by the spacing when drawn, so a ray
// unprojected through the scaled transform is in voxel units.  Matrices are
// 4 x 4 in OpenGL column order (element (row, col) at [col * 4 + row]).
#pragma once

namespace zepris {

struct Camera3D {
    int dims[3] = {0, 0, 0};
    float spacing[3] = {1.0f, 1.0f, 1.0f};
    float centre[3] = {0.0f, 0.0f, 0.0f};     // dims * spacing * 0.5
    float base_half[3] = {0.0f, 0.0f, 0.0f};  // dims * spacing * 0.7 + 1: half the extent shown at zoom 1
    float view_half[2] = {0.0f, 0.0f};        // base_half / zoom, x and y
    float depth_half = 0.0f;                  // 2 * max(dims) + 1, voxel units
};

// Takes dims and spacing and sets the extents for zoom 1.
void SetUpCamera(Camera3D& camera, const int dims[3], const float spacing[3]);

// view_half = base_half / zoom for x and y; the depth range stays.  A zoom
// that is not above 0 leaves the extents as they are.
void ZoomCamera(Camera3D& camera, float zoom);

// Arguments of glOrtho: x from centre.x - 2 view_half.x to centre.x +
// 2 view_half.x, y likewise, and the visible world z from centre.z -
// 2 depth_half to centre.z + 2 depth_half (the eye looks down -z, so
// zNear = -(centre.z + 2 depth_half) and zFar = -(centre.z - 2 depth_half)).
struct OrthoBox {
    double left = 0.0, right = 0.0, bottom = 0.0, top = 0.0, zNear = 0.0, zFar = 0.0;
};
OrthoBox ProjectionBox(const Camera3D& camera);

// The matrix glOrtho builds for the box.
void OrthoMatrix(const OrthoBox& box, double m[16]);

// The scene transform of the drawing: translate by (panX, panY, 0), then
// turn by `rotation` about `rotationCentre` (world units).  The crosshair is
// drawn in this frame; ScaleBySpacing then gives the frame of the surfaces.
void SceneMatrix(float panX, float panY, const float rotationCentre[3], const float rotation[16], double m[16]);
// m = m * scale(spacing), as glScalef does.
void ScaleBySpacing(double m[16], const float spacing[3]);

// The viewport (and the window size the trackball rotation uses): w x w when
// the view is isotropic, else w x h.
void ViewportSize(int w, int h, bool isotropic, int size[2]);

// The world point of a voxel: voxel * spacing.
void VoxelToWorld(const int voxel[3], const float spacing[3], float world[3]);

// The crosshair: for each axis i a line through the cursor's world point,
// parallel to that axis, from centre[i] - base_half[i] to centre[i] +
// base_half[i].  lines[i][0] and lines[i][1] are the two ends.
void CrosshairLines(const Camera3D& camera, const int cursor[3], const float spacing[3], float lines[3][2][3]);

// The OpenGL window row of a mouse y (rows counted from the top of a window
// `windowHeight` pixels high): windowHeight - y - 1.  The viewport sits at the
// bottom of the window, so this holds for the isotropic viewport too.
int GlRowOfMouse(int y, int windowHeight);

// The point that window pixel (winX, winY) at depth winZ (0 near, 1 far)
// shows, as gluUnProject computes it: false when projection * model-view
// cannot be inverted or the point lies at infinity.
bool UnprojectPoint(double winX, double winY, double winZ, const double modelView[16], const double projection[16],
                    const int viewport[4], double out[3]);

// The pick ray from the near point to the far point: start = near,
// direction = far - near.
void PickRay(const double nearPoint[3], const double farPoint[3], double start[3], double direction[3]);

}  // namespace zepris
