// The slice views and the result view inside the real main window under a
// virtual X server, with the demo study loaded: what the views draw (labels on
// the right voxels, grey window, opacity), cursor clicks and drags, zoom and
// pan, the mode keys, the display controls, the image selector, "reset view",
// the result view's flags and crosshairs, and the programming-error exits.
//
// With ZEPRIS_SHOT_DIR set, a few pictures of the main window are saved there
// (PPM) for a person to look at.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Output.H>
#include <FL/Fl_Scrollbar.H>
#include <FL/Fl_Slider.H>
#include <FL/fl_draw.H>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/MainWindow.h"
#include "app/ShownMainWindow.h"
#include "app/UserDialogs.h"
#include "views/Segimage.h"
#include "views/SliceDisplay.h"
#include "views/ViewState.h"
#include "views/Window2D.h"

namespace zepris {
namespace {

struct Rgb {
    int r = 0, g = 0, b = 0;
};

class SliceViewsTest : public test::ShownMainWindow {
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
        screen.clear();
    }

    // The demo study through the study-list command, then the image
    // selector moved to slot 0 (the load leaves it at the last slot).
    void LoadDemo()
    {
        MainWindow& m = *window;
        m.LoadScriptFile(ZEPRIS_DEMO_DIR "/study.zpr");
        ASSERT_EQ(m.session.volumeCount, 4);
        ASSERT_EQ(m.session.viewDims[0], 96);
        m.imageSelector->value(0);
        m.imageSelector->do_callback();
        Settle();
        for (Window2D* view : m.sliceViews)
            ASSERT_TRUE(view->Initialised());
    }

    // The window pixel whose centre is nearest to the centre of slice pixel
    // (column, row), from the view's centre and zoom: world = (index + 0.5) *
    // spacing.  The screen samples a pixel at its centre, so this is the
    // pixel to read back.
    static void PixelOf(const SliceViewData& f, int w, int h, int column, int row, int& ex, int& ey)
    {
        const double wx = (column + 0.5) * f.spacing_x, wy = (row + 0.5) * f.spacing_y;
        ex = int(std::floor((wx - (f.center_x - w / (2.0 * f.zoom))) * f.zoom));
        ey = int(std::floor(((f.center_y + h / (2.0 * f.zoom)) - wy) * f.zoom));
    }
    // The mouse position nearest to that centre: a mouse event's coordinates
    // are the corner of its pixel.
    static void ClickOf(const SliceViewData& f, int w, int h, int column, int row, int& ex, int& ey)
    {
        const double wx = (column + 0.5) * f.spacing_x, wy = (row + 0.5) * f.spacing_y;
        ex = int(std::lround((wx - (f.center_x - w / (2.0 * f.zoom))) * f.zoom));
        ey = int(std::lround(((f.center_y + h / (2.0 * f.zoom)) - wy) * f.zoom));
    }

    void Key(int key)
    {
        Fl::e_keysym = key;
        Fl::e_state = 0;
        Fl::handle(FL_SHORTCUT, window->mainWindow);
    }

    // The pixel the view shows at window pixel (ex, ey), read back from the
    // screen through the main window.
    Rgb ReadPixel(Fl_Window* view, int ex, int ey)
    {
        if (ex < 0 || ey < 0 || ex >= view->w() || ey >= view->h())
            return {-1, -1, -1};
        if (screen.empty()) {
            Fl_Window* w = window->mainWindow;
            w->make_current();
            screen.resize(size_t(w->w()) * w->h() * 3);
            fl_read_image(screen.data(), 0, 0, w->w(), w->h());
        }
        const size_t i = (size_t(view->y() + ey) * window->mainWindow->w() + size_t(view->x() + ex)) * 3;
        return {screen[i], screen[i + 1], screen[i + 2]};
    }

    void Redraw()
    {
        window->RedrawViews();
        Settle();
        screen.clear();
    }

    void SaveShot(const char* name)
    {
        const char* dir = std::getenv("ZEPRIS_SHOT_DIR");
        if (!dir)
            return;
        Fl_Window* w = window->mainWindow;
        w->make_current();
        std::vector<uchar> pixels(size_t(w->w()) * w->h() * 3);
        fl_read_image(pixels.data(), 0, 0, w->w(), w->h());
        const std::string path = std::string(dir) + "/" + name + ".ppm";
        if (FILE* file = std::fopen(path.c_str(), "wb")) {
            std::fprintf(file, "P6\n%d %d\n255\n", w->w(), w->h());
            std::fwrite(pixels.data(), 1, pixels.size(), file);
            std::fclose(file);
        }
    }

    // The voxel that slice pixel (column, row) of the view shows.
    static void VoxelOf(const SliceViewData& f, int orientation, int slice, int column, int row, int v[3])
    {
        v[orientation] = slice;
        v[f.width_axis] = column;
        v[f.height_axis] = row;
    }

    std::vector<uchar> screen;  // the main window as last read, until the next redraw
};

TEST_F(SliceViewsTest, ViewsStartUninitialisedAndBlack)
{
    MainWindow& m = *window;
    for (Window2D* view : m.sliceViews) {
        EXPECT_TRUE(view->Registered());
        EXPECT_FALSE(view->Initialised());
        const Rgb p = ReadPixel(view, view->w() / 2, view->h() / 2);
        EXPECT_EQ(p.r + p.g + p.b, 0);
    }
    EXPECT_EQ(m.resultView->Id(), 0);
    EXPECT_FALSE(m.resultView->Initialised());
    // The image selector before any load reloads nothing and does not fail.
    m.imageSelector->do_callback();
    EXPECT_TRUE(errors.empty());
}

TEST_F(SliceViewsTest, ResetViewNeedsAnImage)
{
    MainWindow& m = *window;
    for (Fl_Button* reset : m.resetViewButtons) {
        errors.clear();
        reset->do_callback();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0], "You must load an image");
    }
    LoadDemo();
    errors.clear();
    Window2D* xy = m.sliceViews[VIEW_XY];
    const SliceViewData before = xy->Fields();
    // Pan with a left drag, zoom with a right drag; "reset view" undoes both.
    MouseEvent(xy, FL_PUSH, 100, 100);
    MouseEvent(xy, FL_DRAG, 130, 90);
    MouseEvent(xy, FL_RELEASE, 130, 90);
    MouseEvent(xy, FL_PUSH, 100, 100, FL_RIGHT_MOUSE);
    MouseEvent(xy, FL_DRAG, 100, 90, FL_RIGHT_MOUSE);
    MouseEvent(xy, FL_RELEASE, 100, 90, FL_RIGHT_MOUSE);
    EXPECT_NE(xy->Fields().center_x, before.center_x);
    EXPECT_NE(xy->Fields().zoom, before.zoom);
    m.resetViewButtons[VIEW_XY]->do_callback();
    EXPECT_TRUE(errors.empty());
    EXPECT_FLOAT_EQ(xy->Fields().center_x, 96 * 1.5f / 2);
    EXPECT_FLOAT_EQ(xy->Fields().center_y, 112 * 1.5f / 2);
    EXPECT_FLOAT_EQ(xy->Fields().zoom, before.zoom);
}

