// The 3D view inside the real main window under a virtual X server, with the
// demo study loaded and a surface built from its labels painted as result
// codes: what it draws (lit surface in its code colours, crosshair, opacity
// of the second surface from the roller, recolouring without a rebuild), the
// "Options" values reaching the build, picking in cursor mode, the mouse
// drags of zoom-and-pan mode, the isotropic viewport, the message of the
// other modes, and the GL error lines.
//
// With ZEPRIS_SHOT_DIR set, pictures of the main window are saved there (PPM)
// for a person to look at.
#include <gtest/gtest.h>

#include <initializer_list>
// After the test framework: the toolkit's X11 headers define None.
#include <FL/Fl.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Roller.H>
#include <FL/Fl_Scrollbar.H>
#include <FL/Fl_Slider.H>
#include <FL/Fl_Value_Input.H>
#include <FL/fl_draw.H>
#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/MainWindow.h"
#include "app/ShownMainWindow.h"
#include "app/UserDialogs.h"
#include "view3d/Window3D.h"
#include "views/ViewState.h"

namespace zepris {
namespace {

struct Rgb {
    int r = 0, g = 0, b = 0;
    int Sum() const { return r + g + b; }
};

// Counts over the pixels of the 3D view.
struct PixelCounts {
    int lit = 0;        // not black
    int red = 0;        // red well above green and blue
    int green = 0;      // green well above red and blue
    int crosshair = 0;  // the crosshair's blue
    int maxRed = 0;
    std::set<int> redLevels;  // distinct red values of red pixels (shading)
};

class Window3DTest : public test::ShownMainWindow {
protected:
    void SetUp() override
    {
        ShownMainWindow::SetUp();
        Settle();
    }

    void Settle()
    {
        Fl::flush();
        for (int i = 0; i < 10; ++i)
            Fl::wait(0.01);
        Fl::flush();
    }

    Window3D& View() { return *window->view3D; }

    void LoadDemo()
    {
        MainWindow& m = *window;
        m.LoadScriptFile(ZEPRIS_DEMO_DIR "/study.zpr");
        ASSERT_EQ(m.session.volumeCount, 4);
        m.imageSelector->value(0);
        m.imageSelector->do_callback();
        Settle();
    }

    // Result volume 0 painted from slot 0's labels (1 red, 2 green, 3 blue),
    // as a metric paints one.
    LabelVolume& PaintResult()
    {
        MainWindow& m = *window;
        LabelVolume& result = *m.session.resultVolumes[0];
        const LabelVolume& seg = *m.session.volumes[0];
        EXPECT_EQ(result.NewCodeScalars(), 1);
        uint8_t** const* labels = seg.Labels();
        static const uint8_t kCode[4] = {0, 64, 128, 192};
        for (int x = 0; x < seg.DimX(); ++x)
            for (int y = 0; y < seg.DimY(); ++y)
                for (int z = 0; z < seg.DimZ(); ++z)
                    result.SetCode(x, y, z, kCode[labels[x][y][z] & 3]);
        result.AttachCodeScalars();
        return result;
    }

    // The demo loaded, the cursor in the middle of the head, and the head's
    // surface in slot 1 seen from the front.
    LabelVolume& ShowHead()
    {
        LoadDemo();
        Display().SetCursor(48, 56, 40);
        LabelVolume& result = PaintResult();
        View().ResetCamera();
        View().ClearSurfaces();
        EXPECT_EQ(View().BuildSurface(result, 1), 1);
        View().redraw();
        Settle();
        return result;
    }

    // The main window as it is on screen.
    std::vector<uchar> Screen()
    {
        Fl_Window* w = window->mainWindow;
        w->make_current();
        std::vector<uchar> pixels(size_t(w->w()) * w->h() * 3);
        fl_read_image(pixels.data(), 0, 0, w->w(), w->h());
        return pixels;
    }

