// The 2D command buttons through the real main window under a virtual X
// server, on the demo study: each family of commands writes its fields and
// its picture for the slice through the cursor in the orientation of the
// direction button that is on, from the images the Parts name (Image 1 and
// Image 2, or the image selector's image).  The expected numbers come from
// slices read voxel by voxel here, independently of the program's slice
// extraction; the measures themselves are tested in tests/metrics2d.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Output.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Scrollbar.H>
#include <FL/Fl_Slider.H>
#include <FL/Fl_Window.H>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "VoxData/LabelVolume.h"
#include "app/MainWindow.h"
#include "app/ShownMainWindow.h"
#include "app/ProgressPanel.h"
#include "app/UserDialogs.h"
#include "metrics2d/ContourComplexity.h"
#include "metrics2d/SliceDistance.h"
#include "metrics2d/SliceOverlap.h"
#include "views/Segimage.h"
#include "views/SliceDisplay.h"
#include "views/ViewState.h"

namespace zepris {
namespace {

// A slice read voxel by voxel: column + row * width.
struct Slice {
    int width = 0, height = 0;
    std::vector<uint8_t> labels;
    uint8_t At(int c, int r) const { return labels[size_t(c) + size_t(r) * size_t(width)]; }
    const uint8_t* Data() const { return labels.data(); }
};

std::string Text(const char* format, double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

class SliceMetricCommandsTest : public test::ShownMainWindow {
protected:
    void SetUp() override
    {
        ShownMainWindow::SetUp();
        Settle();
    }

    static void Settle()
    {
        Fl::flush();
        for (int i = 0; i < 5; ++i)
            Fl::wait(0.01);
    }

    // The demo study, the lesion (label 2) as the current label, the cursor
    // through the lesion's centre, and the images chosen.
    void LoadDemo(int image1 = 0, int image2 = 2, int selected = 0)
    {
        MainWindow& m = *window;
        m.LoadScriptFile(ZEPRIS_DEMO_DIR "/study.zpr");
        ASSERT_EQ(m.session.volumeCount, 4);
        ASSERT_EQ(m.session.userCount, 2);
        ASSERT_EQ(m.session.segsPerUser, 2);
        int lesionItem = -1;
        for (int i = 0; i < m.colorLabelChoice->size() - 1; ++i)
            if (m.session.labelList[i] == 2)
                lesionItem = i;
        ASSERT_GE(lesionItem, 0);
        m.colorLabelChoice->value(lesionItem);
        m.colorLabelChoice->do_callback();
        ASSERT_EQ(m.session.selection.label, 2);
        m.image1Choice->value(image1);
        m.image2Choice->value(image2);
        m.imageSelector->value(selected);
        m.imageSelector->do_callback();
        // The lesion's centre in the program's voxel order (the load flips y
        // and z of the files).
        const LabelVolume& first = *m.session.volumes[0];
        int dims[3];
        first.GetDims(dims);
        double sum[3] = {0, 0, 0};
        int n = 0;
        for (int x = 0; x < dims[0]; ++x)
            for (int y = 0; y < dims[1]; ++y)
                for (int z = 0; z < dims[2]; ++z) {
                    uint8_t v = 0;
                    first.GetLabel(x, y, z, &v);
                    if (v == 2) {
                        sum[0] += x;
                        sum[1] += y;
                        sum[2] += z;
                        ++n;
                    }
                }
        ASSERT_GT(n, 0);
        for (int a = 0; a < 3; ++a)
            lesion[a] = int(sum[a] / n + 0.5);
        SetCursor(lesion[0], lesion[1], lesion[2]);
    }

    // The slice scrollbars moved as a user moves them ("YZ" moves x, "XZ" y,
    // "XY" z).
    void SetCursor(int x, int y, int z)
    {
        const int values[3] = {x, y, z};
        for (int o : {VIEW_YZ, VIEW_XZ, VIEW_XY}) {
            window->sliceScrollbars[o]->value(values[o]);
            window->sliceScrollbars[o]->do_callback();
        }
        int cursor[3];
        Display().GetCursor(cursor);
        ASSERT_EQ(cursor[0], x);
        ASSERT_EQ(cursor[1], y);
        ASSERT_EQ(cursor[2], z);
    }

    // A press and release of the left button at the widget's centre, through
    // the toolkit's event dispatch.
    void Click(Fl_Widget* widget)
    {
        Fl_Window* top = widget->top_window();
        int x = widget->x() + widget->w() / 2, y = widget->y() + widget->h() / 2;
        for (Fl_Window* w = widget->window(); w && w != top; w = w->window()) {
            x += w->x();
            y += w->y();
        }
        Fl::e_x = x;
        Fl::e_y = y;
        Fl::e_x_root = top->x() + x;
        Fl::e_y_root = top->y() + y;
        Fl::e_keysym = FL_Button + FL_LEFT_MOUSE;
        Fl::e_state = FL_BUTTON1;
        Fl::e_is_click = 0;
        Fl::handle(FL_PUSH, top);
        Fl::e_state = 0;
        Fl::handle(FL_RELEASE, top);
    }

    // Direction button, then command button, as a user clicks them.
    void Run(int orientation, Fl_Button* command)
    {
        Click(window->directionButtons[orientation]);
        ASSERT_EQ(window->directionButtons[orientation]->value(), 1);
        Click(command);
        Settle();
    }

    // Slot `slot`'s labels on the slice through the cursor: orientation 0
    // fixes x (columns z, rows y), 1 fixes y (columns z, rows x), 2 fixes z
    // (columns x, rows y).
    Slice SliceOf(int slot, int orientation) const
    {
        const LabelVolume& v = *window->session.volumes[size_t(slot)];
        int dims[3], cursor[3];
        v.GetDims(dims);
        window->session.display.GetCursor(cursor);
        const int columnAxis = orientation == 2 ? 0 : 2, rowAxis = orientation == 1 ? 0 : 1;
        Slice s;
        s.width = dims[columnAxis];
        s.height = dims[rowAxis];
        s.labels.resize(size_t(s.width) * size_t(s.height));
        for (int c = 0; c < s.width; ++c)
            for (int r = 0; r < s.height; ++r) {
                int p[3];
                p[orientation] = cursor[orientation];
                p[columnAxis] = c;
                p[rowAxis] = r;
                v.GetLabel(p[0], p[1], p[2], &s.labels[size_t(c) + size_t(r) * size_t(s.width)]);
            }
        return s;
    }

    // Pixels where the result view's image differs from `expected`
    // ([column][row], column * height + row).
    int Mismatches(const std::vector<int32_t>& expected) const
    {
        const SliceWork& work = window->resultView->Work();
        if (work.result_image.size() != expected.size())
            return -1;
        int n = 0;
        for (size_t i = 0; i < expected.size(); ++i)
            n += work.result_image[i] != expected[i];
        return n;
    }

    void ExpectView(int orientation, const Slice& s, bool overlay)
    {
        const Segimage& view = *window->resultView;
        EXPECT_EQ(view.Id(), orientation);
        EXPECT_TRUE(view.Initialised());
        EXPECT_TRUE(view.HasResult());
        EXPECT_EQ(view.ShowOverlay(), overlay);
        EXPECT_EQ(view.Fields().slice_width, s.width);
        EXPECT_EQ(view.Fields().slice_height, s.height);
        EXPECT_EQ(view.Work().width, s.width);
        EXPECT_EQ(view.Work().height, s.height);
    }

    int lesion[3] = {0, 0, 0};  // voxel at the lesion's centre
};

// "Overlay Result", "Overlay 2D" and its slider in each orientation, with the
// counts taken here pixel by pixel.
TEST_F(SliceMetricCommandsTest, OverlapFieldsAndPictureInEachOrientation)
{
    LoadDemo(0, 2);
    MainWindow& m = *window;
    const int L = m.session.selection.label;
    std::vector<int> unions;
    for (int o : {VIEW_YZ, VIEW_XZ, VIEW_XY}) {
        SCOPED_TRACE(o);
        Run(o, m.overlayResult2DButton);
        const Slice a = SliceOf(0, o), b = SliceOf(2, o);
        int both = 0, onlyA = 0, onlyB = 0;
        std::vector<int32_t> map(a.labels.size());
        for (int c = 0; c < a.width; ++c)
            for (int r = 0; r < a.height; ++r) {
                const bool inA = a.At(c, r) == L, inB = b.At(c, r) == L;
                both += inA && inB;
                onlyA += inA && !inB;
                onlyB += inB && !inA;
                map[size_t(c) * size_t(a.height) + size_t(r)] = inA && inB ? 65535 : inA || inB ? 15241 : 0;
            }
        ASSERT_GT(both, 0);
        ASSERT_GT(onlyA + onlyB, 0) << "the raters differ on the lesion";
        EXPECT_EQ(m.union2DOutput->value(), std::to_string(both + onlyA + onlyB));
        EXPECT_EQ(m.intersection2DOutput->value(), std::to_string(both));
        // "(AUB)/average(A,B)" is the default choice.
        EXPECT_EQ(m.overlapRatio2DOutput->value(), Text("%.6f", double(both) / ((onlyB + 2 * both + onlyA) / 2)));
        ExpectView(o, a, false);
        EXPECT_EQ(Mismatches(map), 0);
        unions.push_back(both + onlyA + onlyB);

        // "Overlay 2D": same fields, Image 2 in white under Image 1's label.
        m.union2DOutput->value("");
        Click(m.overlay2DButton);
        EXPECT_EQ(m.union2DOutput->value(), std::to_string(both + onlyA + onlyB));
        ExpectView(o, a, true);
        for (int c = 0; c < a.width; ++c)
            for (int r = 0; r < a.height; ++r)
                map[size_t(c) * size_t(a.height) + size_t(r)] = b.At(c, r) == L ? 65535 : 0;
        EXPECT_EQ(Mismatches(map), 0);
    }
    // A negative control: the three orientations measure different slices.
    EXPECT_FALSE(unions[0] == unions[1] && unions[1] == unions[2]);

    // The slider under "Overlay 2D": the label opacity, then the overlay again.
    m.union2DOutput->value("");
    m.overlay2DSlider->value(40.7);
    m.overlay2DSlider->do_callback();
    EXPECT_EQ(Display().GetLabelOpacity(), 40);
    EXPECT_EQ(m.union2DOutput->value(), std::to_string(unions[2]));
    EXPECT_TRUE(m.resultView->ShowOverlay());

    // The "Options" overlap choice: "(AUB)/A".
    m.optionsWindow->overlapRadios[OVERLAP_UNION_AVERAGE]->value(0);
    m.optionsWindow->overlapRadios[OVERLAP_UNION_A]->value(1);
    Click(m.overlayResult2DButton);
    const int both = std::stoi(m.intersection2DOutput->value());
    const Slice a = SliceOf(0, VIEW_XY);
    int sizeA = 0;
    for (uint8_t v : a.labels)
        sizeA += v == L;
    EXPECT_EQ(m.overlapRatio2DOutput->value(), Text("%.6f", double(both) / sizeA));
    EXPECT_TRUE(errors.empty());
}

// "Overlay Intra" for each user of the slider and "Overlay Inter": the maps
// and values from the study's four segmentations (two users of two).
TEST_F(SliceMetricCommandsTest, ProbabilityMapsAndValues)
{
    LoadDemo(0, 2);
    MainWindow& m = *window;
    const int L = m.session.selection.label, o = VIEW_XZ;
    std::vector<Slice> s;
    for (int slot = 0; slot < 4; ++slot)
        s.push_back(SliceOf(slot, o));
    const int W = s[0].width, H = s[0].height;
    auto count = [&](int user, int c, int r) {
        return (s[size_t(2 * user)].At(c, r) == L) + (s[size_t(2 * user + 1)].At(c, r) == L);
    };

    for (int user = 0; user < 2; ++user) {
        SCOPED_TRACE(user);
        m.intraUserSlider->value(user);
        Run(o, m.overlayIntraButton);
        double sum = 0;
        int labelled = 0;
        std::vector<int32_t> map(size_t(W) * H);
        for (int c = 0; c < W; ++c)
            for (int r = 0; r < H; ++r) {
                const int n = count(user, c, r);
                map[size_t(c) * H + size_t(r)] = 32500 * n;
                sum += n / 2.0;
                labelled += n > 0;
            }
        ASSERT_GT(labelled, 0);
        EXPECT_EQ(m.probaIntraOutput->value(), Text("%.6f", sum / labelled));
        EXPECT_STRNE(m.union2DOutput->value(), "") << "the overlap runs first";
        ExpectView(o, s[0], false);
        EXPECT_EQ(Mismatches(map), 0);
    }

    Run(o, m.overlayInterButton);
    double difference = 0, total = 0;
    std::vector<int32_t> map(size_t(W) * H);
    for (int c = 0; c < W; ++c)
        for (int r = 0; r < H; ++r) {
            const int n0 = count(0, c, r), n1 = count(1, c, r);
            map[size_t(c) * H + size_t(r)] = 16250 * (n0 + n1);
            difference += std::abs(n0 / 2.0 - n1 / 2.0);
            total += (n0 + n1) / 4.0;
        }
    ASSERT_GT(difference, 0.0);
    EXPECT_EQ(m.probaInterOutput->value(), Text("%.6f", 1 - difference / total * 0.5));
    ExpectView(o, s[0], false);
    EXPECT_EQ(Mismatches(map), 0);

    // A slice without the label: both values are 1 (nothing to disagree on).
    SetCursor(lesion[0], lesion[1], 0);
    Run(VIEW_XY, m.overlayInterButton);
    EXPECT_STREQ(m.probaInterOutput->value(), "1.000000");
    Click(m.overlayIntraButton);
    EXPECT_STREQ(m.probaIntraOutput->value(), "1.000000");
    EXPECT_STREQ(m.overlapRatio2DOutput->value(), "0");

    // A study without users and segmentations per user: no probability,
    // the overlap map stays in the view, an error box says why.
    SetCursor(lesion[0], lesion[1], lesion[2]);
    m.session.userCount = 0;
    Click(m.overlayInterButton);
    EXPECT_STREQ(m.probaInterOutput->value(), "");
    EXPECT_TRUE(m.resultView->HasResult());
    EXPECT_NE(m.resultView->Work().Result(lesion[0], lesion[1]), 0);
    EXPECT_EQ(errors, std::vector<std::string>{
                          "Overlay Inter: the study has 0 users with 2 segmentations each: nothing to compute"});
}

// "Complexity" traces the image selector's image, "Area/Perimeter" Image 1
// against Image 2; both clear the overlay left by "Overlay 2D".
TEST_F(SliceMetricCommandsTest, ContourCommandsReadTheirImages)
{
    LoadDemo(0, 3, 2);
    MainWindow& m = *window;
    const int L = m.session.selection.label;
    // The contour rule weighs the label values: the lesion inside the brain
    // (label 1 around label 2) has no contour.  The selector's image loses
    // its brain label, so only there the lesion has an outline.
    LabelVolume& selected = *m.session.volumes[2];
    int dims[3];
    selected.GetDims(dims);
    for (int x = 0; x < dims[0]; ++x)
        for (int y = 0; y < dims[1]; ++y)
            for (int z = 0; z < dims[2]; ++z)
                if (selected.Labels()[x][y][z] == 1)
                    selected.Labels()[x][y][z] = 0;
    for (int o : {VIEW_YZ, VIEW_XY}) {
        SCOPED_TRACE(o);
        Run(o, m.overlay2DButton);
        ASSERT_TRUE(m.resultView->ShowOverlay());
        Click(m.complexityButton);
        const Slice mapped = SliceOf(2, o), a = SliceOf(0, o), b = SliceOf(3, o);
        SliceWork expected;
        const ContourResult c = ComputeComplexity(mapped.width, mapped.height, mapped.Data(), L, expected);
        ASSERT_GT(c.area, 0);
        ASSERT_GT(c.perimeter, 0.0f);
        EXPECT_EQ(m.perimeterOutput->value(), Text("%.4f", c.perimeter));
        EXPECT_EQ(m.areaOutput->value(), std::to_string(c.area));
        EXPECT_EQ(m.complexityRatioOutput->value(),
                  Text("%.6f", c.perimeter * double(c.perimeter) / (c.area * 12.56637061432)));
        ExpectView(o, mapped, false);
        EXPECT_EQ(Mismatches(expected.result_image), 0);
        // A negative control: Image 1's lesion, inside the brain, has none.
        SliceWork other;
        EXPECT_EQ(ComputeComplexity(a.width, a.height, a.Data(), L, other).perimeter_text, "0.0000");

        Click(m.areaPerimeterButton);
        const ContourResult p = ComputeAreaPerimeter(a.width, a.height, a.Data(), b.Data(), L, expected);
        ASSERT_GT(p.area, 0);
        EXPECT_EQ(m.interPerimeterOutput->value(), Text("%.4f", p.perimeter));
        EXPECT_EQ(m.nonCommonAreaOutput->value(), std::to_string(p.area));
        EXPECT_EQ(m.areaPerimeterRatioOutput->value(), Text("%.6f", p.area / double(p.perimeter)));
        ExpectView(o, a, false);
        EXPECT_EQ(Mismatches(expected.result_image), 0);
    }

    // No label on the slice: defined fields, no division by zero.
    SetCursor(lesion[0], lesion[1], 0);
    Run(VIEW_XY, m.complexityButton);
    EXPECT_STREQ(m.perimeterOutput->value(), "0.0000");
    EXPECT_STREQ(m.areaOutput->value(), "0");
    EXPECT_STREQ(m.complexityRatioOutput->value(), "0");
    Click(m.areaPerimeterButton);
    EXPECT_STREQ(m.interPerimeterOutput->value(), "0.0000");
    EXPECT_STREQ(m.areaPerimeterRatioOutput->value(), "0");
    EXPECT_TRUE(errors.empty());
}

// "Danielsson 2D" maps the image selector's image with the progress panel;
// "Haussdorf" measures Image 1 against Image 2, visiting row by row in "XZ".
TEST_F(SliceMetricCommandsTest, DistanceMapAndHausdorff)
{
    LoadDemo(1, 3, 2);
    MainWindow& m = *window;
    const int L = m.session.selection.label;
    Run(VIEW_XY, m.danielsson2DButton);
    const Slice selected = SliceOf(2, VIEW_XY);
    SliceWork expected;
    ASSERT_EQ(ShowDistanceMap2D(selected.width, selected.height, selected.Data(), L, expected), 1);
    ExpectView(VIEW_XY, selected, false);
    EXPECT_EQ(Mismatches(expected.result_image), 0);
    EXPECT_EQ(m.resultView->Work().Result(lesion[0], lesion[1]), 0) << "inside the lesion";
    // 2 H - 2 rows (1..H-1 forward, H-2..0 backward) of 2 H, gathered into
    // 29 steps of 10 pixels of the bar.
    const int rows = 2 * selected.height - 2;
    EXPECT_EQ(m.progress->StepsDone(), rows * 29 / (2 * selected.height));
    EXPECT_EQ(int{ProgressPanel::kBarWidth}, 290);
    EXPECT_STREQ(m.progress->statusLine->label(), "Starting backward scan");
    EXPECT_FALSE(m.progress->group->visible());

    for (int o : {VIEW_XZ, VIEW_YZ}) {
        SCOPED_TRACE(o);
        Run(o, m.hausdorff2DButton);
        const Slice a = SliceOf(1, o), b = SliceOf(3, o);
        const HausdorffResult h = ComputeHausdorff2D(a.width, a.height, a.Data(), b.Data(), L, o, expected);
        ASSERT_GT(h.hausdorff, 0.0f);
        EXPECT_EQ(m.hausdorffAB2DOutput->value(), Text("%f", h.fromBtoA));
        EXPECT_EQ(m.hausdorffBA2DOutput->value(), Text("%f", h.fromAtoB));
        EXPECT_EQ(m.hausdorff2DOutput->value(), Text("%f", std::max(float(h.fromBtoA), float(h.fromAtoB))));
        ExpectView(o, a, false);
        EXPECT_EQ(Mismatches(expected.result_image), 0);
        ASSERT_TRUE(h.farthestOfA.Valid());
        EXPECT_EQ(a.At(h.farthestOfA.column, h.farthestOfA.row), L);
        EXPECT_EQ(m.resultView->Work().Result(h.farthestOfA.column, h.farthestOfA.row), 65535);
    }
    EXPECT_TRUE(errors.empty());
}

// A 512 x 512 slice and six raters of one segmentation each, after a
// degenerate 1 x 512 slice: the result view's arrays follow the slice.
TEST_F(SliceMetricCommandsTest, LargeSliceAndSixRaters)
{
    MainWindow& m = *window;
    const int L = 2, N = 512;
    m.session.volumes.clear();
    m.image1Choice->clear();
    m.image2Choice->clear();
    std::vector<Slice> s(6);
    for (int u = 0; u < 6; ++u) {
        auto v = std::make_unique<LabelVolume>();
        ASSERT_EQ(v->ResizeAsResult(N, N, 1, 0, 0, 0), 1);
        ASSERT_EQ(v->Allocate(kGreyGrid), 1);
        ASSERT_EQ(v->Allocate(kLabelGrid), 1);
        s[size_t(u)].width = s[size_t(u)].height = N;
        s[size_t(u)].labels.assign(size_t(N) * N, 0);
        for (int x = 0; x < N; ++x)
            for (int y = 0; y < N; ++y) {
                const int dx = x - 250 - 8 * u, dy = y - 260;
                const uint8_t label = dx * dx + dy * dy <= 200 * 200 ? L : 0;
                v->Labels()[x][y][0] = label;
                s[size_t(u)].labels[size_t(x) + size_t(y) * N] = label;
            }
        m.session.volumes.push_back(std::move(v));
        m.image1Choice->add(("rater" + std::to_string(u)).c_str());
        m.image2Choice->add(("rater" + std::to_string(u)).c_str());
    }
    m.session.volumeCount = 6;
    m.session.userCount = 6;
    m.session.segsPerUser = 1;
    m.session.selection.label = L;
    m.image1Choice->value(0);
    m.image2Choice->value(5);
    m.imageSelector->bounds(0, 5);
    m.imageSelector->value(0);
    m.intraUserSlider->maximum(5);
    m.intraUserSlider->value(5);
    m.ReadSelection();
    m.resultView->Register(VIEW_XY);
    m.resultView->InitSlice();
    SetCursor(100, 260, 0);

    Run(VIEW_XZ, m.complexityButton);  // columns z (1), rows x (512): no interior pixel
    EXPECT_EQ(m.resultView->Work().width, 1);
    EXPECT_STREQ(m.perimeterOutput->value(), "0.0000");

    Run(VIEW_XY, m.overlayInterButton);
    std::vector<const uint8_t*> pointers;
    for (const Slice& t : s)
        pointers.push_back(t.Data());
    SliceWork expected;
    const ProbabilityResult inter = ComputeProbabilityInter(N, N, pointers, 6, 1, L, expected);
    EXPECT_EQ(m.probaInterOutput->value(), inter.text);
    EXPECT_EQ(Mismatches(expected.result_image), 0);
    EXPECT_EQ(m.resultView->Work().users, 6);

    Click(m.overlayIntraButton);
    ComputeOverlap(N, N, s[0].Data(), s[5].Data(), L, OVERLAP_BY_AVERAGE, expected);
    const ProbabilityResult intra = ComputeProbabilityIntra(N, N, pointers, 6, 1, 5, L, expected);
    EXPECT_EQ(m.probaIntraOutput->value(), intra.text);
    EXPECT_EQ(Mismatches(expected.result_image), 0);
    EXPECT_EQ(m.resultView->Work().Result(250 + 40 + 199, 260), 65000) << "rater 5's own edge";

    Click(m.complexityButton);
    const ContourResult c = ComputeComplexity(N, N, s[0].Data(), L, expected);
    EXPECT_EQ(m.perimeterOutput->value(), c.perimeter_text);
    ExpectView(VIEW_XY, s[0], false);
    EXPECT_EQ(Mismatches(expected.result_image), 0);

    Click(m.hausdorff2DButton);
    // Rater 5 is rater 0 moved 40 pixels along x.
    EXPECT_STREQ(m.hausdorffAB2DOutput->value(), "40.000000");
    EXPECT_STREQ(m.hausdorffBA2DOutput->value(), "40.000000");
    EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace zepris