TEST_F(SliceViewsTest, InitSliceSizesEachOrientation)
{
    LoadDemo();
    MainWindow& m = *window;
    // Demo: 96 x 112 x 80 voxels of 1.5 x 1.5 x 2 mm.
    const struct {
        int view, width, height, padX, padY;
        float sx, sy;
    } cases[] = {
        {VIEW_YZ, 80, 112, 48, 16, 2.0f, 1.5f},
        {VIEW_XZ, 80, 96, 48, 32, 2.0f, 1.5f},
        {VIEW_XY, 96, 112, 32, 16, 1.5f, 1.5f},
    };
    for (const auto& c : cases) {
        const SliceViewData& f = m.sliceViews[c.view]->Fields();
        EXPECT_EQ(f.slice_width, c.width) << c.view;
        EXPECT_EQ(f.slice_height, c.height) << c.view;
        EXPECT_EQ(f.padding_x, c.padX) << c.view;
        EXPECT_EQ(f.padding_y, c.padY) << c.view;
        EXPECT_FLOAT_EQ(f.spacing_x, c.sx);
        EXPECT_FLOAT_EQ(f.spacing_y, c.sy);
        EXPECT_EQ(f.current_slice, 0) << "the first draw loads the slice through the cursor";
        // The slice fills the window along one direction and fits along the other.
        const Window2D* v = m.sliceViews[c.view];
        const float fitW = v->w() / (c.width * c.sx), fitH = v->h() / (c.height * c.sy);
        EXPECT_FLOAT_EQ(f.zoom, std::min(fitW, fitH));
    }
}

// Every third voxel of the slice through a point of the lesion, in each view,
// at label opacity 255: a labelled voxel shows its label's colour exactly, an
// unlabelled one shows the windowed grey level.
TEST_F(SliceViewsTest, LabelsSitOnTheirVoxelsInAllViews)
{
    LoadDemo();
    MainWindow& m = *window;
    const LabelVolume& volume = *m.session.volumes[0];
    // A voxel inside the lesion (label 2) of the first segmentation.
    int lesion[3] = {-1, -1, -1};
    for (int x = 30; x < 45 && lesion[0] < 0; ++x)
        for (int y = 40; y < 75 && lesion[0] < 0; ++y) {
            uint8_t v = 0;
            volume.GetLabel(x, y, 40, &v);
            if (v == 2) {
                lesion[0] = x;
                lesion[1] = y;
                lesion[2] = 40;
            }
        }
    ASSERT_GE(lesion[0], 0);
    Display().SetCursor(lesion[0] + 5, lesion[1] + 5, 40);
    Display().SetLabelOpacity(255);
    m.SyncSliceScrollbars();
    Redraw();
    SaveShot("labels_opaque");

    const GreyWindow grey = MakeGreyWindow(128, 128);
    static const int colours[4][3] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    int cursor[3];
    Display().GetCursor(cursor);
    for (int view = 0; view < 3; ++view) {
        Window2D* v = m.sliceViews[view];
        const SliceViewData& f = v->Fields();
        ASSERT_EQ(f.current_slice, cursor[view]);
        int checked = 0, labelled = 0, wrong = 0;
        for (int c = 1; c < f.slice_width; c += 3)
            for (int r = 1; r < f.slice_height; r += 3) {
                int voxel[3];
                VoxelOf(f, view, cursor[view], c, r, voxel);
                if (voxel[f.width_axis] == cursor[f.width_axis] || voxel[f.height_axis] == cursor[f.height_axis])
                    continue;  // under the crosshair
                int ex, ey;
                PixelOf(f, v->w(), v->h(), c, r, ex, ey);
                if (ex < 0 || ey < 0 || ex >= v->w() || ey >= v->h())
                    continue;
                uint8_t label = 0;
                uint16_t value = 0;
                volume.GetLabel(voxel[0], voxel[1], voxel[2], &label);
                volume.GetGrey(voxel[0], voxel[1], voxel[2], &value);
                const Rgb p = ReadPixel(v, ex, ey);
                ++checked;
                if (label) {
                    ++labelled;
                    ASSERT_LT(label, 4);
                    wrong += p.r != colours[label][0] || p.g != colours[label][1] || p.b != colours[label][2];
                } else {
                    const int expect = int(std::lround(WindowGrey(grey, value) * 255.0 / 65535.0));
                    wrong += std::abs(p.r - expect) > 1 || p.g != p.r || p.b != p.r;
                }
            }
        EXPECT_GT(checked, 600) << view;
        EXPECT_GT(labelled, 100) << view;
        EXPECT_EQ(wrong, 0) << "view " << view;
    }

    // The negative control: opacity 0 hides the labels, so the lesion voxel
    // shows grey.
    Display().SetLabelOpacity(0);
    Redraw();
    Window2D* xy = m.sliceViews[VIEW_XY];
    int ex, ey;
    PixelOf(xy->Fields(), xy->w(), xy->h(), lesion[0], lesion[1], ex, ey);
    const Rgb hidden = ReadPixel(xy, ex, ey);
    EXPECT_EQ(hidden.r, hidden.g);
    EXPECT_EQ(hidden.g, hidden.b);
    EXPECT_GT(hidden.r, 0);
}

