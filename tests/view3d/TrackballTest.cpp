#include "view3d/Trackball.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zepris;

namespace {

constexpr double kPi = 3.14159265358979323846;

// M * v for a column-order 4 x 4 matrix (w = 0).
void Apply(const float* m, const double v[3], double out[3])
{
    for (int r = 0; r < 3; ++r)
        out[r] = m[r] * v[0] + m[4 + r] * v[1] + m[8 + r] * v[2];
}

bool IsIdentity(const float* m)
{
    for (int i = 0; i < 16; ++i)
        if (m[i] != ((i % 5 == 0) ? 1.0f : 0.0f))
            return false;
    return true;
}

}  // namespace

TEST(Trackball, ProjectsMousePositionsOntoTheUnitSphere)
{
    const double s = 1.0 / std::sqrt(2.0);
    // 400 x 200 window; y grows downwards, so the top edge is py = +1.
    const double q = std::cos(std::sqrt(0.5) * kPi / 2.0);  // pz before normalising at px = py = 0.5
    const double lq = std::sqrt(0.5 + q * q);
    struct Case {
        int x, y;
        double v[3];
    } cases[] = {
        {200, 100, {0.0, 0.0, 1.0}},                                                 // centre
        {400, 100, {1.0, 0.0, 0.0}},                                                 // right edge: d = 1, pz = 0
        {200, 0, {0.0, 1.0, 0.0}},                                                   // top edge
        {0, 0, {-s, s, 0.0}},                                                        // corner: d capped at 1
        {300, 100, {0.5 / std::sqrt(0.75), 0.0, std::sqrt(0.5) / std::sqrt(0.75)}},  // px = 0.5, pz = cos(pi/4)
        {300, 50, {0.5 / lq, 0.5 / lq, q / lq}},
    };
    for (const Case& c : cases) {
        float v[3];
        Trackball::ProjectToSphere(c.x, c.y, 400, 200, v);
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(v[a], c.v[a], 1e-6) << "mouse " << c.x << ", " << c.y << " component " << a;
        EXPECT_NEAR(v[0] * v[0] + v[1] * v[1] + v[2] * v[2], 1.0, 1e-6);
    }
    float v[3];
    Trackball::ProjectToSphere(5, 5, 0, 200, v);  // degenerate window: no division by zero
    EXPECT_EQ(v[2], 1.0f);
}

TEST(Trackball, RotationStepsComposeNewAfterAccumulated)
{
    Trackball t;
    EXPECT_TRUE(IsIdentity(t.Matrix()));
    t.RotationStep(400, 100, 400, 200);  // not tracking: nothing happens
    EXPECT_TRUE(IsIdentity(t.Matrix()));

    // Centre (0, 0, 1) to the right edge (1, 0, 0): axis +y, angle 90 * sqrt(2).
    t.StartRotation(200, 100, 400, 200);
    t.RotationStep(400, 100, 400, 200);
    const double theta = 90.0 * std::sqrt(2.0) * kPi / 180.0;
    EXPECT_NEAR(t.LastAngle(), 90.0 * std::sqrt(2.0), 1e-4);
    EXPECT_NEAR(t.LastAxis()[1], 1.0, 1e-6);
    const double z[3] = {0.0, 0.0, 1.0};
    double out[3];
    Apply(t.Matrix(), z, out);  // R_y(theta) (0, 0, 1) = (sin, 0, cos)
    EXPECT_NEAR(out[0], std::sin(theta), 1e-5);
    EXPECT_NEAR(out[1], 0.0, 1e-5);
    EXPECT_NEAR(out[2], std::cos(theta), 1e-5);

    // Same drag on to the top edge (0, 1, 0): axis (1,0,0) x (0,1,0) = +z,
    // same angle.  The new turn applies after the first: M = R_z * R_y.
    t.RotationStep(200, 0, 400, 200);
    EXPECT_NEAR(t.LastAxis()[2], 1.0, 1e-6);
    Apply(t.Matrix(), z, out);
    const double sn = std::sin(theta), cs = std::cos(theta);
    EXPECT_NEAR(out[0], sn * cs, 1e-5);
    EXPECT_NEAR(out[1], sn * sn, 1e-5);
    EXPECT_NEAR(out[2], cs, 1e-5);
    // The other order (R_y * R_z) would leave (sin, 0, cos): not what we got.
    EXPECT_GT(std::fabs(out[1]), 0.5);

    // No movement: zero angle and axis, matrix unchanged and finite.
    float before[16];
    for (int i = 0; i < 16; ++i)
        before[i] = t.Matrix()[i];
    t.RotationStep(200, 0, 400, 200);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(t.Matrix()[i], before[i]);

    t.EndRotation();
    EXPECT_FALSE(t.Tracking());
    EXPECT_EQ(t.LastAngle(), 0.0f);
    t.Reset();
    EXPECT_TRUE(IsIdentity(t.Matrix()));
}

