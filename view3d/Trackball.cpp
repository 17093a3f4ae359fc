/*
 * Turns mouse drags into a rotation matrix, a zoom factor and a pan offset. Each gesture has a
 * start that records the mouse and switches tracking on, steps that do nothing while tracking is
 * off, and an end that switches it off. Rotation accumulates in matrix_ step by step, whereas zoom
 * and pan are recomputed at each step from the press position and the value kept by the previous
 * end call. The gestures share last_ and tracking_, so they cannot overlap.
 */
#include "view3d/Trackball.h"

#include <cmath>

namespace zepris {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The range is tested in double before narrowing, so an infinite power ends at kMaxZoom and one
// that underflows to 0 at kMinZoom.
float ClampZoom(double z)
{
    if (!(z > Trackball::kMinZoom))  // also catches NaN
        return Trackball::kMinZoom;
    if (z > Trackball::kMaxZoom)
        return Trackball::kMaxZoom;
    return float(z);
}

}  // namespace

void PreRotate(float angleDegrees, const float axis[3], float m[16])
{
    double x = axis[0], y = axis[1], z = axis[2];
    const double len = std::sqrt(x * x + y * y + z * z);
    // A drag step without movement gives a zero cross product as axis; dividing by its length
    // would fill the matrix with NaN.
    if (len == 0.0 || !std::isfinite(len))
        return;
    x /= len;
    y /= len;
    z /= len;
    const double a = angleDegrees * kPi / 180.0;
    const double c = std::cos(a), s = std::sin(a), t = 1.0 - c;
    // Row-major r[row][col] of the glRotate matrix.
    const double r[3][3] = {
        {x * x * t + c, x * y * t - z * s, x * z * t + y * s},
        {y * x * t + z * s, y * y * t + c, y * z * t - x * s},
        {z * x * t - y * s, z * y * t + x * s, z * z * t + c},
    };
    // Every output element needs three values of its input column, so the product cannot be
    // written into m while it is being read.
    float out[16];
    for (int col = 0; col < 4; ++col) {
        for (int row = 0; row < 3; ++row) {
            double sum = 0.0;
            for (int k = 0; k < 3; ++k)
                sum += r[row][k] * m[col * 4 + k];
            out[col * 4 + row] = float(sum);
        }
        out[col * 4 + 3] = m[col * 4 + 3];
    }
    for (int i = 0; i < 16; ++i)
        m[i] = out[i];
}

void Trackball::Reset()
{
    tracking_ = false;
    angle_ = 0.0f;
    for (int i = 0; i < 16; ++i)
        matrix_[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    zoom_ = zoomAtPress_ = 1.0f;
    pan_[0] = pan_[1] = 0.0f;
    panAtPress_[0] = panAtPress_[1] = 0.0f;
}

void Trackball::ProjectToSphere(int x, int y, int w, int h, float v[3])
{
    if (w < 1 || h < 1) {
        v[0] = v[1] = 0.0f;
        v[2] = 1.0f;
        return;
    }
    const double px = (2.0 * x - w) / w;
    const double py = (double(h) - 2.0 * y) / h;
    double d = std::sqrt(px * px + py * py);
    // Outside the unit circle the cap keeps the cosine from going negative, so the point lies on
    // the sphere's rim with pz about 0.
    if (d >= 1.0)
        d = 1.0;
    const double pz = std::cos(d * kPi / 2.0);
    const double len = std::sqrt(px * px + py * py + pz * pz);
    v[0] = float(px / len);
    v[1] = float(py / len);
    v[2] = float(pz / len);
}

void Trackball::StartRotation(int x, int y, int w, int h)
{
    tracking_ = true;
    ProjectToSphere(x, y, w, h, last_);
}

void Trackball::RotationStep(int x, int y, int w, int h)
{
    if (!tracking_)
        return;
    float v[3];
    ProjectToSphere(x, y, w, h, v);
    const float dx = v[0] - last_[0], dy = v[1] - last_[1], dz = v[2] - last_[2];
    // The chord between the two points sets the angle: a chord of 0.1 turns by 9 degrees, the
    // longest possible, 2, by 180.
    angle_ = 90.0f * std::sqrt(dx * dx + dy * dy + dz * dz);
    axis_[0] = last_[1] * v[2] - last_[2] * v[1];
    axis_[1] = last_[2] * v[0] - last_[0] * v[2];
    axis_[2] = last_[0] * v[1] - last_[1] * v[0];
    for (int i = 0; i < 3; ++i)
        last_[i] = v[i];
    PreRotate(angle_, axis_, matrix_);
}

void Trackball::EndRotation()
{
    tracking_ = false;
    angle_ = 0.0f;
}

void Trackball::StartZoom(int y)
{
    tracking_ = true;
    last_[1] = float(y);
}

void Trackball::ZoomStep(int y)
{
    if (!tracking_)
        return;
    // Starting from zoomAtPress_ keeps steps from compounding: from zoom 1, 100 pixels upwards
    // give 1.01^100, about 2.7, however many steps the drag took.
    zoom_ = ClampZoom(std::pow(1.01, -(double(y) - last_[1])) * zoomAtPress_);
}

void Trackball::EndZoom()
{
    tracking_ = false;
    zoomAtPress_ = zoom_;
}

void Trackball::StartPan(int x, int y)
{
    tracking_ = true;
    last_[0] = float(x);
    last_[1] = float(y);
}

void Trackball::PanStep(int x, int y, int w, int h, float ex, float ey)
{
    if (!tracking_ || w < 1 || h < 1)
        return;
    pan_[0] = float((x - last_[0]) * ex / w + panAtPress_[0]);
    pan_[1] = float(panAtPress_[1] - (y - last_[1]) * ey / h);
}

void Trackball::EndPan()
{
    tracking_ = false;
    panAtPress_[0] = pan_[0];
    panAtPress_[1] = pan_[1];
}

}  // namespace zepris