TEST_F(SliceViewsTest, CursorClicksMoveTheOtherViews)
{
    LoadDemo();
    MainWindow& m = *window;
    m.cursorToolButton->do_callback();
    ASSERT_EQ(Display().GetMode(), MODE_CURSOR);
    Display().SetCursor(10, 20, 30);
    m.SyncSliceScrollbars();
    Redraw();
    const struct {
        int view, column, row;
        int expect[3];
        const char* counters[3];  // x, y, z
    } clicks[] = {
        // "XY": columns x, rows y; z stays 30.
        {VIEW_XY, 40, 70, {40, 70, 30}, {"41 of 96", "71 of 112", "31 of 80"}},
        // "YZ": columns z, rows y; x stays 40.
        {VIEW_YZ, 12, 5, {40, 5, 12}, {"41 of 96", "6 of 112", "13 of 80"}},
        // "XZ": columns z, rows x; y stays 5.
        {VIEW_XZ, 77, 90, {90, 5, 77}, {"91 of 96", "6 of 112", "78 of 80"}},
    };
    for (const auto& c : clicks) {
        Window2D* v = m.sliceViews[c.view];
        int ex, ey;
        ClickOf(v->Fields(), v->w(), v->h(), c.column, c.row, ex, ey);
        MouseEvent(v, FL_PUSH, ex, ey);
        EXPECT_EQ(Display().GetSliceUpdate(), 0);
        MouseEvent(v, FL_RELEASE, ex, ey);
        EXPECT_EQ(Display().GetSliceUpdate(), 1);
        int cursor[3];
        Display().GetCursor(cursor);
        for (int a = 0; a < 3; ++a) {
            EXPECT_EQ(cursor[a], c.expect[a]) << "view " << c.view << " axis " << a;
            EXPECT_EQ(int(m.sliceScrollbars[a]->value()), c.expect[a]);
            EXPECT_STREQ(m.sliceCounters[a]->value(), c.counters[a]);
        }
        EXPECT_EQ(Display().LastUsedOrientation(), c.view);
        Settle();
        for (int other = 0; other < 3; ++other)
            EXPECT_EQ(m.sliceViews[other]->Fields().current_slice, c.expect[other]) << other;
    }

    // Outside the slice: in the margin beside it, and a drag that leaves the
    // view: the nearest edge voxel.
    Window2D* xy = m.sliceViews[VIEW_XY];
    const struct {
        int ex, ey, x, y;
    } outside[] = {{xy->w() - 1, xy->h() - 1, 95, 0}, {0, 0, 0, 111}, {-30, 400, 0, 0}, {900, -50, 95, 111}};
    for (const auto& o : outside) {
        Display().SetCursor(10, 20, 30);
        MouseEvent(xy, FL_PUSH, 100, 100);
        MouseEvent(xy, FL_DRAG, o.ex, o.ey);
        MouseEvent(xy, FL_RELEASE, o.ex, o.ey);
        int cursor[3];
        Display().GetCursor(cursor);
        EXPECT_EQ(cursor[0], o.x) << o.ex << "," << o.ey;
        EXPECT_EQ(cursor[1], o.y) << o.ex << "," << o.ey;
        EXPECT_EQ(cursor[2], 30);
    }
}

// During a cursor drag no view rebuilds its slice images (only the
// crosshairs move); the release makes the views that changed slice reload.
TEST_F(SliceViewsTest, DragRebuildsNothingUntilRelease)
{
    LoadDemo();
    MainWindow& m = *window;
    m.cursorToolButton->do_callback();
    Window2D* xy = m.sliceViews[VIEW_XY];
    Window2D* yz = m.sliceViews[VIEW_YZ];
    unsigned builds[3][2];
    for (int v = 0; v < 3; ++v) {
        builds[v][0] = m.sliceViews[v]->Textures().grey_builds;
        builds[v][1] = m.sliceViews[v]->Textures().label_builds;
    }
    int ex, ey;
    ClickOf(xy->Fields(), xy->w(), xy->h(), 20, 30, ex, ey);
    MouseEvent(xy, FL_PUSH, ex, ey);
    Settle();
    for (int step = 1; step <= 8; ++step) {
        MouseEvent(xy, FL_DRAG, ex + 5 * step, ey - 4 * step);
        Settle();
        for (int v = 0; v < 3; ++v) {
            EXPECT_EQ(m.sliceViews[v]->Textures().grey_builds, builds[v][0]) << v << " step " << step;
            EXPECT_EQ(m.sliceViews[v]->Textures().label_builds, builds[v][1]) << v << " step " << step;
        }
    }
    // The "YZ" crosshair follows the cursor's y while its image stays put.
    int cursor[3];
    Display().GetCursor(cursor);
    EXPECT_NE(yz->Fields().current_slice, cursor[0]);
    int cx, cy;
    PixelOf(yz->Fields(), yz->w(), yz->h(), 3, cursor[1], cx, cy);
    bool blue = false;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = 0; dx < 8 && !blue; ++dx) {  // the line is stippled
            const Rgb p = ReadPixel(yz, cx + dx, cy + dy);
            blue = p.b > 200 && p.r < 50 && p.g < 50;
        }
    EXPECT_TRUE(blue) << "crosshair row in YZ at y " << cursor[1];

    MouseEvent(xy, FL_RELEASE, ex + 40, ey - 32);
    Settle();
    Display().GetCursor(cursor);
    EXPECT_EQ(m.sliceViews[VIEW_YZ]->Fields().current_slice, cursor[0]);
    EXPECT_EQ(m.sliceViews[VIEW_XZ]->Fields().current_slice, cursor[1]);
    EXPECT_EQ(m.sliceViews[VIEW_YZ]->Textures().grey_builds, builds[VIEW_YZ][0] + 1);
    EXPECT_EQ(m.sliceViews[VIEW_XZ]->Textures().label_builds, builds[VIEW_XZ][1] + 1);
    EXPECT_EQ(xy->Textures().grey_builds, builds[VIEW_XY][0]) << "z did not change";
}