    Rgb ViewPixel(const std::vector<uchar>& screen, int ex, int ey)
    {
        const size_t i = (size_t(View().y() + ey) * window->mainWindow->w() + size_t(View().x() + ex)) * 3;
        return {screen[i], screen[i + 1], screen[i + 2]};
    }

    PixelCounts CountPixels()
    {
        const std::vector<uchar> screen = Screen();
        PixelCounts c;
        for (int y = 0; y < View().h(); ++y)
            for (int x = 0; x < View().w(); ++x) {
                const Rgb p = ViewPixel(screen, x, y);
                if (p.Sum() > 0)
                    ++c.lit;
                if (p.r > 20 && p.r > 2 * (p.g + p.b)) {
                    ++c.red;
                    c.redLevels.insert(p.r);
                    c.maxRed = std::max(c.maxRed, p.r);
                }
                if (p.g > 20 && p.g > 2 * (p.r + p.b))
                    ++c.green;
                if (p.b > 150 && p.r < 40 && p.g < 40)
                    ++c.crosshair;
            }
        return c;
    }

    // A mouse event at pixel (ex, ey) of the 3D view through the toolkit's
    // dispatch from the main window.
    void MouseEvent(int event, int ex, int ey, int button = FL_LEFT_MOUSE, int keys = 0)
    {
        ShownMainWindow::MouseEvent(&View(), event, ex, ey, button, keys);
    }

    void Drag(int button, int x0, int y0, int x1, int y1, int keys = 0)
    {
        MouseEvent(FL_PUSH, x0, y0, button, keys);
        for (int i = 1; i <= 10; ++i)
            MouseEvent(FL_DRAG, x0 + (x1 - x0) * i / 10, y0 + (y1 - y0) * i / 10, button, keys);
        MouseEvent(FL_RELEASE, x1, y1, button, keys);
        Settle();
    }

