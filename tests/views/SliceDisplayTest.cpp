// The slice views' arithmetic without a display: texture padding, the grey
// window, label colours, slice extraction, fitting, zoom and the mouse to
// voxel mapping.
#include "views/SliceDisplay.h"
#include "views/ViewState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <memory>
#include <tuple>
#include <vector>

#include "VoxData/LabelVolume.h"

namespace zepris {
namespace {

TEST(SliceDisplay, PaddingToPowersOfTwoOfAtLeast64)
{
    const struct {
        int n, padding;
    } cases[] = {{256, 0}, {100, 28}, {30, 34}, {300, 212}, {1, 63}, {63, 1}, {64, 0}, {65, 63}, {512, 0}, {513, 511}};
    for (const auto& c : cases)
        EXPECT_EQ(TexturePadding(c.n), c.padding) << c.n;
}

TEST(SliceDisplay, SliceAxesPerOrientation)
{
    const struct {
        int orientation, width_axis, height_axis;
    } cases[] = {{0, 2, 1}, {1, 2, 0}, {2, 0, 1}, {3, 0, 1}};
    for (const auto& c : cases) {
        int w = -1, h = -1;
        SliceAxes(c.orientation, w, h);
        EXPECT_EQ(w, c.width_axis) << c.orientation;
        EXPECT_EQ(h, c.height_axis) << c.orientation;
    }
}

TEST(SliceDisplay, GreyWindowValues)
{
    const GreyWindow middle = MakeGreyWindow(128, 128);
    EXPECT_FLOAT_EQ(middle.centre, 32639.0f);
    EXPECT_FLOAT_EQ(middle.half, 32639.0f);
    const GreyWindow bright = MakeGreyWindow(255, 0);   // centre 0, widest window
    const GreyWindow sharp = MakeGreyWindow(128, 255);  // empty window at 32639
    const struct {
        GreyWindow window;
        uint16_t in, out;
    } cases[] = {
        {middle, 0, 0},         {middle, 65278, 65535}, {middle, 65535, 65535}, {middle, 32639, 32767},
        {middle, 65277, 65533}, {middle, 1, 1},         {bright, 0, 32767},     {bright, 65535, 65535},
        {sharp, 32638, 0},      {sharp, 32639, 65535},  {sharp, 0, 0},          {sharp, 65535, 65535},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WindowGrey(c.window, c.in), c.out) << c.window.centre << " " << c.window.half << " " << c.in;
}

// Every input value through the slice mapping (large enough for its table)
// against the single-value formula; the padding keeps its value.
TEST(SliceDisplay, GreySliceMatchesFormulaAndSkipsPadding)
{
    const int width = 256, height = 257, imageWidth = 260;
    std::vector<uint16_t> slice(size_t(width) * height);
    for (size_t i = 0; i < slice.size(); ++i)
        slice[i] = uint16_t(i * 7919u);
    const uint8_t settings[][2] = {{128, 128}, {0, 0}, {200, 40}, {30, 255}, {255, 254}};
    for (const auto& s : settings) {
        const GreyWindow window = MakeGreyWindow(s[0], s[1]);
        std::vector<uint16_t> image(size_t(imageWidth) * (height + 1), 4242);
        WindowGreySlice(window, slice.data(), width, height, image.data(), imageWidth);
        size_t mismatches = 0;
        for (int r = 0; r < height; ++r)
            for (int c = 0; c < width; ++c)
                mismatches += image[size_t(c) + size_t(r) * imageWidth] !=
                              WindowGrey(window, slice[size_t(c) + size_t(r) * width]);
        EXPECT_EQ(mismatches, 0u) << int(s[0]) << "/" << int(s[1]);
        EXPECT_EQ(image[size_t(width) + 5 * size_t(imageWidth)], 4242);
        EXPECT_EQ(image[size_t(height) * imageWidth + 3], 4242);
    }
    // A small slice (direct formula) gives the same as a large one.
    std::vector<uint16_t> small(64), out(64);
    for (int i = 0; i < 64; ++i)
        small[size_t(i)] = uint16_t(i * 1021);
    WindowGreySlice(MakeGreyWindow(100, 60), small.data(), 8, 8, out.data(), 8);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(out[size_t(i)], WindowGrey(MakeGreyWindow(100, 60), small[size_t(i)]));
}

// A volume of dims d with grey and label grids filled by formulas.
std::unique_ptr<LabelVolume> MakeVolume(int dx, int dy, int dz)
{
    auto v = std::make_unique<LabelVolume>();
    EXPECT_EQ(v->ResizeAsResult(dx, dy, dz, 0, 0, 0), 1);
    EXPECT_EQ(v->Allocate(kGreyGrid), 1);
    EXPECT_EQ(v->Allocate(kLabelGrid), 1);
    for (int x = 0; x < dx; ++x)
        for (int y = 0; y < dy; ++y)
            for (int z = 0; z < dz; ++z) {
                v->Grey()[x][y][z] = uint16_t(x * 1000 + y * 37 + z);
                v->Labels()[x][y][z] = uint8_t((x * 7 + y * 3 + z) % 5);
            }
    return v;
}

TEST(SliceDisplay, LabelPaletteAndImage)
{
    auto volume = MakeVolume(2, 2, 2);
    const LabelPalette hidden = MakeLabelPalette(*volume, 0);
    const LabelPalette opaque = MakeLabelPalette(*volume, 255);
    const LabelPalette only2 = MakeSingleLabelPalette(*volume, 90, 2);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(opaque.rgba[0][c], 0) << "label 0 is transparent";
    // The default table: 1 red, 2 green, 3 blue.
    const uint8_t expect[4][4] = {{0, 0, 0, 0}, {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
    for (int v = 0; v < 4; ++v)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(opaque.rgba[v][c], expect[v][c]) << v << " " << c;
    for (int v = 1; v < 256; ++v) {
        EXPECT_EQ(hidden.rgba[v][3], 0) << v;
        EXPECT_EQ(only2.rgba[v][3], v == 2 ? 90 : 0) << v;
    }
    EXPECT_EQ(only2.rgba[1][0], 0);
    EXPECT_EQ(only2.rgba[2][1], 255);
    for (int label : {0, -1, 256})
        for (int v = 0; v < 256; ++v)
            EXPECT_EQ(MakeSingleLabelPalette(*volume, 200, label).rgba[v][3], 0) << label << " " << v;
    // A value without a table entry still shows, in white.
    unsigned char rgb[3];
    char name[201];
    ASSERT_EQ(volume->GetLabelEntry(200, rgb, name), -1);
    EXPECT_EQ(opaque.rgba[200][0], 255);
    EXPECT_EQ(opaque.rgba[200][3], 255);

    const uint8_t labels[6] = {0, 1, 2, 3, 0, 2};  // 3 x 2 slice
    std::vector<uint8_t> image(4 * 4 * 3, 77);     // 4 x 3 texture
    FillLabelImage(opaque, labels, 3, 2, image.data(), 4);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(image[(size_t(c) + size_t(r) * 4) * 4 + size_t(k)], expect[labels[c + r * 3]][k]);
    EXPECT_EQ(image[3 * 4], 77) << "padding column untouched";
    EXPECT_EQ(image[2 * 16], 77) << "padding row untouched";
}

// The box of the visible label pixels: only values whose palette alpha is
// above 0 count, and a slice showing none gives an empty box.
TEST(SliceDisplay, VisibleLabelBox)
{
    LabelPalette palette;
    palette.rgba[1][3] = 128;
    palette.rgba[2][3] = 1;  // value 3 stays transparent
    const int w = 5, h = 4;
    const struct {
        std::vector<uint8_t> labels;  // row 0 first
        PixelBox box;
    } cases[] = {
        {std::vector<uint8_t>(w * h, 0), {}},
        {std::vector<uint8_t>(w * h, 3), {}},
        {{0, 0, 0, 0, 0,  //
          0, 0, 0, 0, 0,  //
          0, 0, 0, 0, 0,  //
          0, 0, 0, 0, 1},
         {4, 3, 5, 4}},
        {{0, 3, 3, 3, 0,  //
          0, 0, 2, 0, 3,  //
          1, 0, 0, 0, 0,  //
          0, 0, 3, 0, 0},
         {0, 1, 3, 3}},
        {{2, 0, 0, 0, 0,  //
          0, 0, 0, 0, 0,  //
          0, 0, 0, 0, 0,  //
          0, 0, 0, 0, 2},
         {0, 0, 5, 4}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const PixelBox b = VisibleLabelBox(palette, cases[i].labels.data(), w, h);
        EXPECT_EQ(b.Empty(), cases[i].box.Empty()) << i;
        if (!cases[i].box.Empty()) {
            EXPECT_EQ(b.x0, cases[i].box.x0) << i;
            EXPECT_EQ(b.y0, cases[i].box.y0) << i;
            EXPECT_EQ(b.x1, cases[i].box.x1) << i;
            EXPECT_EQ(b.y1, cases[i].box.y1) << i;
        }
    }
}

TEST(SliceDisplay, SliceCopiesMatchTheVolumeModel)
{
    // z = 19 is shorter than one band of the plane copy; z = 70 has whole
    // bands of both value sizes and a partial one.
    for (int dimZ : {19, 70}) {
        PlaneCopies planes;
        auto volume = MakeVolume(37, 23, dimZ);
        const int dims[3] = {37, 23, dimZ};
        for (int o = 0; o < 3; ++o) {
            int wa, ha;
            SliceAxes(o, wa, ha);
            const size_t n = size_t(dims[wa]) * dims[ha];
            for (int s : {0, dims[o] / 2, dims[o] - 1}) {
                std::vector<uint16_t> grey(n), greyRef(n);
                std::vector<uint8_t> labels(n), labelsRef(n);
                ASSERT_EQ(CopyGreySlice(*volume, o, s, grey.data(), &planes), 1);
                ASSERT_EQ(CopyLabelSlice(*volume, o, s, labels.data(), &planes), 1);
                // Without plane copies the slice is gathered from the rows.
                std::vector<uint16_t> greyGathered(n);
                std::vector<uint8_t> labelsGathered(n);
                ASSERT_EQ(CopyGreySlice(*volume, o, s, greyGathered.data()), 1);
                ASSERT_EQ(CopyLabelSlice(*volume, o, s, labelsGathered.data()), 1);
                EXPECT_EQ(greyGathered, grey) << o << " " << s;
                EXPECT_EQ(labelsGathered, labels) << o << " " << s;
                ASSERT_EQ(volume->GetGreySlice(o, s, greyRef.data()), 1);
                ASSERT_EQ(volume->GetLabelSlice(o, s, labelsRef.data()), 1);
                EXPECT_EQ(grey, greyRef) << o << " " << s;
                EXPECT_EQ(labels, labelsRef) << o << " " << s;
                // Column c, row r is the voxel with c along width_axis, r along height_axis.
                int v[3];
                v[o] = s;
                v[wa] = dims[wa] - 1;
                v[ha] = 1;
                EXPECT_EQ(grey[size_t(dims[wa] - 1) + size_t(dims[wa])], volume->Grey()[v[0]][v[1]][v[2]]);
            }
            std::vector<uint16_t> out(n, 9);
            EXPECT_EQ(CopyGreySlice(*volume, o, dims[o], out.data()), -1);
            EXPECT_EQ(CopyGreySlice(*volume, o, -1, out.data()), -1);
            EXPECT_EQ(out[0], 9);
        }
    }
    auto volume = MakeVolume(37, 23, 19);
    LabelVolume empty;
    uint16_t out[4];
    EXPECT_EQ(CopyGreySlice(empty, 2, 0, out), -1);
    EXPECT_EQ(CopyGreySlice(*volume, 3, 0, out), -1);
}

// "XY" slices come from a copy of the grids taken at the first one; after
// a Drop the grids are read again, also when a new grid of the same size
// takes the place of the old one.
TEST(SliceDisplay, PlaneCopiesFollowDrops)
{
    PlaneCopies planes;
    auto volume = MakeVolume(20, 10, 40);
    std::vector<uint16_t> grey(200);
    std::vector<uint8_t> labels(200);
    ASSERT_EQ(CopyGreySlice(*volume, 2, 5, grey.data(), &planes), 1);
    ASSERT_EQ(CopyLabelSlice(*volume, 2, 5, labels.data(), &planes), 1);
    EXPECT_TRUE(planes.Holds(*volume));

    volume->Grey()[3][4][5] = 4321;
    volume->LabelGrid()[3][4][5] = 200;
    planes.Drop();
    EXPECT_FALSE(planes.Holds(*volume));
    ASSERT_EQ(CopyGreySlice(*volume, 2, 5, grey.data(), &planes), 1);
    ASSERT_EQ(CopyLabelSlice(*volume, 2, 5, labels.data(), &planes), 1);
    EXPECT_EQ(grey[3 + 4 * 20], 4321);
    EXPECT_EQ(labels[3 + 4 * 20], 200);

    planes.Drop();
    volume.reset();
    auto other = MakeVolume(20, 10, 40);
    other->Grey()[3][4][5] = 17;
    other->LabelGrid()[3][4][5] = 9;
    ASSERT_EQ(CopyGreySlice(*other, 2, 5, grey.data(), &planes), 1);
    ASSERT_EQ(CopyLabelSlice(*other, 2, 5, labels.data(), &planes), 1);
    EXPECT_EQ(grey[3 + 4 * 20], 17);
    EXPECT_EQ(labels[3 + 4 * 20], 9);
}

TEST(SliceDisplay, SizeAndFitFromVolume)
{
    auto volume = MakeVolume(100, 30, 300);
    volume->SetSpacing(1.0f, 2.0f, 0.5f);
    SliceViewData view;
    SliceAxes(2, view.width_axis, view.height_axis);
    ASSERT_TRUE(view.Size(*volume));
    EXPECT_EQ(view.slice_width, 100);
    EXPECT_EQ(view.slice_height, 30);
    EXPECT_EQ(view.padding_x, 28);
    EXPECT_EQ(view.padding_y, 34);
    EXPECT_EQ(view.TextureWidth(), 128);
    EXPECT_EQ(view.TextureHeight(), 64);
    EXPECT_FLOAT_EQ(view.spacing_y, 2.0f);
    EXPECT_EQ(view.grey_image.size(), 128u * 64u);
    EXPECT_EQ(view.label_image.size(), 128u * 64u * 4u);
    EXPECT_EQ(view.current_slice, -1);

    // 100 x 60 world units: in 200 x 100 the height limits (zoom 100 / 60);
    // in 200 x 150 the width (zoom 2).
    view.Reset(200, 100);
    EXPECT_FLOAT_EQ(view.center_x, 50.0f);
    EXPECT_FLOAT_EQ(view.center_y, 30.0f);
    EXPECT_FLOAT_EQ(view.zoom, 100.0f / 60.0f);
    view.Reset(200, 150);
    EXPECT_FLOAT_EQ(view.zoom, 2.0f);

    SliceAxes(1, view.width_axis, view.height_axis);  // columns z (300), rows x (100)
    ASSERT_TRUE(view.Size(*volume));
    EXPECT_EQ(view.padding_x, 212);
    EXPECT_EQ(view.padding_y, 28);
    EXPECT_FLOAT_EQ(view.spacing_x, 0.5f);
    EXPECT_FALSE(SliceViewData().Size(LabelVolume()));
}

TEST(SliceDisplay, ZoomDragAndClamp)
{
    // 100 pixels upwards: 1.05^100 unless one voxel would exceed the window.
    EXPECT_NEAR(DragZoom(1.0f, -100, 200, 1.0f, 100), std::pow(1.05, 100), 1e-3);
    EXPECT_FLOAT_EQ(DragZoom(2.0f, -100, 200, 1.0f, 100), 200.0f);  // 263 px per voxel > 200
    EXPECT_FLOAT_EQ(DragZoom(1.0f, -100, 200, 2.0f, 100), 100.0f);  // clamp uses the spacing
    EXPECT_NEAR(DragZoom(1.0f, 100, 200, 1.0f, 1000), std::pow(1.05, -100), 1e-6);
    // The whole slice stays at least one pixel wide.
    EXPECT_FLOAT_EQ(DragZoom(1.0f, 200, 200, 1.0f, 100), 0.01f);
    EXPECT_FLOAT_EQ(DragZoom(1.0f, 0, 200, 1.0f, 100), 1.0f);

    SliceViewData view;
    view.slice_width = 100;
    view.zoom = 1.0f;
    view.last_y = 150;
    view.ZoomDrag(50, 200);
    EXPECT_NEAR(view.zoom, std::pow(1.05, 100), 1e-3);
    EXPECT_EQ(view.last_y, 50);
}

TEST(SliceDisplay, MouseToVoxelWithClamping)
{
    SliceViewData view;
    view.slice_width = 100;
    view.slice_height = 30;
    view.spacing_x = 1.0f;
    view.spacing_y = 2.0f;
    view.Reset(200, 120);  // zoom 2, centre (50, 30)
    view.Project(200, 120);
    ASSERT_FLOAT_EQ(view.zoom, 2.0f);
    const struct {
        int ex, ey, column, row;
    } cases[] = {
        {100, 60, 50, 15},  // the window centre
        {0, 0, 0, 29},      // top left corner: row 30.0 clamps to 29
        {199, 119, 99, 0},  // bottom right
        {1, 118, 0, 0},     // inside the first voxel
        {-40, 500, 0, 0},   // far outside: nearest edge voxel
        {900, -80, 99, 29},
    };
    for (const auto& c : cases) {
        int column, row;
        view.PixelAt(c.ex, c.ey, column, row);
        EXPECT_EQ(column, c.column) << c.ex << "," << c.ey;
        EXPECT_EQ(row, c.row) << c.ex << "," << c.ey;
    }
    float fx, fy;
    view.MouseToSlice(3, 7, fx, fy);
    EXPECT_FLOAT_EQ(fx, 1.5f);
    EXPECT_FLOAT_EQ(fy, (60.0f - 3.5f) / 2.0f);

    // A pan moves the picture with the mouse: the voxel under the mouse stays.
    view.last_x = 100;
    view.last_y = 60;
    view.Pan(120, 50);
    int column, row;
    view.PixelAt(120, 50, column, row);
    EXPECT_EQ(column, 50);
    EXPECT_EQ(row, 15);
    EXPECT_EQ(ClampedPixel(-0.01f, 10), 0);
    EXPECT_EQ(ClampedPixel(9.999f, 10), 9);
    EXPECT_EQ(ClampedPixel(std::nanf(""), 10), 0);
}

TEST(SliceDisplay, LastUsedOrientation)
{
    ViewState state;
    EXPECT_EQ(state.LastUsedOrientation(), 0);
    state.SetLastUsedOrientation(1);
    EXPECT_EQ(state.LastUsedOrientation(), 1);
    state.SetLastUsedOrientation(7);  // not an orientation
    EXPECT_EQ(state.LastUsedOrientation(), 1);
    EXPECT_FALSE(FollowsLastUsed(0));
    EXPECT_FALSE(FollowsLastUsed(2));
    EXPECT_TRUE(FollowsLastUsed(3));
    EXPECT_TRUE(FollowsLastUsed(-1));
}

// Two labels that touch, by hand: each edge once, owned by the labelled
// (or the upper or right) side, runs merged along rows and columns.
TEST(SliceDisplay, OutlineSegmentsOnPixelEdges)
{
    // Row 0 at the bottom: pixel (c, r) covers [c, c+1] x [r, r+1].
    const uint8_t labels[] = {
        0, 1, 1, 0,  // row 0
        0, 1, 2, 0,  // row 1
        0, 0, 0, 0,  // row 2
    };
    std::vector<OutlineSegment> got;
    OutlineSegments(labels, 4, 3, got);
    using S = std::tuple<int, int, int, int, int>;
    std::vector<S> segments;
    for (const OutlineSegment& g : got)
        segments.emplace_back(g.x0, g.y0, g.x1, g.y1, g.label);
    std::sort(segments.begin(), segments.end());
    std::vector<S> expected = {
        {1, 0, 3, 0, 1}, {2, 1, 3, 1, 2}, {1, 2, 2, 2, 1}, {2, 2, 3, 2, 2},  // along rows
        {1, 0, 1, 2, 1}, {2, 1, 2, 2, 2}, {3, 0, 3, 1, 1}, {3, 1, 3, 2, 2},  // along columns
    };
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(segments, expected);

    // A label on the slice's border is closed by the border; nothing for an empty slice.
    const uint8_t full[] = {3, 3, 3, 3};
    OutlineSegments(full, 2, 2, got);
    EXPECT_EQ(got.size(), 4u);
    const uint8_t empty[6] = {};
    OutlineSegments(empty, 3, 2, got);
    EXPECT_TRUE(got.empty());
}

// Larger slices (long runs of one value, discs, noise, labels on the
// border) against the rule edge by edge: every unit edge between different
// values is in exactly one segment, of the owner's label, and each segment
// is a maximal run (the unit edges beyond its ends are not its label's).
TEST(SliceDisplay, OutlineSegmentsFollowTheRuleOnLargerSlices)
{
    const auto owner = [](int a, int b) { return a == b ? 0 : b ? b : a; };
    for (int w : {9, 37, 70})
        for (int h : {1, 23}) {
            std::vector<uint8_t> labels(size_t(w) * h, 0);
            uint32_t seed = uint32_t(w * 131 + h);
            for (int r = 0; r < h; ++r)
                for (int c = 0; c < w; ++c) {
                    seed = seed * 1664525u + 1013904223u;
                    const int dc = c - w / 2, dr = r - h / 2;
                    uint8_t v = dc * dc + dr * dr < (w / 3) * (w / 3) ? 2 : 0;
                    if (c >= w - 3 || r == 0)
                        v = 1;  // along the border
                    if ((seed >> 24) < 12)
                        v = uint8_t(1 + (seed >> 8) % 3);  // noise
                    labels[size_t(r) * w + c] = v;
                }
            const auto at = [&](int c, int r) {
                return c < 0 || r < 0 || c >= w || r >= h ? 0 : int(labels[size_t(r) * w + c]);
            };
            // Unit edges: horizontal (c, r) lies between rows r - 1 and r,
            // vertical (c, r) between columns c - 1 and c.
            const auto hOwner = [&](int c, int r) { return c < 0 || c >= w ? 0 : owner(at(c, r - 1), at(c, r)); };
            const auto vOwner = [&](int c, int r) { return r < 0 || r >= h ? 0 : owner(at(c - 1, r), at(c, r)); };
            std::vector<int> hCount(size_t(w) * (h + 1), 0), vCount(size_t(w + 1) * h, 0);
            std::vector<OutlineSegment> got;
            OutlineSegments(labels.data(), w, h, got);
            int bad = 0;
            for (const OutlineSegment& g : got) {
                if (g.y0 == g.y1) {
                    for (int c = g.x0; c < g.x1; ++c) {
                        bad += hOwner(c, g.y0) != g.label;
                        ++hCount[size_t(g.y0) * w + c];
                    }
                    bad += hOwner(g.x0 - 1, g.y0) == g.label || hOwner(g.x1, g.y0) == g.label;
                } else {
                    for (int r = g.y0; r < g.y1; ++r) {
                        bad += vOwner(g.x0, r) != g.label;
                        ++vCount[size_t(r) * (w + 1) + g.x0];
                    }
                    bad += vOwner(g.x0, g.y0 - 1) == g.label || vOwner(g.x0, g.y1) == g.label;
                }
            }
            for (int r = 0; r <= h; ++r)
                for (int c = 0; c < w; ++c)
                    bad += hCount[size_t(r) * w + c] != (hOwner(c, r) ? 1 : 0);
            for (int r = 0; r < h; ++r)
                for (int c = 0; c <= w; ++c)
                    bad += vCount[size_t(r) * (w + 1) + c] != (vOwner(c, r) ? 1 : 0);
            EXPECT_EQ(bad, 0) << w << " x " << h;
            EXPECT_GE(got.size(), 4u) << w << " x " << h;  // the slices have edges to check
        }
}

}  // namespace
}  // namespace zepris