TEST_F(SliceViewsTest, DisplayControlsRebuildOnlyWhatChanged)
{
    LoadDemo();
    MainWindow& m = *window;
    Window2D* xz = m.sliceViews[VIEW_XZ];
    const struct {
        Fl_Scrollbar* bar;
        int value;
        bool grey, label;
    } steps[] = {
        {m.contrastScrollbar, 200, true, false},
        {m.brightnessScrollbar, 60, true, false},
        {m.labelOpacityScrollbar, 255, false, true},
        {m.labelOpacityScrollbar, 255, false, false},  // no change, no rebuild
    };
    for (const auto& s : steps) {
        const unsigned grey = xz->Textures().grey_builds, label = xz->Textures().label_builds;
        s.bar->value(s.value);
        s.bar->do_callback();
        Settle();
        EXPECT_EQ(xz->Textures().grey_builds, grey + (s.grey ? 1 : 0));
        EXPECT_EQ(xz->Textures().label_builds, label + (s.label ? 1 : 0));
        EXPECT_EQ(xz->Fields().used_contrast, Display().GetContrast());
        EXPECT_EQ(xz->Fields().used_brightness, Display().GetBrightness());
        EXPECT_EQ(xz->Fields().used_opacity, Display().GetLabelOpacity());
    }
    SaveShot("contrast200_brightness60");

    // Contrast 255: black below the window centre, white from it up, on the
    // slice through the lesion.
    Display().SetCursor(36, 50, 39);
    m.SyncSliceScrollbars();
    m.brightnessScrollbar->value(128);
    m.brightnessScrollbar->do_callback();
    m.contrastScrollbar->value(255);
    m.contrastScrollbar->do_callback();
    m.labelOpacityScrollbar->value(0);
    m.labelOpacityScrollbar->do_callback();
    Settle();
    const SliceViewData& f = xz->Fields();
    const GreyWindow window255 = MakeGreyWindow(128, 255);
    int cursor[3];
    Display().GetCursor(cursor);
    int black = 0, white = 0, other = 0;
    for (int c = 2; c < f.slice_width; c += 4)
        for (int r = 2; r < f.slice_height; r += 4) {
            int ex, ey;
            PixelOf(f, xz->w(), xz->h(), c, r, ex, ey);
            if (c == cursor[2] || r == cursor[0] || ex < 0 || ey < 0 || ex >= xz->w() || ey >= xz->h())
                continue;
            const Rgb p = ReadPixel(xz, ex, ey);
            uint16_t v = 0;
            m.session.volumes[0]->GetGrey(r, cursor[1], c, &v);
            const bool above = v >= window255.centre;
            if (p.r == 0 && p.g == 0 && p.b == 0 && !above)
                ++black;
            else if (p.r == 255 && p.g == 255 && p.b == 255 && above)
                ++white;
            else
                ++other;
        }
    EXPECT_GT(black, 10);
    EXPECT_GT(white, 10);
    EXPECT_EQ(other, 0);
}

TEST_F(SliceViewsTest, ImageSelectorReloadsAndNamesTheImage)
{
    LoadDemo();
    MainWindow& m = *window;
    ASSERT_EQ(m.session.volumeCount, 4);
    // Slot 3 (user2_seg2) misses the top cap of the lesion that slot 0 has.
    const LabelVolume& first = *m.session.volumes[0];
    const LabelVolume& last = *m.session.volumes[3];
    int target[3] = {-1, -1, -1};
    for (int z = 79; z >= 0 && target[0] < 0; --z)
        for (int x = 0; x < 96 && target[0] < 0; ++x)
            for (int y = 0; y < 112; ++y) {
                uint8_t a = 0, b = 0;
                first.GetLabel(x, y, z, &a);
                last.GetLabel(x, y, z, &b);
                if (a == 2 && b != 2) {
                    target[0] = x;
                    target[1] = y;
                    target[2] = z;
                    break;
                }
            }
    ASSERT_GE(target[0], 0);
    Display().SetCursor((target[0] + 10) % 96, (target[1] + 10) % 112, target[2]);
    Display().SetLabelOpacity(255);
    m.SyncSliceScrollbars();
    Redraw();
    Window2D* xy = m.sliceViews[VIEW_XY];
    int ex, ey;
    PixelOf(xy->Fields(), xy->w(), xy->h(), target[0], target[1], ex, ey);
    Rgb p = ReadPixel(xy, ex, ey);
    EXPECT_EQ(p.g, 255);
    EXPECT_EQ(p.r, 0);

    const unsigned builds = xy->Textures().label_builds;
    m.imageSelector->value(3);
    m.imageSelector->do_callback();
    Settle();
    EXPECT_EQ(xy->Textures().label_builds, builds + 1) << "forced reload of an unchanged slice";
    EXPECT_STREQ(m.imageNameOutput->value(), m.image1Choice->text(3));
    p = ReadPixel(xy, ex, ey);
    EXPECT_FALSE(p.g == 255 && p.r == 0 && p.b == 0) << "slot 3 has no label 2 there";
    SaveShot("image_selector_slot3");
}

TEST_F(SliceViewsTest, ZoomAndPanInMode1)
{
    LoadDemo();
    MainWindow& m = *window;
    Window2D* xy = m.sliceViews[VIEW_XY];
    const float zoom0 = xy->Fields().zoom;
    // 20 pixels up: 1.05^20.
    MouseEvent(xy, FL_PUSH, 100, 120, FL_RIGHT_MOUSE);
    MouseEvent(xy, FL_DRAG, 100, 100, FL_RIGHT_MOUSE);
    EXPECT_NEAR(xy->Fields().zoom, zoom0 * std::pow(1.05, 20), 1e-3);
    // 100 more: clamped at one voxel (1.5 mm) across the window.
    MouseEvent(xy, FL_DRAG, 100, 0, FL_RIGHT_MOUSE);
    EXPECT_FLOAT_EQ(xy->Fields().zoom, xy->w() / 1.5f);
    MouseEvent(xy, FL_RELEASE, 100, 0, FL_RIGHT_MOUSE);
    m.resetViewButtons[VIEW_XY]->do_callback();

    // A left drag: the voxel under the mouse stays under it.
    Settle();
    int column0, row0;
    xy->Fields().PixelAt(50, 60, column0, row0);
    MouseEvent(xy, FL_PUSH, 50, 60);
    MouseEvent(xy, FL_DRAG, 90, 40);
    MouseEvent(xy, FL_RELEASE, 90, 40);
    Settle();
    int column1, row1;
    xy->Fields().PixelAt(90, 40, column1, row1);
    EXPECT_EQ(column1, column0);
    EXPECT_EQ(row1, row0);
    // The middle button does nothing.
    const float cx = xy->Fields().center_x;
    MouseEvent(xy, FL_PUSH, 50, 60, FL_MIDDLE_MOUSE);
    MouseEvent(xy, FL_DRAG, 150, 160, FL_MIDDLE_MOUSE);
    MouseEvent(xy, FL_RELEASE, 150, 160, FL_MIDDLE_MOUSE);
    EXPECT_EQ(xy->Fields().center_x, cx);
    int cursor[3];
    Display().GetCursor(cursor);
    EXPECT_EQ(cursor[0] + cursor[1] + cursor[2], 0) << "mode 1 never moves the cursor";
}