    void SaveShot(const char* name)
    {
        const char* dir = std::getenv("ZEPRIS_SHOT_DIR");
        if (!dir)
            return;
        const std::vector<uchar> pixels = Screen();
        Fl_Window* w = window->mainWindow;
        const std::string path = std::string(dir) + "/" + name + ".ppm";
        if (FILE* file = std::fopen(path.c_str(), "wb")) {
            std::fprintf(file, "P6\n%d %d\n255\n", w->w(), w->h());
            std::fwrite(pixels.data(), 1, pixels.size(), file);
            std::fclose(file);
        }
    }
};

bool IsIdentity(const float* m)
{
    for (int i = 0; i < 16; ++i)
        if (m[i] != ((i % 5 == 0) ? 1.0f : 0.0f))
            return false;
    return true;
}

TEST_F(Window3DTest, BlackBeforeAnySurfaceAndADragTurnsOnlyTheTrackball)
{
    EXPECT_EQ(View().DisplayMode(), 0);
    EXPECT_EQ(CountPixels().lit, 0);
    Drag(FL_LEFT_MOUSE, 60, 100, 160, 60);
    EXPECT_FALSE(IsIdentity(View().Ball().Matrix()));
    EXPECT_EQ(View().Drag().interaction, INTERACTION_NONE);
    EXPECT_EQ(CountPixels().lit, 0);
}

TEST_F(Window3DTest, RegistrationSizesTheResultVolumesAndFreesTheWorkStorage)
{
    LoadDemo();
    MainWindow& m = *window;
    for (const auto& result : m.session.resultVolumes) {
        ASSERT_TRUE(result);
        EXPECT_EQ(result->DimX(), 96);
        EXPECT_EQ(result->DimY(), 112);
        EXPECT_EQ(result->DimZ(), 80);
        EXPECT_NE(result->Codes(), nullptr);
        float spacing[3];
        result->GetSpacing(spacing);
        EXPECT_EQ(spacing[0], 1.0f);
        EXPECT_EQ(spacing[2], 1.0f);
    }
    // The metrics size their storage when they run; a new study frees it.
    ASSERT_EQ(View().distanceMap.Allocate(96, 112, 80), 1);
    ASSERT_TRUE(View().surfaceBuffer.Allocate(96, 112, 80));
    LoadDemo();
    EXPECT_EQ(View().distanceMap.Capacity(), 0);
    EXPECT_TRUE(View().surfaceBuffer.Empty());
    EXPECT_EQ(m.session.resultVolumes[0]->DimZ(), 80);
}

TEST_F(Window3DTest, SurfaceDrawsLitInItsCodeColoursWithTheCrosshair)
{
    ShowHead();
    EXPECT_EQ(View().DisplayMode(), 2);
    const PixelCounts shown = CountPixels();
    SaveShot("view3d_head");
    // The head (label 1, code 64) faces the viewer: a large red area, shaded
    // by the light (many levels of red), and the blue dashed crosshair.
    EXPECT_GT(shown.lit, 1500);
    EXPECT_GT(shown.red, 1500);
    EXPECT_GT(shown.redLevels.size(), 30u);
    EXPECT_GT(shown.maxRed, 150);
    EXPECT_GT(shown.crosshair, 20);

    window->optionsWindow->crosshairsCheck->value(0);
    window->optionsWindow->crosshairsCheck->do_callback();
    View().redraw();
    Settle();
    const PixelCounts without = CountPixels();
    EXPECT_EQ(without.crosshair, 0);
    EXPECT_NEAR(without.red, shown.red, shown.red / 10);
}

TEST_F(Window3DTest, RecolouringByCodesNeedsNoRebuild)
{
    LabelVolume& result = ShowHead();
    const float* points = View().Surfaces().Slot(1).points.data();
    const PixelCounts red = CountPixels();
    // Redrawing the same scene makes the vertex colours once, then reuses them.
    for (int i = 0; i < 2; ++i) {
        View().redraw();
        Settle();
    }
    const uint64_t rebuilt = View().Renderer().ColourRebuilds();
    ASSERT_GE(rebuilt, 1u);
    View().redraw();
    Settle();
    EXPECT_EQ(View().Renderer().ColourRebuilds(), rebuilt);
    EXPECT_EQ(CountPixels().red, red.red);

    // "Update Color" rewrites the codes only: the next draw shows them with
    // colours made once more, the draw after it reuses those.
    for (int x = 0; x < result.DimX(); ++x)
        for (int y = 0; y < result.DimY(); ++y)
            for (int z = 0; z < result.DimZ(); ++z)
                if (result.Codes()[x][y][z] == 64)
                    result.SetCode(x, y, z, 128);
    View().redraw();
    Settle();
    EXPECT_EQ(View().Surfaces().Slot(1).points.data(), points);
    EXPECT_EQ(CountPixels().red, 0);
    View().redraw();
    Settle();
    EXPECT_EQ(View().Renderer().ColourRebuilds(), rebuilt + 1);
    const PixelCounts green = CountPixels();
    EXPECT_EQ(green.red, 0);
    EXPECT_GT(green.green, 1500);
}

TEST_F(Window3DTest, RollersSetTheOpacityOfTheSecondSurfaceOnly)
{
    LoadDemo();
    LabelVolume& result = PaintResult();
    View().ResetCamera();
    MainWindow& m = *window;

    // The head in slot 2 alone over black: its brightness follows the upper
    // roller.
    ASSERT_EQ(View().BuildSurface(result, 2), 1);
    View().redraw();
    Settle();
    const int opaque = CountPixels().maxRed;
    ASSERT_GT(opaque, 150);
    m.opacityRollers[0]->value(0);
    m.opacityRollers[0]->do_callback();
    EXPECT_FLOAT_EQ(m.session.surfaceOpacity[0], 0.0f);
    Settle();
    EXPECT_EQ(CountPixels().red, 0);
    // Translucent: dimmer, though the back of the surface may show through
    // the front (no depth sorting), so more than 40 % of the opaque red.
    m.opacityRollers[0]->value(40);
    m.opacityRollers[0]->do_callback();
    EXPECT_FLOAT_EQ(m.session.surfaceOpacity[0], 40.0f);
    Settle();
    const int translucent = CountPixels().maxRed;
    EXPECT_GE(translucent, int(opaque * 0.4) - 3);
    EXPECT_LE(translucent, int(opaque * 0.7));

    // The lower roller is the third surface's; slot 1 is always opaque.
    m.opacityRollers[1]->value(10);
    m.opacityRollers[1]->do_callback();
    EXPECT_FLOAT_EQ(m.session.surfaceOpacity[1], 10.0f);
    View().ClearSurfaces();
    ASSERT_EQ(View().BuildSurface(result, 1), 1);
    View().redraw();
    Settle();
    EXPECT_NEAR(CountPixels().maxRed, opaque, 2.0);
}

TEST_F(Window3DTest, OptionsValuesReachTheBuild)
{
    LoadDemo();
    LabelVolume& result = PaintResult();
    MainWindow& m = *window;
    const SurfaceOptions defaults = View().GetSurfaceOptions();
    EXPECT_TRUE(defaults.smooth);
    EXPECT_FALSE(defaults.decimate);
    EXPECT_FLOAT_EQ(defaults.targetReduction, 0.5f);
    EXPECT_EQ(defaults.maximumIterations, 30);
    EXPECT_EQ(defaults.smoothIterations, 20);
    ASSERT_EQ(View().BuildSurface(result, 1), 1);
    const int64_t full = View().Surfaces().Slot(1).TriangleCount();

    m.optionsWindow->smoothingCheck->value(0);
    m.optionsWindow->decimationCheck->value(1);
    m.optionsWindow->targetReductionInput->value(0.8);
    m.optionsWindow->aspectRatioInput->value(12.0);
    m.optionsWindow->initialErrorInput->value(0.002);
    m.optionsWindow->errorIncrementInput->value(0.004);
    m.optionsWindow->maxIterationsInput->value(12.7);
    m.optionsWindow->smoothIterationsInput->value(5.9);
    m.optionsWindow->relaxationInput->value(0.25);
    m.optionsWindow->featureAngleInput->value(45.0);
    // Each control gives the view its value when the user changes it.
    for (Fl_Widget* control :
         std::initializer_list<Fl_Widget*>{m.optionsWindow->smoothingCheck, m.optionsWindow->decimationCheck,
                                           m.optionsWindow->targetReductionInput, m.optionsWindow->aspectRatioInput,
                                           m.optionsWindow->initialErrorInput, m.optionsWindow->errorIncrementInput,
                                           m.optionsWindow->maxIterationsInput, m.optionsWindow->smoothIterationsInput,
                                           m.optionsWindow->relaxationInput, m.optionsWindow->featureAngleInput})
        control->do_callback();
    const SurfaceOptions o = View().GetSurfaceOptions();
    EXPECT_FALSE(o.smooth);
    EXPECT_TRUE(o.decimate);
    EXPECT_FLOAT_EQ(o.targetReduction, 0.8f);
    EXPECT_FLOAT_EQ(o.aspectRatio, 12.0f);
    EXPECT_FLOAT_EQ(o.initialError, 0.002f);
    EXPECT_FLOAT_EQ(o.errorIncrement, 0.004f);
    EXPECT_EQ(o.maximumIterations, 12);
    EXPECT_EQ(o.smoothIterations, 5);
    EXPECT_FLOAT_EQ(o.relaxationFactor, 0.25f);
    EXPECT_FLOAT_EQ(o.featureAngle, 45.0f);

    testing::internal::CaptureStderr();
    ASSERT_EQ(View().BuildSurface(result, 1), 1);
    const std::string console = testing::internal::GetCapturedStderr();
    EXPECT_NE(console.find("decimation running..."), std::string::npos) << console;
    EXPECT_LT(View().Surfaces().Slot(1).TriangleCount(), full * 6 / 10);
}

TEST_F(Window3DTest, PickMovesTheCursorToTheSurfaceUnderTheMouse)
{
    ShowHead();
    MainWindow& m = *window;
    const LabelVolume& seg = *m.session.volumes[0];
    uint8_t** const* labels = seg.Labels();
    Display().SetMode(MODE_CURSOR);
    Display().SetCursor(0, 0, 0);

    // Seen from the front, the ray through the middle of the view runs down
    // z: the cursor lands on the first labelled voxel, with nothing in front.
    MouseEvent(FL_PUSH, View().w() / 2, View().h() / 2);
    MouseEvent(FL_RELEASE, View().w() / 2, View().h() / 2);
    Settle();
    int c[3];
    Display().GetCursor(c);
    ASSERT_NE(c[0] + c[1] + c[2], 0);
    EXPECT_NE(labels[c[0]][c[1]][c[2]], 0);
    for (int z = c[2] + 1; z < seg.DimZ(); ++z)
        ASSERT_EQ(labels[c[0]][c[1]][z], 0) << z;
    EXPECT_NEAR(c[0], 48, 2);
    EXPECT_NEAR(c[1], 56, 2);
    // The slice scrollbars follow the cursor.
    EXPECT_EQ(int(m.sliceScrollbars[VIEW_XY]->value()), c[2]);
    EXPECT_EQ(int(m.sliceScrollbars[VIEW_YZ]->value()), c[0]);
    SaveShot("view3d_picked");

    // Turned a quarter about the vertical axis, the same click reaches the
    // head from the side: a labelled voxel with nothing before it along x.
    Display().SetMode(MODE_ZOOM_PAN);
    const int w = View().w();
    Drag(FL_LEFT_MOUSE, w / 2, 100, w / 2 + w / 2, 100);
    ASSERT_FALSE(IsIdentity(View().Ball().Matrix()));
    Display().SetMode(MODE_CURSOR);
    MouseEvent(FL_PUSH, View().w() / 2, View().h() / 2);
    MouseEvent(FL_RELEASE, View().w() / 2, View().h() / 2);
    Settle();
    int d[3];
    Display().GetCursor(d);
    EXPECT_NE(labels[d[0]][d[1]][d[2]], 0);
    EXPECT_FALSE(d[0] == c[0] && d[1] == c[1] && d[2] == c[2]);
    SaveShot("view3d_turned");
}

TEST_F(Window3DTest, PickOnBackgroundPrintsNoHitFound)
{
    ShowHead();
    MainWindow& m = *window;
    uint8_t** const* labels = m.session.volumes[0]->Labels();
    // A corner of the grid, seen from the front: the ray crosses the grid
    // through background only.
    const int voxel[2] = {4, 108};
    for (int x = voxel[0] - 2; x <= voxel[0] + 2; ++x)
        for (int y = voxel[1] - 2; y <= voxel[1] + 2; ++y)
            for (int z = 0; z < m.session.volumes[0]->DimZ(); ++z)
                ASSERT_EQ(labels[x][y][z], 0);
    const Camera3D& camera = View().Camera();
    const OrthoBox box = ProjectionBox(camera);
    const double wx = voxel[0] * camera.spacing[0], wy = voxel[1] * camera.spacing[1];
    const int ex = int(std::lround((wx - box.left) / (box.right - box.left) * View().w()));
    const int ey = int(std::lround((box.top - wy) / (box.top - box.bottom) * View().h()));

    Display().SetMode(MODE_CURSOR);
    Display().SetCursor(5, 6, 7);
    testing::internal::CaptureStderr();
    MouseEvent(FL_PUSH, ex, ey);
    MouseEvent(FL_RELEASE, ex, ey);
    // Only a left press picks.
    MouseEvent(FL_PUSH, View().w() / 2, View().h() / 2, FL_RIGHT_MOUSE);
    MouseEvent(FL_RELEASE, View().w() / 2, View().h() / 2, FL_RIGHT_MOUSE);
    // A ray that misses the grid altogether is an invalid one.
    MouseEvent(FL_PUSH, 2, 2);
    MouseEvent(FL_RELEASE, 2, 2);
    const std::string console = testing::internal::GetCapturedStderr();
    EXPECT_EQ(console, "No hit found\nRAY WAS INVALID!\n");
    int c[3];
    Display().GetCursor(c);
    EXPECT_EQ(c[0], 5);
    EXPECT_EQ(c[1], 6);
    EXPECT_EQ(c[2], 7);
}

TEST_F(Window3DTest, ZoomDragAndIsotropicViewport)
{
    ShowHead();
    const Camera3D before = View().Camera();
    const int lit = CountPixels().lit;
    // 100 pixels upwards with the right button: 1.01^100 closer.
    Drag(FL_RIGHT_MOUSE, 100, 150, 100, 50);
    const double zoom = std::pow(1.01, 100.0);
    EXPECT_NEAR(View().Ball().Zoom(), zoom, 1e-3);
    EXPECT_NEAR(View().Camera().view_half[0], before.base_half[0] / zoom, 1e-3);
    EXPECT_FLOAT_EQ(View().Camera().depth_half, before.depth_half);
    EXPECT_GT(CountPixels().lit, lit * 2);
    SaveShot("view3d_zoomed");

    // A middle press while the left button turns is ignored.
    MouseEvent(FL_PUSH, 50, 50, FL_LEFT_MOUSE);
    MouseEvent(FL_PUSH, 60, 60, FL_MIDDLE_MOUSE);
    EXPECT_EQ(View().Drag().interaction, INTERACTION_ROTATE);
    MouseEvent(FL_RELEASE, 60, 60, FL_MIDDLE_MOUSE);
    EXPECT_EQ(View().Drag().interaction, INTERACTION_ROTATE);
    MouseEvent(FL_RELEASE, 50, 50, FL_LEFT_MOUSE);
    EXPECT_EQ(View().Drag().interaction, INTERACTION_NONE);

    // Isotropic: a square viewport once the view is validated again, and
    // rotations with the square size.
    window->optionsWindow->isotropicCheck->value(1);
    window->optionsWindow->isotropicCheck->do_callback();
    View().invalidate();
    View().redraw();
    Settle();
    View().make_current();
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], View().w());
    EXPECT_EQ(viewport[3], View().w());
    MouseEvent(FL_PUSH, 50, 50);
    EXPECT_EQ(View().Drag().rotation_size[0], View().w());
    EXPECT_EQ(View().Drag().rotation_size[1], View().w());
    MouseEvent(FL_RELEASE, 50, 50);
}

TEST_F(Window3DTest, OtherModesReportEveryEvent)
{
    Display().SetMode(MODE_NONE);
    testing::internal::CaptureStderr();
    Fl::e_x = 10;
    Fl::e_y = 10;
    Fl::e_keysym = FL_Button + FL_LEFT_MOUSE;
    const int push = View().handle(FL_PUSH);
    const int drag = View().handle(FL_DRAG);
    const int release = View().handle(FL_RELEASE);
    const std::string console = testing::internal::GetCapturedStderr();
    EXPECT_EQ(push + drag + release, 0);
    const std::string line = "Case not handled in  Window3D::handle(int)\n";
    EXPECT_EQ(console, line + line + line);
    EXPECT_TRUE(IsIdentity(View().Ball().Matrix()));
}

TEST_F(Window3DTest, GlErrorsAreWrittenAfterTheDraw)
{
    View().make_current();
    glEnable(0x7fff);  // not a capability: GL_INVALID_ENUM
    testing::internal::CaptureStderr();
    View().redraw();
    Settle();
    const std::string console = testing::internal::GetCapturedStderr();
    EXPECT_NE(console.find("GL-Error: invalid enumerant\n"), std::string::npos) << console;
}

}  // namespace
}  // namespace zepris