TEST(Trackball, ZoomIsOnePercentPerPixelUpwards)
{
    Trackball t;
    t.ZoomStep(0);  // not tracking
    EXPECT_EQ(t.Zoom(), 1.0f);

    t.StartZoom(300);
    t.ZoomStep(200);  // 100 pixels upwards
    EXPECT_NEAR(t.Zoom(), std::pow(1.01, 100.0), 1e-4);
    EXPECT_NEAR(t.Zoom(), 2.7048, 1e-4);
    t.EndZoom();

    // The next drag starts from the zoom reached: 100 pixels down undoes it.
    t.StartZoom(0);
    t.ZoomStep(100);
    EXPECT_NEAR(t.Zoom(), 1.0, 1e-5);
    t.ZoomStep(-50);
    EXPECT_NEAR(t.Zoom(), std::pow(1.01, 150.0), 1e-3);
    t.EndZoom();

    // A drag far beyond any screen keeps the zoom positive and finite.
    t.StartZoom(0);
    t.ZoomStep(100000);
    EXPECT_EQ(t.Zoom(), Trackball::kMinZoom);
    t.ZoomStep(-100000);
    EXPECT_EQ(t.Zoom(), Trackball::kMaxZoom);
    t.EndZoom();

    t.Reset();
    EXPECT_EQ(t.Zoom(), 1.0f);
    t.StartZoom(10);
    t.ZoomStep(10);
    EXPECT_EQ(t.Zoom(), 1.0f);  // zoom at press was reset too
}

TEST(Trackball, PanConvertsPixelsToVisibleExtents)
{
    Trackball t;
    // 400 x 200 window showing 100 x 50 world units.
    t.StartPan(100, 100);
    t.PanStep(150, 80, 400, 200, 100.0f, 50.0f);
    EXPECT_FLOAT_EQ(t.PanX(), 12.5f);  // 50 px * 100 / 400
    EXPECT_FLOAT_EQ(t.PanY(), 5.0f);   // 20 px up * 50 / 200
    t.EndPan();

    t.StartPan(0, 0);
    t.PanStep(40, 40, 400, 200, 100.0f, 50.0f);
    EXPECT_FLOAT_EQ(t.PanX(), 22.5f);
    EXPECT_FLOAT_EQ(t.PanY(), -5.0f);
    t.PanStep(0, 0, 400, 200, 100.0f, 50.0f);  // back to the press point
    EXPECT_FLOAT_EQ(t.PanX(), 12.5f);
    EXPECT_FLOAT_EQ(t.PanY(), 5.0f);
    t.EndPan();
    t.PanStep(400, 400, 400, 200, 100.0f, 50.0f);  // not tracking
    EXPECT_FLOAT_EQ(t.PanX(), 12.5f);

    t.Reset();
    EXPECT_EQ(t.PanX(), 0.0f);
    EXPECT_EQ(t.PanY(), 0.0f);
    EXPECT_TRUE(IsIdentity(t.Matrix()));
}