TEST_F(SliceViewsTest, ModeKeys)
{
    LoadDemo();
    MainWindow& m = *window;
    const struct {
        int key, mode;
        bool cursorOn, zoomOn;
    } keys[] = {
        {'p', MODE_NONE, false, false},    {'c', MODE_CURSOR, true, false},  // P then C: cursor tool only
        {'n', MODE_ZOOM_PAN, false, true}, {'P', MODE_NONE, false, false},
        {'x', MODE_NONE, false, false},  // other keys change nothing
    };
    for (const auto& k : keys) {
        Key(k.key);
        EXPECT_EQ(Display().GetMode(), k.mode) << char(k.key);
        EXPECT_EQ(m.cursorToolButton->value() != 0, k.cursorOn) << char(k.key);
        EXPECT_EQ(m.zoomToolButton->value() != 0, k.zoomOn) << char(k.key);
    }
    // The key is reported as not used, so other widgets still see it.
    Fl::e_keysym = 'c';
    EXPECT_EQ(static_cast<Fl_Widget*>(m.sliceViews[VIEW_XY])->handle(FL_SHORTCUT), 0);
    EXPECT_EQ(Display().GetMode(), MODE_CURSOR);

    // Mode 0: mouse events are ignored.
    Key('p');
    Window2D* yz = m.sliceViews[VIEW_YZ];
    const float zoom = yz->Fields().zoom;
    MouseEvent(yz, FL_PUSH, 50, 50);
    MouseEvent(yz, FL_DRAG, 80, 20);
    MouseEvent(yz, FL_RELEASE, 80, 20);
    int cursor[3];
    Display().GetCursor(cursor);
    EXPECT_EQ(cursor[0] + cursor[1] + cursor[2], 0);
    EXPECT_EQ(yz->Fields().zoom, zoom);
    EXPECT_EQ(Display().GetSliceUpdate(), 1);

    // A mode key during a cursor drag: the release still lets the slices
    // reload.
    Key('c');
    MouseEvent(yz, FL_PUSH, 60, 60);
    ASSERT_EQ(Display().GetSliceUpdate(), 0);
    Key('n');
    MouseEvent(yz, FL_RELEASE, 60, 60);
    EXPECT_EQ(Display().GetSliceUpdate(), 1);
}

// A view with an id of 3 or more follows the orientation of the last cursor
// release in a slice view.
TEST_F(SliceViewsTest, LastUsedOrientationRule)
{
    LoadDemo();
    MainWindow& m = *window;
    Window2D extra(0, 0, 120, 100);
    extra.Register(5);
    extra.SetViewState(&m.session.display);
    extra.SetVolume(m.session.Displayed());
    extra.InitSlice();
    EXPECT_EQ(extra.Fields().width_axis, 2);  // orientation 0: columns z, rows y
    EXPECT_EQ(extra.Fields().height_axis, 1);
    Display().SetCursor(33, 44, 55);
    extra.GetCurrentSlice();
    EXPECT_EQ(extra.Fields().current_slice, 33);

    m.cursorToolButton->do_callback();
    Window2D* xz = m.sliceViews[VIEW_XZ];
    int ex, ey;
    ClickOf(xz->Fields(), xz->w(), xz->h(), 10, 20, ex, ey);
    MouseEvent(xz, FL_PUSH, ex, ey);
    MouseEvent(xz, FL_RELEASE, ex, ey);
    ASSERT_EQ(Display().LastUsedOrientation(), VIEW_XZ);
    extra.GetCurrentSlice();
    EXPECT_EQ(extra.Fields().width_axis, 2);  // orientation 1: columns z, rows x
    EXPECT_EQ(extra.Fields().height_axis, 0);
    EXPECT_EQ(extra.Fields().slice_height, 96);
    EXPECT_EQ(extra.Fields().current_slice, 44);
}

