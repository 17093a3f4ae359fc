// Trackball: the rotation, zoom and pan of the 3D view, driven by mouse
// positions in window pixels (y grows downwards) and the window size W x H.
//
// Rotation: a mouse position is projected onto the unit sphere
//   px = (2x - W) / W, py = (H - 2y) / H, d = min(sqrt(px^2 + py^2), 1),
//   pz = cos(d * pi / 2), then normalised;
// each drag step turns by 90 * |v - last| degrees about last x v, applied
// after the rotation accumulated so far (the matrix becomes R * M, in the
// convention of glRotate).  The matrix is 4 x 4, in OpenGL column order, and
// can be handed to glMultMatrixf as it is.
//
// Zoom: zoom = 1.01^-(y - y at press) * zoom at press, so dragging upwards
// zooms in by 1 % per pixel.  Pan: the pixel offset of the drag converted to
// the visible extents ex, ey (world units) of the view.
//
// No OpenGL here: the view applies the matrix, zoom and pan itself.
#pragma once

namespace zepris {

class Trackball {
public:
    // Zoom is kept in this range so that the view's extent base / zoom stays
    // finite and non-zero however far the mouse is dragged.
    static constexpr float kMinZoom = 1e-6f;
    static constexpr float kMaxZoom = 1e6f;

    Trackball() { Reset(); }

    // Identity rotation, angle 0, zoom 1, pan 0; tracking off.
    void Reset();

    // The unit-sphere point of a mouse position.  A window size below one
    // pixel gives (0, 0, 1).
    static void ProjectToSphere(int x, int y, int w, int h, float v[3]);

    void StartRotation(int x, int y, int w, int h);
    void RotationStep(int x, int y, int w, int h);  // only while tracking
    void EndRotation();

    void StartZoom(int y);
    void ZoomStep(int y);  // only while tracking
    void EndZoom();

    void StartPan(int x, int y);
    // ex, ey: the visible extents of the view in world units.
    void PanStep(int x, int y, int w, int h, float ex, float ey);  // only while tracking
    void EndPan();

    const float* Matrix() const { return matrix_; }
    float Zoom() const { return zoom_; }
    float PanX() const { return pan_[0]; }
    float PanY() const { return pan_[1]; }
    bool Tracking() const { return tracking_; }
    float LastAngle() const { return angle_; }
    const float* LastAxis() const { return axis_; }

private:
    bool tracking_ = false;
    float angle_ = 0.0f;  // degrees
    float axis_[3] = {0.0f, 0.0f, 0.0f};
    // The last sphere point; during zoom and pan its first two values hold
    // the mouse position at the press.
    float last_[3] = {0.0f, 0.0f, 0.0f};
    float matrix_[16];
    float zoom_ = 1.0f;
    float zoomAtPress_ = 1.0f;
    float pan_[2] = {0.0f, 0.0f};
    float panAtPress_[2] = {0.0f, 0.0f};
};

// out = R(angle degrees, axis) * m for 4 x 4 column-order matrices, with R as
// glRotate builds it (the axis is normalised; a zero axis leaves m as it is).
void PreRotate(float angleDegrees, const float axis[3], float m[16]);

}  // namespace zepris
