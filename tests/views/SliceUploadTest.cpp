// The two ways a slice view's images reach the card show the same pixels:
// two Window2D views side by side on one volume and one display state, one
// replacing the full-size texture level in place (the views' way), the
// other building a new texture with every level at each upload (the
// reference), compared pixel for pixel through a sequence of slices, zooms
// (magnified, one texel a pixel, minified), centres (the slice filling the
// view or leaving black around it), opacities and outline mode.  The
// sequence changes the slice while magnified and then zooms out, so stale
// smaller levels would show the previous slice.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/fl_draw.H>

#include <cstdint>
#include <string>
#include <vector>

#include "VoxData/LabelVolume.h"
#include "views/ViewState.h"
#include "views/Window2D.h"

namespace zepris {
namespace {

// A Window2D whose zoom and centre a test sets.
class PlacedView : public Window2D {
public:
    using Window2D::Window2D;
    void Place(float newZoom, float cx, float cy)
    {
        zoom = newZoom;
        center_x = cx;
        center_y = cy;
        redraw();
    }
};

TEST(SliceUploadTest, LevelZeroUploadShowsTheReferencePixels)
{
    // 200 x 100 slices (textures 256 x 128, so the smallest levels are one
    // texel high), anisotropic, with a grey
    // ramp and noise over the whole 16-bit range and labelled discs that
    // move with z.
    const int nx = 200, ny = 100, nz = 16;
    LabelVolume volume;
    volume.ResizeAsResult(nx, ny, nz, 0, 0, 0);
    volume.Release(kCodeGrid);
    volume.Allocate(kGreyGrid);
    volume.Allocate(kLabelGrid);
    volume.SetSpacing(1.0f, 1.25f, 2.0f);
    uint16_t* grey = volume.GreyShared()->Data();
    uint8_t* labels = volume.LabelGrid().Data();
    uint32_t h = 99;
    for (int x = 0; x < nx; ++x)
        for (int y = 0; y < ny; ++y)
            for (int z = 0; z < nz; ++z) {
                const int64_t i = (int64_t(x) * ny + y) * nz + z;
                h = h * 1664525u + 1013904223u;
                grey[i] = uint16_t(x * 300 + y * 17 + (h >> 22));
                uint8_t label = 0;
                for (int k = 0; k < 3; ++k) {
                    const int cx = 40 + 60 * k + 2 * z, cy = 50, r = 15 + 8 * k;
                    if ((x - cx) * (x - cx) + (y - cy) * (y - cy) < r * r)
                        label = uint8_t(k + 1);
                }
                labels[i] = label;
            }

    const int side = 256;
    Fl_Double_Window frame(2 * side, side, "upload");
    PlacedView* views[2] = {new PlacedView(0, 0, side, side), new PlacedView(side, 0, side, side)};
    frame.end();
    ViewState display;
    PlaneCopies planes;
    for (PlacedView* v : views) {
        v->Register(2);
        v->SetViewState(&display);
        v->SetVolume(&volume);
        v->SetPlaneCopies(&planes);
    }
    views[0]->SetRedrawPath(SliceRedrawPath::kInPlace);
    views[1]->SetRedrawPath(SliceRedrawPath::kReference);
    frame.show();
    for (int i = 0; i < 20; ++i)
        Fl::wait(0.01);
    for (PlacedView* v : views)
        v->InitSlice();

    const float width = float(nx), height = ny * 1.25f;
    const struct Step {
        int z;
        float zoom;
        uint8_t opacity;
        bool outline;
        float fx = 0.5f, fy = 0.5f;  // the centre, as fractions of the slice's extent
    } steps[] = {
        {3, 0.0f, 128, false},                             // the fit (zoom 1.28)
        {3, 1.0f, 128, false},                             // one texel a pixel along x
        {7, 1.0f, 128, false},                             // a new slice: the full-size level alone
        {7, 0.6f, 128, false},                             // zoomed out: the smaller levels of this slice
        {9, 2.5f, 200, false},                             // magnified, another slice and opacity
        {9, 0.45f, 200, false},                            // minified again after a magnified change
        {12, 0.8f, 60, false},                             // a slice change while minified
        {12, 3.0f, 60, false},  {12, 0.006f, 255, false},  // the slice a pixel or two: the levels one texel high
        {5, 1.0f, 255, true},                              // outline: the grey texture alone
        {5, 0.5f, 255, true},   {5, 0.5f, 255, false},     // the fill back
    };
    std::vector<uchar> pixels(size_t(2 * side) * side * 3);
    for (const Step& s : steps) {
        const std::string where =
            "z " + std::to_string(s.z) + " zoom " + std::to_string(s.zoom) + (s.outline ? " outline" : " fill");
        display.SetCursor(nx / 3, ny / 4, s.z);
        display.SetLabelOpacity(s.opacity);
        for (PlacedView* v : views) {
            v->SetOutline(s.outline);
            if (s.zoom > 0.0f)
                v->Place(s.zoom, s.fx * width, s.fy * height);
            else
                v->ResetView();
            v->redraw();
        }
        Fl::flush();
        for (int i = 0; i < 5; ++i)
            Fl::wait(0.01);
        Fl::flush();
        frame.make_current();
        fl_read_image(pixels.data(), 0, 0, 2 * side, side);
        int differ = 0, coloured = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const uchar* a = &pixels[(size_t(y) * 2 * side + x) * 3];
                const uchar* b = a + size_t(side) * 3;
                differ += a[0] != b[0] || a[1] != b[1] || a[2] != b[2];
                coloured += (a[0] != a[1] || a[1] != a[2]) && !(a[0] == 0 && a[1] == 0);  // not the blue crosshair
            }
        EXPECT_EQ(differ, 0) << where;
        // The labels' colours are on screen (the control that the views
        // show the slice at all), but for the slice shrunk to a pixel or two.
        if ((s.zoom == 0.0f || s.zoom > 0.1f) && s.opacity > 0) {
            EXPECT_GT(coloured, 50) << where;
        }
    }
}

}  // namespace
}  // namespace zepris