TEST_F(SliceViewsTest, ResultViewFlagsLayersAndCrosshairs)
{
    LoadDemo();
    MainWindow& m = *window;
    Segimage* result = m.resultView;
    ASSERT_TRUE(result->Initialised());
    ASSERT_EQ(result->Id(), 2);
    Display().SetCursor(50, 60, 40);
    const SliceViewData& f = result->Fields();
    ASSERT_EQ(f.slice_width, 96);
    ASSERT_EQ(f.slice_height, 112);

    // Before any metric: black apart from the crosshair.
    Redraw();
    int ex, ey;
    PixelOf(f, result->w(), result->h(), 10, 10, ex, ey);
    Rgb p = ReadPixel(result, ex, ey);
    EXPECT_EQ(p.r + p.g + p.b, 0);

    // A result image: bands of 16 columns of values; only the low 16 bits count.
    SliceWork& work = result->Work();
    work.Resize(96, 112);
    const int32_t values[] = {65535, 65000, 0, 13500, 65536, 15241};
    for (int c = 0; c < 96; ++c)
        for (int r = 0; r < 112; ++r)
            work.result_image[size_t(work.Index(c, r))] = values[(c / 16) % 6];
    result->SetHasResult(true);
    m.session.selection.label = 2;
    m.ShowSelection();
    Display().SetLabelOpacity(255);
    result->GetCurrentSlice();
    Redraw();
    SaveShot("result_view");
    for (int k = 0; k < 6; ++k) {
        PixelOf(f, result->w(), result->h(), 16 * k + 8, 100, ex, ey);
        p = ReadPixel(result, ex, ey);
        const int expect = int(std::lround(double(values[k] & 0xFFFF) * 255.0 / 65535.0));
        EXPECT_NEAR(p.r, expect, 1) << values[k];
        EXPECT_EQ(p.g, p.r);
    }

    // The overlay: Image 1's current label only, in its colour.
    const LabelVolume& image1 = *m.session.volumes[0];
    int lesion[2] = {-1, -1}, brain[2] = {-1, -1};
    for (int x = 0; x < 96; ++x)
        for (int y = 0; y < 112; ++y) {
            uint8_t v = 0;
            image1.GetLabel(x, y, 40, &v);
            if (v == 2 && lesion[0] < 0 && x != 50 && y != 60 && (x / 16) % 6 == 2) {
                lesion[0] = x;
                lesion[1] = y;
            }
            if (v == 1 && brain[0] < 0 && x != 50 && y != 60 && (x / 16) % 6 == 2) {
                brain[0] = x;
                brain[1] = y;
            }
        }
    ASSERT_GE(lesion[0], 0);
    ASSERT_GE(brain[0], 0);
    int lx, ly, bx, by;
    PixelOf(f, result->w(), result->h(), lesion[0], lesion[1], lx, ly);
    PixelOf(f, result->w(), result->h(), brain[0], brain[1], bx, by);
    p = ReadPixel(result, lx, ly);
    EXPECT_EQ(p.g, 0) << "no overlay until show_overlay";
    result->SetShowOverlay(true);
    Redraw();
    p = ReadPixel(result, lx, ly);
    EXPECT_EQ(p.g, 255);
    EXPECT_EQ(p.r, 0);
    p = ReadPixel(result, bx, by);
    EXPECT_EQ(p.r + p.g + p.b, 0) << "label 1 is not the current label";
    Display().SetLabelOpacity(0);
    result->GetCurrentSlice();
    Redraw();
    p = ReadPixel(result, lx, ly);
    EXPECT_EQ(p.g, 0) << "opacity 0 hides the tint";

    // Mode 0: a green crosshair at the reference cursor (0, 0, 0), a purple
    // one at the display cursor; otherwise one blue crosshair.
    auto rowColour = [&](int row, int fromColumn) {
        Rgb best;
        int x, y;
        PixelOf(f, result->w(), result->h(), fromColumn, row, x, y);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = 0; dx < 8; ++dx) {
                const Rgb q = ReadPixel(result, x + dx, y + dy);
                if (q.r + q.g + q.b > best.r + best.g + best.b && !(q.r == q.g && q.g == q.b))
                    best = q;
            }
        return best;
    };
    Rgb blue = rowColour(60, 30);
    EXPECT_GT(blue.b, 200);
    EXPECT_LT(blue.r + blue.g, 60);
    Key('p');
    Redraw();
    SaveShot("result_view_mode0");
    const Rgb purple = rowColour(60, 30);
    EXPECT_NEAR(purple.r, 128, 2);
    EXPECT_EQ(purple.g, 0);
    EXPECT_NEAR(purple.b, 128, 2);
    const Rgb green = rowColour(0, 30);
    EXPECT_EQ(green.r, 0);
    EXPECT_GT(green.g, 200);
    Key('n');
}

// A 512 x 512 slice (a CT slice) through the result view and a slice view.
TEST_F(SliceViewsTest, LargeSlices)
{
    MainWindow& m = *window;
    auto volume = std::make_unique<LabelVolume>();
    ASSERT_EQ(volume->ResizeAsResult(512, 512, 3, 0, 0, 0), 1);
    ASSERT_EQ(volume->Allocate(kGreyGrid), 1);
    ASSERT_EQ(volume->Allocate(kLabelGrid), 1);
    for (int x = 0; x < 512; ++x)
        for (int y = 0; y < 512; ++y)
            volume->Labels()[x][y][1] = x >= 400 && y < 100 ? 3 : 0;
    m.session.volumes.clear();
    m.session.volumes.push_back(std::move(volume));
    m.session.volumeCount = 1;
    m.image1Choice->clear();
    m.image1Choice->add("ct");
    m.image1Choice->value(0);
    m.imageSelector->bounds(0, 0);
    m.imageSelector->value(0);
    Display().SetCursor(0, 0, 1);
    Display().SetLabelOpacity(255);
    m.ReadSelection();
    m.resultView->Register(2);
    m.resultView->InitSlice();
    m.sliceViews[VIEW_XY]->Register(VIEW_XY);
    m.sliceViews[VIEW_XY]->InitSlice();
    EXPECT_EQ(m.sliceViews[VIEW_XY]->Fields().padding_x, 0);
    SliceWork& work = m.resultView->Work();
    work.Resize(512, 512);
    for (int c = 0; c < 512; ++c)
        for (int r = 0; r < 512; ++r)
            work.result_image[size_t(work.Index(c, r))] = c >= 256 ? 65535 : 0;
    m.resultView->SetHasResult(true);
    m.resultView->GetCurrentSlice();
    Redraw();
    Segimage* result = m.resultView;
    int ex, ey;
    PixelOf(result->Fields(), result->w(), result->h(), 400, 300, ex, ey);
    EXPECT_GT(ReadPixel(result, ex, ey).r, 200);
    PixelOf(result->Fields(), result->w(), result->h(), 100, 300, ex, ey);
    EXPECT_LT(ReadPixel(result, ex, ey).r, 50);
    Window2D* xy = m.sliceViews[VIEW_XY];
    PixelOf(xy->Fields(), xy->w(), xy->h(), 500, 20, ex, ey);
    const Rgb p = ReadPixel(xy, ex, ey);
    EXPECT_GT(p.b, 150) << "label 3 (blue) in the corner, minified";
    EXPECT_LT(p.r, 60);
}

// ---- Programming errors: one line on the error stream, exit code -1 (255) --

