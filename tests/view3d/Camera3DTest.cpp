// The 3D view's arithmetic without a display: camera extents and projection,
// the pick ray in voxel units for a mouse position (with pan, rotation,
// anisotropic spacing and the isotropic viewport), the crosshair lines, and
// the mouse drags of zoom-and-pan mode.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "TestUtil.h"
#include "VoxData/LabelVolume.h"
#include "view3d/Camera3D.h"
#include "view3d/MouseDrag3D.h"
#include "view3d/Trackball.h"

namespace zepris {
namespace {

// The demo study's geometry: 96 x 112 x 80 voxels of 1.5 x 1.5 x 2 mm.
const int kDims[3] = {96, 112, 80};
const float kSpacing[3] = {1.5f, 1.5f, 2.0f};

Camera3D DemoCamera()
{
    Camera3D camera;
    SetUpCamera(camera, kDims, kSpacing);
    return camera;
}

// p' = m * (p, 1), divided by w.
void Transform(const double m[16], const double p[3], double out[3])
{
    double r[4];
    for (int row = 0; row < 4; ++row)
        r[row] = m[row] * p[0] + m[4 + row] * p[1] + m[8 + row] * p[2] + m[12 + row];
    for (int a = 0; a < 3; ++a)
        out[a] = r[a] / r[3];
}

TEST(Camera3D, ExtentsAndProjectionOfTheDisplayedImage)
{
    const Camera3D c = DemoCamera();
    // centre = dims * spacing / 2; base_half = dims * spacing * 0.7 + 1;
    // depth_half = 2 * 112 + 1 in voxel units.
    const float centre[3] = {72.0f, 84.0f, 80.0f}, half[3] = {101.8f, 118.6f, 113.0f};
    for (int a = 0; a < 3; ++a) {
        EXPECT_FLOAT_EQ(c.centre[a], centre[a]) << a;
        EXPECT_FLOAT_EQ(c.base_half[a], half[a]) << a;
    }
    EXPECT_FLOAT_EQ(c.view_half[0], 101.8f);
    EXPECT_FLOAT_EQ(c.view_half[1], 118.6f);
    EXPECT_FLOAT_EQ(c.depth_half, 225.0f);

    const OrthoBox box = ProjectionBox(c);
    EXPECT_NEAR(box.left, 72.0 - 203.6, 1e-4);
    EXPECT_NEAR(box.right, 72.0 + 203.6, 1e-4);
    EXPECT_NEAR(box.bottom, 84.0 - 237.2, 1e-4);
    EXPECT_NEAR(box.top, 84.0 + 237.2, 1e-4);
    // The visible world z runs from centre.z - 450 to centre.z + 450.
    EXPECT_DOUBLE_EQ(box.zNear, -530.0);
    EXPECT_DOUBLE_EQ(box.zFar, 370.0);

    // The matrix takes the box's corners to the corners of the unit cube
    // (the far corner at world z = centre.z - 450 goes to depth +1).
    double m[16];
    OrthoMatrix(box, m);
    const double lowFar[3] = {box.left, box.bottom, 80.0 - 450.0}, highNear[3] = {box.right, box.top, 80.0 + 450.0};
    double ndc[3];
    Transform(m, lowFar, ndc);
    EXPECT_NEAR(ndc[0], -1.0, 1e-12);
    EXPECT_NEAR(ndc[1], -1.0, 1e-12);
    EXPECT_NEAR(ndc[2], 1.0, 1e-12);
    Transform(m, highNear, ndc);
    EXPECT_NEAR(ndc[0], 1.0, 1e-12);
    EXPECT_NEAR(ndc[1], 1.0, 1e-12);
    EXPECT_NEAR(ndc[2], -1.0, 1e-12);

    // Before any image: a unit box about the origin, nothing infinite.
    Camera3D empty;
    const int none[3] = {0, 0, 0};
    const float unit[3] = {1.0f, 1.0f, 1.0f};
    SetUpCamera(empty, none, unit);
    const OrthoBox small = ProjectionBox(empty);
    EXPECT_DOUBLE_EQ(small.left, -2.0);
    EXPECT_DOUBLE_EQ(small.top, 2.0);
    EXPECT_DOUBLE_EQ(small.zNear, -2.0);
    EXPECT_DOUBLE_EQ(small.zFar, 2.0);
}

TEST(Camera3D, CrosshairLinesThroughTheCursor)
{
    const Camera3D c = DemoCamera();
    const int cursor[3] = {10, 20, 30};
    float lines[3][2][3];
    CrosshairLines(c, cursor, kSpacing, lines);
    const float point[3] = {15.0f, 30.0f, 60.0f};
    for (int i = 0; i < 3; ++i)
        for (int a = 0; a < 3; ++a) {
            const float low = a == i ? c.centre[i] - c.base_half[i] : point[a];
            const float high = a == i ? c.centre[i] + c.base_half[i] : point[a];
            EXPECT_FLOAT_EQ(lines[i][0][a], low) << i << " " << a;
            EXPECT_FLOAT_EQ(lines[i][1][a], high) << i << " " << a;
        }
    // 20 % of the extent plus one unit beyond each face: x from -29.8 to 173.8.
    EXPECT_FLOAT_EQ(lines[0][0][0], -29.8f);
    EXPECT_FLOAT_EQ(lines[0][1][0], 173.8f);
}

// The pick ray of a mouse position, through the projection and the scene
// transform of the drawing, against hand-derived rays in voxel units.
TEST(Camera3D, PickRayInVoxelUnits)
{
    struct Case {
        const char* name;
        int window[2];
        bool isotropic;
        float pan[2];
        float angle;  // degrees about +y, about the volume centre
        int mouse[2];
        double start[3];
        double direction[3];
    };
    // Window centre, identity: straight down -z through (72, 84) mm, i.e.
    // voxel (48, 56), from world z 530 (voxel 265) to -370 (voxel -185).
    // Pan (10, -6) mm moves the scene, so the same pixel shows (62, 90) mm.
    // A quarter turn about +y looks along +x: the ray runs along y = 84,
    // z = 80 mm from x = 72 - 450 to 72 + 450 mm.
    // Isotropic 400 x 200: the 400 x 400 viewport sits at the bottom of the
    // window, so the window's bottom row shows the bottom of the box.
    const Case cases[] = {
        {"centre", {200, 200}, false, {0, 0}, 0.0f, {100, 99}, {48, 56, 265}, {0, 0, -450}},
        {"pan", {200, 200}, false, {10, -6}, 0.0f, {100, 99}, {62 / 1.5, 90 / 1.5, 265}, {0, 0, -450}},
        {"quarter turn", {200, 200}, false, {0, 0}, 90.0f, {100, 99}, {-378 / 1.5, 56, 40}, {600, 0, 0}},
        {"isotropic bottom row",
         {400, 200},
         true,
         {0, 0},
         0.0f,
         {200, 199},
         {48, (84 - 237.2) / 1.5, 265},
         {0, 0, -450}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const Camera3D c = DemoCamera();
        double projection[16];
        OrthoMatrix(ProjectionBox(c), projection);
        float rotation[16];
        for (int i = 0; i < 16; ++i)
            rotation[i] = (i % 5 == 0) ? 1.0f : 0.0f;
        const float axis[3] = {0.0f, 1.0f, 0.0f};
        PreRotate(k.angle, axis, rotation);
        double modelView[16];
        SceneMatrix(k.pan[0], k.pan[1], c.centre, rotation, modelView);
        ScaleBySpacing(modelView, kSpacing);
        int size[2];
        ViewportSize(k.window[0], k.window[1], k.isotropic, size);
        const int viewport[4] = {0, 0, size[0], size[1]};
        const double winX = k.mouse[0], winY = GlRowOfMouse(k.mouse[1], k.window[1]);

        double nearPoint[3], farPoint[3], start[3], direction[3];
        ASSERT_TRUE(UnprojectPoint(winX, winY, 0.0, modelView, projection, viewport, nearPoint));
        ASSERT_TRUE(UnprojectPoint(winX, winY, 1.0, modelView, projection, viewport, farPoint));
        PickRay(nearPoint, farPoint, start, direction);
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(start[a], k.start[a], 1e-3) << a;
            EXPECT_NEAR(direction[a], k.direction[a], 1e-3) << a;
        }
    }
    // A degenerate projection cannot be inverted.
    const double zero[16] = {};
    const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const int viewport[4] = {0, 0, 10, 10};
    double out[3];
    EXPECT_FALSE(UnprojectPoint(5, 5, 0, identity, zero, viewport, out));
}

// From the mouse to the voxel: a quarter turn about +y shows the box's -x
// face; the ray through the window centre enters it there.
TEST(Camera3D, PickAlongTheRayHitsTheFaceInFront)
{
    test::TempDir dir;
    const std::string grey = dir.File("g.raw"), seg = dir.File("s.raw");
    // 10 x 10 x 10, label 1 in x 3..6, y 2..7, z 2..7.
    std::vector<uint8_t> labels(1000, 0);
    for (int z = 2; z <= 7; ++z)
        for (int y = 2; y <= 7; ++y)
            for (int x = 3; x <= 6; ++x)
                labels[size_t(x + 10 * y + 100 * z)] = 1;
    test::WriteBytes(grey, std::vector<uint8_t>(1000, 0));
    test::WriteBytes(seg, labels);
    LabelVolume v;
    ASSERT_EQ(v.ReadGrey(grey.c_str(), {{10, 10, 10}, 1, 0, 0, {0, 0, 0}, 0}), 1);
    ASSERT_EQ(v.ReadLabels(seg.c_str(), 0), 1);

    const int dims[3] = {10, 10, 10};
    const float spacing[3] = {1.0f, 1.0f, 1.0f};
    Camera3D c;
    SetUpCamera(c, dims, spacing);
    double projection[16], modelView[16];
    OrthoMatrix(ProjectionBox(c), projection);
    struct Case {
        float angle;
        int voxel[3];
    } cases[] = {
        {0.0f, {5, 5, 7}},    // from the front (+z): the z = 7 face
        {90.0f, {3, 5, 5}},   // turned: the x = 3 face
        {-90.0f, {6, 5, 5}},  // turned the other way: the x = 6 face
    };
    for (const Case& k : cases) {
        float rotation[16];
        for (int i = 0; i < 16; ++i)
            rotation[i] = (i % 5 == 0) ? 1.0f : 0.0f;
        const float axis[3] = {0.0f, 1.0f, 0.0f};
        PreRotate(k.angle, axis, rotation);
        SceneMatrix(0.0f, 0.0f, c.centre, rotation, modelView);
        ScaleBySpacing(modelView, spacing);
        const int viewport[4] = {0, 0, 200, 200};
        double nearPoint[3], farPoint[3], start[3], direction[3];
        ASSERT_TRUE(UnprojectPoint(100, GlRowOfMouse(99, 200), 0.0, modelView, projection, viewport, nearPoint));
        ASSERT_TRUE(UnprojectPoint(100, GlRowOfMouse(99, 200), 1.0, modelView, projection, viewport, farPoint));
        PickRay(nearPoint, farPoint, start, direction);
        int voxel[3] = {-1, -1, -1};
        ASSERT_EQ(v.PickAlongRay(start[0], start[1], start[2], direction[0], direction[1], direction[2], voxel), 1)
            << k.angle;
        for (int a = 0; a < 3; ++a)
            EXPECT_EQ(voxel[a], k.voxel[a]) << k.angle << " axis " << a;
    }
}

TEST(MouseDrag3D, ButtonsStartRotatePanAndZoom)
{
    Trackball ball;
    Camera3D camera = DemoCamera();
    MouseDrag3D drag;
    const int size[2] = {215, 215};

    // Left: rotate, with the window size given at the press for every step.
    EXPECT_EQ(PressMouse3D(drag, ball, BUTTON_LEFT, false, 100, 100, size), INTERACTION_ROTATE);
    EXPECT_EQ(drag.pressed_button, BUTTON_LEFT);
    EXPECT_EQ(DragMouse3D(drag, ball, camera, 130, 100, 215, 200), INTERACTION_ROTATE);
    Trackball reference;
    reference.StartRotation(100, 100, 215, 215);
    reference.RotationStep(130, 100, 215, 215);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(ball.Matrix()[i], reference.Matrix()[i]) << i;
    // A middle press during the rotation is ignored, and so is its release.
    EXPECT_EQ(PressMouse3D(drag, ball, BUTTON_MIDDLE, false, 10, 10, size), INTERACTION_NONE);
    EXPECT_FALSE(ReleaseMouse3D(drag, ball, BUTTON_MIDDLE));
    EXPECT_EQ(drag.interaction, INTERACTION_ROTATE);
    EXPECT_TRUE(ball.Tracking());
    EXPECT_TRUE(ReleaseMouse3D(drag, ball, BUTTON_LEFT));
    EXPECT_EQ(drag.interaction, INTERACTION_NONE);
    EXPECT_FALSE(ball.Tracking());
    // Without an interaction a drag does nothing.
    EXPECT_EQ(DragMouse3D(drag, ball, camera, 0, 0, 215, 200), INTERACTION_NONE);

    // Right: a 100-pixel upward drag zooms by 1.01^100; x and y shrink, the
    // depth range stays.
    const OrthoBox before = ProjectionBox(camera);
    EXPECT_EQ(PressMouse3D(drag, ball, BUTTON_RIGHT, false, 50, 150, size), INTERACTION_ZOOM);
    EXPECT_EQ(DragMouse3D(drag, ball, camera, 50, 50, 215, 200), INTERACTION_ZOOM);
    const double zoom = std::pow(1.01, 100.0);
    EXPECT_NEAR(ball.Zoom(), zoom, 1e-4);
    EXPECT_NEAR(camera.view_half[0], 101.8 / zoom, 1e-4);
    EXPECT_NEAR(camera.view_half[1], 118.6 / zoom, 1e-4);
    const OrthoBox after = ProjectionBox(camera);
    EXPECT_NEAR((before.right - before.left) / (after.right - after.left), zoom, 1e-4);
    EXPECT_DOUBLE_EQ(after.zNear, before.zNear);
    EXPECT_DOUBLE_EQ(after.zFar, before.zFar);
    EXPECT_TRUE(ReleaseMouse3D(drag, ball, BUTTON_RIGHT));
    // The next zoom starts from there: 100 pixels down brings it back to 1.
    PressMouse3D(drag, ball, BUTTON_RIGHT, false, 50, 50, size);
    DragMouse3D(drag, ball, camera, 50, 150, 215, 200);
    EXPECT_NEAR(ball.Zoom(), 1.0, 1e-5);
    ReleaseMouse3D(drag, ball, BUTTON_RIGHT);

    // Control + left and middle: pan by the offset scaled to 2 * view_half
    // over the window size.
    EXPECT_EQ(PressMouse3D(drag, ball, BUTTON_LEFT, true, 100, 100, size), INTERACTION_PAN);
    EXPECT_TRUE(drag.ctrl_at_press);
    DragMouse3D(drag, ball, camera, 150, 80, 215, 200);
    EXPECT_NEAR(ball.PanX(), 50.0 * 2.0 * camera.view_half[0] / 215.0, 1e-4);
    EXPECT_NEAR(ball.PanY(), 20.0 * 2.0 * camera.view_half[1] / 200.0, 1e-4);
    EXPECT_TRUE(ReleaseMouse3D(drag, ball, BUTTON_LEFT));
    const float panX = ball.PanX();
    EXPECT_EQ(PressMouse3D(drag, ball, BUTTON_MIDDLE, false, 0, 0, size), INTERACTION_PAN);
    DragMouse3D(drag, ball, camera, 10, 0, 215, 200);
    EXPECT_NEAR(ball.PanX(), panX + 10.0 * 2.0 * camera.view_half[0] / 215.0, 1e-4);
    EXPECT_TRUE(ReleaseMouse3D(drag, ball, BUTTON_MIDDLE));

    // Any other button starts nothing.
    EXPECT_EQ(PressMouse3D(drag, ball, 4, false, 0, 0, size), INTERACTION_NONE);
    EXPECT_FALSE(ReleaseMouse3D(drag, ball, 4));
}

// A pan started with Control + left ends as a pan even when a press without
// Control came in between: the pan stays where it was left, and the next pan
// continues from there.
TEST(MouseDrag3D, IgnoredPressDoesNotChangeWhatTheReleaseEnds)
{
    Trackball ball;
    Camera3D camera = DemoCamera();
    MouseDrag3D drag;
    const int size[2] = {200, 200};
    PressMouse3D(drag, ball, BUTTON_LEFT, true, 0, 0, size);
    DragMouse3D(drag, ball, camera, 40, 0, 200, 200);
    const float panX = ball.PanX();
    ASSERT_GT(panX, 0.0f);
    EXPECT_EQ(PressMouse3D(drag, ball, BUTTON_RIGHT, false, 0, 0, size), INTERACTION_NONE);
    EXPECT_TRUE(drag.ctrl_at_press);
    EXPECT_TRUE(ReleaseMouse3D(drag, ball, BUTTON_LEFT));
    PressMouse3D(drag, ball, BUTTON_MIDDLE, false, 0, 0, size);
    DragMouse3D(drag, ball, camera, 0, 0, 200, 200);
    EXPECT_FLOAT_EQ(ball.PanX(), panX);
}

}  // namespace
}  // namespace zepris