TEST(SliceViewsDeathTest, OperationsOutOfOrder)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Window2D view(0, 0, 50, 50);
            view.InitSlice();
        },
        ::testing::ExitedWithCode(255), "^Window2D -1 needs a Register\\(\\) call prior to InitSlice\\(\\)\\.\n$");
    EXPECT_EXIT(
        {
            Segimage view(0, 0, 50, 50);
            view.InitSlice();
        },
        ::testing::ExitedWithCode(255), "^Segimage -1 needs a Register\\(\\) call prior to InitSlice\\(\\)\\.\n$");
    const char* operations[] = {"ResetView", "GetCurrentSlice", "CreateGreySliceTexture", "CreateSegSliceTexture"};
    for (const char* op : operations) {
        const std::string tail =
            std::string(" needs a Register\\(\\) and InitSlice\\(\\) call prior to ") + op + "\\(\\)\\.\n$";
        auto call = [op](auto& view) {
            view.Register(4);
            view.InitSlice();  // no owner, no image: still not initialised
            const std::string name = op;
            if (name == "ResetView")
                view.ResetView();
            else if (name == "GetCurrentSlice")
                view.GetCurrentSlice();
            else if (name == "CreateGreySliceTexture")
                view.CreateGreySliceTexture();
            else
                view.CreateSegSliceTexture();
        };
        EXPECT_EXIT(
            {
                Window2D view(0, 0, 50, 50);
                call(view);
            },
            ::testing::ExitedWithCode(255), "^Window2D 4" + tail)
            << op;
        EXPECT_EXIT(
            {
                Segimage view(0, 0, 50, 50);
                call(view);
            },
            ::testing::ExitedWithCode(255), "^Segimage 4" + tail)
            << op;
    }
}

// Outline mode, at the zoom that fits and zoomed in about three times: a
// pixel deep inside a label shows the grey image (as with opacity 0), and
// at every edge between a label and another value one of the two pixels
// that meet there shows the label's colour.  The fill of the same slice is
// the negative control: its interior pixels are coloured.
TEST_F(SliceViewsTest, OutlineDrawsTheBoundaryAndLeavesTheInsideGrey)
{
    LoadDemo();
    MainWindow& m = *window;
    Window2D* xy = m.sliceViews[VIEW_XY];
    const LabelVolume& volume = *m.session.volumes[0];
    const LabelPalette palette = MakeLabelPalette(volume, 255);
    Display().SetCursor(2, 2, 40);  // the crosshair away from the labels
    Display().SetLabelOpacity(255);
    m.SyncSliceScrollbars();
    EXPECT_FALSE(xy->Outline());
    for (int zoomStep : {0, 24}) {
        if (zoomStep) {
            // Upwards right drag zooms in, about the centre of the slice.
            MouseEvent(xy, FL_PUSH, 100, 100, FL_RIGHT_MOUSE);
            MouseEvent(xy, FL_DRAG, 100, 100 - zoomStep, FL_RIGHT_MOUSE);
            MouseEvent(xy, FL_RELEASE, 100, 100 - zoomStep, FL_RIGHT_MOUSE);
        }
        xy->SetOutline(false);
        Display().SetLabelOpacity(0);
        Redraw();
        const SliceViewData& f = xy->Fields();
        const std::vector<uint8_t> labels = f.label_slice;
        const auto at = [&](int c, int r) {
            return c < 0 || r < 0 || c >= f.slice_width || r >= f.slice_height ? 0
                                                                               : labels[size_t(r * f.slice_width + c)];
        };
        const auto inside = [&](int c, int r) {
            for (int dc = -2; dc <= 2; ++dc)
                for (int dr = -2; dr <= 2; ++dr)
                    if (at(c + dc, r + dr) != at(c, r))
                        return false;
            return at(c, r) != 0;
        };
        // The grey alone at each interior pixel.
        std::vector<std::pair<int, int>> interior;
        std::vector<Rgb> grey;
        for (int c = 0; c < f.slice_width; ++c)
            for (int r = 0; r < f.slice_height; ++r) {
                int ex, ey;
                PixelOf(f, xy->w(), xy->h(), c, r, ex, ey);
                if (inside(c, r) && ex >= 2 && ey >= 2 && ex < xy->w() - 2 && ey < xy->h() - 2) {
                    interior.push_back({c, r});
                    grey.push_back(ReadPixel(xy, ex, ey));
                }
            }
        ASSERT_GT(interior.size(), 20u) << zoomStep;

        // Fill: the interior is coloured (the control).
        Display().SetLabelOpacity(255);
        Redraw();
        int coloured = 0;
        for (size_t i = 0; i < interior.size(); ++i) {
            int ex, ey;
            PixelOf(f, xy->w(), xy->h(), interior[i].first, interior[i].second, ex, ey);
            const Rgb p = ReadPixel(xy, ex, ey);
            coloured += p.r != grey[i].r || p.g != grey[i].g || p.b != grey[i].b;
        }
        EXPECT_EQ(coloured, int(interior.size())) << zoomStep;

        xy->SetOutline(true);
        Redraw();
        SaveShot(zoomStep ? "outline_zoomed" : "outline");
        int notGrey = 0;
        for (size_t i = 0; i < interior.size(); ++i) {
            int ex, ey;
            PixelOf(f, xy->w(), xy->h(), interior[i].first, interior[i].second, ex, ey);
            const Rgb p = ReadPixel(xy, ex, ey);
            notGrey += p.r != grey[i].r || p.g != grey[i].g || p.b != grey[i].b;
        }
        EXPECT_EQ(notGrey, 0) << zoomStep;
        // Vertical edges x = c between columns c - 1 and c, at a row's centre.
        int edges = 0, missed = 0;
        for (int r = 0; r < f.slice_height; ++r)
            for (int c = 1; c < f.slice_width; ++c) {
                const uint8_t a = at(c - 1, r), b = at(c, r), owner = b ? b : a;
                if (a == b || !owner || at(c - 1, r - 1) != a || at(c - 1, r + 1) != a || at(c, r - 1) != b ||
                    at(c, r + 1) != b)
                    continue;  // only straight stretches of an edge
                const double wx = c * f.spacing_x, wy = (r + 0.5) * f.spacing_y;
                const int ex = int(std::floor((wx - (f.center_x - xy->w() / (2.0 * f.zoom))) * f.zoom));
                const int ey = int(std::floor(((f.center_y + xy->h() / (2.0 * f.zoom)) - wy) * f.zoom));
                if (ex < 2 || ey < 2 || ex >= xy->w() - 2 || ey >= xy->h() - 2)
                    continue;
                ++edges;
                const uint8_t* colour = palette.rgba[owner];
                bool found = false;
                for (int dx = -1; dx <= 1 && !found; ++dx) {
                    const Rgb p = ReadPixel(xy, ex + dx, ey);
                    found = p.r == colour[0] && p.g == colour[1] && p.b == colour[2];
                }
                missed += !found;
            }
        EXPECT_GE(edges, zoomStep ? 5 : 20) << zoomStep;
        EXPECT_EQ(missed, 0) << zoomStep << " of " << edges;
    }
    // The O key toggles the view under the mouse only (the mouse's screen
    // position, the same along every path the toolkit hands a shortcut on).
    Window2D* yz = m.sliceViews[VIEW_YZ];
    Window2D* xz = m.sliceViews[VIEW_XZ];
    Fl::e_keysym = 'o';
    Fl::e_state = 0;
    Fl::e_x_root = yz->x_root() + 10;
    Fl::e_y_root = yz->y_root() + 10;
    static_cast<Fl_Widget*>(yz)->handle(FL_SHORTCUT);
    Fl::e_x_root = xz->x_root() - 10;  // left of the view
    Fl::e_y_root = xz->y_root() + 10;
    static_cast<Fl_Widget*>(xz)->handle(FL_SHORTCUT);
    EXPECT_TRUE(yz->Outline());
    EXPECT_TRUE(xy->Outline());
    EXPECT_FALSE(xz->Outline());
    Fl::e_x_root = yz->x_root() + 10;
    Fl::e_y_root = yz->y_root() + 10;
    static_cast<Fl_Widget*>(yz)->handle(FL_SHORTCUT);
    EXPECT_FALSE(yz->Outline());
}

#ifdef ZEPRIS_XDOTOOL
// Runs xdotool with `args` (real X input through the XTest extension, as a
// keyboard and a mouse make it) and lets the toolkit handle what it caused.
void RealInput(std::vector<std::string> args)
{
    args.insert(args.begin(), ZEPRIS_XDOTOOL);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << args[1];
    for (int i = 0; i < 20; ++i)
        Fl::wait(0.01);
    Fl::flush();
}

std::string Num(int v)
{
    return std::to_string(v);
}

// Real key presses, with no window manager: a click in a read-only field
// gives it the keyboard (it would swallow every letter), the mouse then
// moves over a view and the keys act there: O outlines that view alone and
// a second O turns it back (once a press), N and C choose the mouse tool.
TEST_F(SliceViewsTest, RealKeyPressesReachTheViewUnderTheMouse)
{
    LoadDemo();
    MainWindow& m = *window;
    Window2D* xy = m.sliceViews[VIEW_XY];
    Display().SetCursor(2, 2, 40);  // the crosshair away from the labels
    Display().SetLabelOpacity(255);
    m.SyncSliceScrollbars();
    Redraw();
    const SliceViewData& f = xy->Fields();
    const LabelPalette palette = MakeLabelPalette(*m.session.volumes[0], 255);
    // The window pixels of labelled slice pixels five pixels inside their label.
    std::vector<std::pair<int, int>> interior;
    for (int c = 5; c + 5 < f.slice_width; ++c)
        for (int r = 5; r + 5 < f.slice_height; ++r) {
            const uint8_t v = f.label_slice[size_t(r * f.slice_width + c)];
            bool inside = v != 0;
            for (int d = -5; d <= 5 && inside; ++d)
                inside = f.label_slice[size_t((r + d) * f.slice_width + c)] == v &&
                         f.label_slice[size_t(r * f.slice_width + c + d)] == v;
            int ex, ey;
            PixelOf(f, xy->w(), xy->h(), c, r, ex, ey);
            if (inside && ex >= 0 && ey >= 0 && ex < xy->w() && ey < xy->h())
                interior.push_back({ex, ey});
        }
    ASSERT_GT(interior.size(), 20u);
    const auto labelColoured = [&] {
        screen.clear();
        int n = 0;
        for (const auto& p : interior) {
            const Rgb c = ReadPixel(xy, p.first, p.second);
            for (int v = 1; v < 256; ++v)
                if (c.r == palette.rgba[v][0] && c.g == palette.rgba[v][1] && c.b == palette.rgba[v][2]) {
                    ++n;
                    break;
                }
        }
        return n;
    };
    // Any label colour on the view (the outline's lines).
    const auto anyLabelColour = [&] {
        screen.clear();
        for (int ey = 0; ey < xy->h(); ++ey)
            for (int ex = 0; ex < xy->w(); ++ex) {
                const Rgb c = ReadPixel(xy, ex, ey);
                for (int v = 1; v < 256; ++v)
                    if (c.r == palette.rgba[v][0] && c.g == palette.rgba[v][1] && c.b == palette.rgba[v][2] &&
                        (c.r != c.g || c.g != c.b))
                        return true;
            }
        return false;
    };
    EXPECT_EQ(labelColoured(), int(interior.size())) << "the fill colours the inside";
    SaveShot("keys_before");

    Fl_Widget* field = m.imageNameOutput;
    RealInput({"mousemove", Num(field->window()->x_root() + field->x() + 5),
               Num(field->window()->y_root() + field->y() + 5), "click", "1"});
    ASSERT_EQ(Fl::focus(), field) << "a click in a field gives it the keyboard";
    const int vx = xy->x_root() + xy->w() / 2, vy = xy->y_root() + xy->h() / 2;
    RealInput({"mousemove", Num(vx), Num(vy)});
    RealInput({"key", "o"});
    EXPECT_TRUE(xy->Outline());
    EXPECT_FALSE(m.sliceViews[VIEW_YZ]->Outline());
    EXPECT_FALSE(m.sliceViews[VIEW_XZ]->Outline());
    EXPECT_EQ(labelColoured(), 0) << "the outline leaves the inside grey";
    EXPECT_TRUE(anyLabelColour()) << "the boundary drawn in its label's colour";
    SaveShot("keys_after_o");

    RealInput({"key", "n"});
    EXPECT_EQ(Display().GetMode(), MODE_ZOOM_PAN);
    EXPECT_NE(m.zoomToolButton->value(), 0);
    RealInput({"key", "c"});
    EXPECT_EQ(Display().GetMode(), MODE_CURSOR);
    EXPECT_NE(m.cursorToolButton->value(), 0);

    RealInput({"key", "o"});
    EXPECT_FALSE(xy->Outline());
    EXPECT_EQ(labelColoured(), int(interior.size()));
    // The pointer left where no window of the next tests opens.
    RealInput({"mousemove", "1270", "1015"});
}
#endif

}  // namespace
}  // namespace zepris
