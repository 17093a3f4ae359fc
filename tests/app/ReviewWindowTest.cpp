// The Review window in the real program: a run made in the test by
// make_eval_dataset and zepris-eval, opened through File > Open
// Evaluation..., sorted, its worst case opened (the slots' voxels and the
// cursor checked against the files and the run's table), verdicts kept
// across a restart, and a case whose file moved.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Hold_Browser.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Output.H>
#include <FL/fl_draw.H>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <set>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "TestUtil.h"
#include "VoxData/ImageFile.h"
#include "VoxData/LabelVolume.h"
#include "VoxData/NiftiIO.h"
#include "view3d/SurfaceColor.h"
#include "view3d/Window3D.h"
#include "views/Window2D.h"
#include "session/LesionStatusColours.h"
#include "app/ProgramArguments.h"
#include "app/ReviewWindow.h"
#include "app/ShownMainWindow.h"
#include "dataset/EvalRun.h"
#include "dataset/RunFolder.h"
#include "views/Segimage.h"

extern char** environ;

namespace zepris {
namespace {

class ReviewWindowTest : public test::ShownMainWindow {
protected:
    static void SetUpTestSuite()
    {
        dir_ = new test::TempDir();
        const std::string make =
            std::string(ZEPRIS_MAKE_EVAL_DATASET) + " --second-method " + Data() + " 6 40 36 20 > /dev/null";
        ASSERT_EQ(std::system(make.c_str()), 0);
        const test::EvalOutcome o = test::RunEval({"-q", "-o", Run(), "--manifest", Data() + "/manifest.csv"});
        ASSERT_EQ(o.status, 1) << o.messages;  // case003's grids differ
    }
    static void TearDownTestSuite()
    {
        delete dir_;
        dir_ = nullptr;
    }
    static std::string Data() { return dir_->File("data"); }
    static std::string Run() { return dir_->File("run"); }

    void SetUp() override
    {
        std::remove((Run() + "/review.csv").c_str());
        ShownMainWindow::SetUp();
    }

    ReviewWindow& Review() { return *window->reviewWindow; }

    void Settle()
    {
        Fl::flush();
        for (int i = 0; i < 5; ++i)
            Fl::wait(0.01);
    }

    void OpenThroughMenu()
    {
        answers = {Run() + "/summary.json"};
        const Fl_Menu_Item* item = window->menuBar->find_item("File/Open Evaluation...");
        ASSERT_NE(item, nullptr);
        item->do_callback(window->menuBar);
        Settle();
        ASSERT_TRUE(Review().Model().IsOpen()) << Review().StatusText();
    }

    // A key pressed with the table focused.
    void TableKey(int key)
    {
        Fl::e_keysym = key;
        Fl::e_state = 0;
        Fl::e_length = 0;
        Review().TableWidget()->handle(FL_KEYBOARD);
        Settle();
    }

    int ColumnOf(const std::string& heading)
    {
        for (int c = 0; c < Review().ColumnCount(); ++c)
            if (Review().ColumnHeading(c).rfind(heading, 0) == 0)
                return c;
        return -1;
    }

    static test::TempDir* dir_;
};
test::TempDir* ReviewWindowTest::dir_ = nullptr;

// Boundary voxels of {labels == value} in a volume of dims d (a face
// neighbour outside the mask or the image).
std::vector<std::array<int, 3>> BoundaryOf(const ImageFile& f, int value)
{
    const int* d = f.dims;
    const uint8_t* v = f.Data<uint8_t>();
    const auto in = [&](int x, int y, int z) {
        return x >= 0 && y >= 0 && z >= 0 && x < d[0] && y < d[1] && z < d[2] &&
               v[x + int64_t(d[0]) * (y + int64_t(d[1]) * z)] == value;
    };
    std::vector<std::array<int, 3>> out;
    for (int z = 0; z < d[2]; ++z)
        for (int y = 0; y < d[1]; ++y)
            for (int x = 0; x < d[0]; ++x)
                if (in(x, y, z) && (!in(x - 1, y, z) || !in(x + 1, y, z) || !in(x, y - 1, z) || !in(x, y + 1, z) ||
                                    !in(x, y, z - 1) || !in(x, y, z + 1)))
                    out.push_back({x, y, z});
    return out;
}

TEST_F(ReviewWindowTest, OpensTheRunSortsAndOpensTheWorstCaseWithTheCursorOnItsLargestError)
{
    OpenThroughMenu();
    const Result<RunFolder> read = ReadRunFolder(Run());
    ASSERT_TRUE(read) << read.Error();
    const RunFolder& run = read.Value();
    std::string error;
    // Every label row and the failed case.
    size_t rows = 0;
    for (const RunCase& c : run.cases)
        rows += c.error.empty() ? c.rows.size() : 1;
    EXPECT_EQ(Review().Shown().size(), rows);

    // A heading click sorts by that column; a second one reverses.
    const int hd95 = ColumnOf("hd95");
    ASSERT_GE(hd95, 0);
    Review().SortBy(hd95);
    EXPECT_EQ(Review().CellText(int(rows) - 1, hd95), "");  // the failed case: no number, last
    Review().SortBy(hd95);
    EXPECT_EQ(Review().CellText(0, hd95), "inf");

    // Only measured rows, worst HD95 first.
    Review().statusChoice->value(Review().statusChoice->find_index("ok"));
    Review().ApplyFilter();
    Review().worstChoice->value(Review().worstChoice->find_index("hd95"));
    Review().WorstFirst();
    double worst = -1;
    std::string worstCase, worstLabel;
    const int hd95Index = run.MeasureIndex("hd95");
    for (const RunCase& c : run.cases)
        for (const auto& [label, row] : c.rows)
            if (row.status == "ok" && row.values[size_t(hd95Index)] > worst) {
                worst = row.values[size_t(hd95Index)];
                worstCase = c.name;
                worstLabel = label;
            }
    ASSERT_EQ(Review().CellText(0, 0), worstCase);
    ASSERT_EQ(Review().CellText(0, 1), worstLabel);

    // Enter opens the selected (top) row.
    TableKey(FL_Enter);
    EXPECT_EQ(Review().Current(), 0);
    EXPECT_NE(Review().StatusText().find("neutral grey"), std::string::npos) << Review().StatusText();
    MainWindow& m = *window;
    ASSERT_EQ(m.session.study.Count(), 2);
    ImageFile reference, prediction;
    ASSERT_TRUE(ReadImageFile(Data() + "/reference/" + worstCase + ".nii.gz", reference, error)) << error;
    ASSERT_TRUE(ReadImageFile(Data() + "/prediction/" + worstCase + ".nii.gz", prediction, error)) << error;
    const ImageFile* files[2] = {&reference, &prediction};
    for (int slot = 0; slot < 2; ++slot) {
        const LabelVolume& v = *m.session.Volume(slot);
        ASSERT_EQ(v.DimX(), 40);
        int differ = 0;
        for (int z = 0; z < 20; ++z)
            for (int y = 0; y < 36; ++y)
                for (int x = 0; x < 40; ++x) {
                    uint8_t label = 0;
                    v.GetLabel(x, y, z, &label);
                    differ += label != files[slot]->Data<uint8_t>()[x + 40 * (y + 36 * z)];
                }
        EXPECT_EQ(differ, 0) << "slot " << slot;
    }
    // The cursor: a boundary voxel of one mask whose distance to the other
    // mask's boundary (brute force, mm) is the case's Hausdorff distance.
    int cursor[3];
    Display().GetCursor(cursor);
    const int label = std::stoi(worstLabel);
    const double spacing[3] = {0.8, 0.8, 2.5};
    const double hd = run.Case(worstCase)->Row(worstLabel)->values[size_t(run.MeasureIndex("hd"))];
    const std::vector<std::array<int, 3>> boundaries[2] = {BoundaryOf(reference, label), BoundaryOf(prediction, label)};
    bool placed = false;
    for (int side = 0; side < 2; ++side) {
        bool onIt = false;
        for (const auto& p : boundaries[side])
            onIt = onIt || (p[0] == cursor[0] && p[1] == cursor[1] && p[2] == cursor[2]);
        if (!onIt)
            continue;
        double nearest = std::numeric_limits<double>::infinity();
        for (const auto& q : boundaries[1 - side]) {
            double d2 = 0;
            for (int a = 0; a < 3; ++a)
                d2 += std::pow((q[size_t(a)] - cursor[a]) * spacing[a], 2);
            nearest = std::min(nearest, std::sqrt(d2));
        }
        placed = placed || std::fabs(nearest - hd) < 1e-4;
    }
    EXPECT_TRUE(placed) << "cursor (" << cursor[0] << ", " << cursor[1] << ", " << cursor[2] << "), hd " << hd;
    EXPECT_EQ(m.session.selection.label, label);
    EXPECT_TRUE(m.resultView->HasResult());  // the overlap of the pair in the result view

    // N opens the next row, P goes back.
    TableKey('n');
    EXPECT_EQ(Review().Current(), 1);
    EXPECT_EQ(Review().StatusText().rfind(Review().CellText(1, 0) + " label " + Review().CellText(1, 1), 0), 0u)
        << Review().StatusText();
    TableKey('p');
    EXPECT_EQ(Review().Current(), 0);
}

TEST_F(ReviewWindowTest, VerdictsAreWrittenAtOnceAndSurviveARestart)
{
    OpenThroughMenu();
    Review().reviewerInput->value("kim");
    Review().OpenRow(2);
    Review().noteInput->value("leaks, into the vessel");
    TableKey('2');
    EXPECT_EQ(Review().CellText(2, 3), "fail");
    const std::string name = Review().CellText(2, 0), label = Review().CellText(2, 1);
    const std::string text = test::ReadText(Run() + "/review.csv");
    EXPECT_NE(text.find(name + "," + label + ",fail,\"leaks, into the vessel\",kim,"), std::string::npos) << text;
    Review().OpenRow(4);
    Review().SetVerdict(Verdict::kPass);
    const std::string passName = Review().CellText(4, 0), passLabel = Review().CellText(4, 1);

    // A new program on the same run.
    window.reset();
    window = std::make_unique<MainWindow>();
    window->ShowAll();
    ASSERT_TRUE(window->OpenEvaluation(Run()));
    int found = 0;
    for (int r = 0; r < int(Review().Shown().size()); ++r) {
        const std::string n = Review().CellText(r, 0), l = Review().CellText(r, 1);
        if (n == name && l == label) {
            EXPECT_EQ(Review().CellText(r, 3), "fail");
            EXPECT_EQ(Review().CellText(r, 4), "leaks, into the vessel");
            ++found;
        } else if (n == passName && l == passLabel) {
            EXPECT_EQ(Review().CellText(r, 3), "pass");
            ++found;
        } else {
            EXPECT_EQ(Review().CellText(r, 3), "") << n << " " << l;
        }
    }
    EXPECT_EQ(found, 2);
    // The verdict filter lists the failed row alone.
    Review().verdictChoice->value(Review().verdictChoice->find_index("fail"));
    Review().ApplyFilter();
    ASSERT_EQ(Review().Shown().size(), 1u);
    EXPECT_EQ(Review().CellText(0, 0), name);
}

TEST_F(ReviewWindowTest, ACaseWhoseFileMovedSaysSoAndTheQueueGoesOn)
{
    ASSERT_TRUE(window->OpenEvaluation(Run()));
    Review().OpenRow(0);
    ASSERT_EQ(window->session.study.Count(), 2);
    // The row below the first: move its prediction away.
    const std::string name = Review().CellText(1, 0);
    int row = 1;
    const std::string moved = Data() + "/prediction/" + name + ".nii.gz";
    ASSERT_EQ(std::rename(moved.c_str(), (moved + ".away").c_str()), 0);
    Review().Next();
    EXPECT_EQ(Review().StatusText(), "Cannot open " + name + ": " + Data() + "/prediction/" + name +
                                         ".nii.gz is not there (moved or deleted?)");
    EXPECT_EQ(Review().Current(), row);
    EXPECT_EQ(window->session.study.Count(), 2);  // the case shown before stays
    EXPECT_TRUE(errors.empty());
    ASSERT_EQ(std::rename((moved + ".away").c_str(), moved.c_str()), 0);
    // The next one opens.
    while (row + 1 < int(Review().Shown().size()) && Review().CellText(row + 1, 2).rfind("error", 0) == 0)
        ++row;
    Review().Next();
    EXPECT_EQ(Review().StatusText().rfind("Cannot", 0), std::string::npos) << Review().StatusText();
}

// With lesion-wise results the case opens on its worst lesion: case000
// misses label 2 of the reference, and the cursor goes to that lesion.
TEST_F(ReviewWindowTest, ALesionRunOpensOnTheWorstLesion)
{
    const std::string lesionRun = dir_->File("lesion_run");
    ASSERT_EQ(test::RunEval({"-q", "-o", lesionRun, "--manifest", Data() + "/manifest.csv", "--lesions", "overlap:1",
                             "--lesion-maps"})
                  .status,
              1);
    ASSERT_TRUE(window->OpenEvaluation(lesionRun));
    EXPECT_GE(ColumnOf("lesion_fn"), 0);
    int row = -1;
    for (int r = 0; r < int(Review().Shown().size()); ++r)
        if (Review().CellText(r, 0) == "case000" && Review().CellText(r, 1) == "2")
            row = r;
    ASSERT_GE(row, 0);
    Review().OpenRow(row);
    const ReviewCaseFiles files = Review().Model().FilesOf(Review().Shown()[size_t(row)]);
    ASSERT_TRUE(files.lesion);
    int cursor[3];
    Display().GetCursor(cursor);
    EXPECT_EQ(cursor[0], files.lesionVoxel[0]);
    EXPECT_EQ(cursor[1], files.lesionVoxel[1]);
    EXPECT_EQ(cursor[2], files.lesionVoxel[2]);
    EXPECT_NE(Review().StatusText().find("worst lesion: missed reference lesion 1"), std::string::npos)
        << Review().StatusText();
    // The label was found in the reference only: still selected, so the slot shows it.
    uint8_t value = 0;
    window->session.Volume(0)->GetLabel(cursor[0], cursor[1], cursor[2], &value);
    EXPECT_EQ(value, 2);
    // The status map in the third slot: the missed lesion's voxel is coded 2.
    ASSERT_EQ(window->session.study.Count(), 3) << Review().StatusText();
    window->session.Volume(2)->GetLabel(cursor[0], cursor[1], cursor[2], &value);
    EXPECT_EQ(value, 2);

    // The lesion list: a click moves the cursor to that lesion.
    ASSERT_EQ(Review().lesionList->size(), 1);
    EXPECT_EQ(std::string(Review().lesionList->text(1)).rfind("FN reference 1: ", 0), 0u);
    Display().SetCursor(0, 0, 0);
    Review().lesionList->value(1);
    Review().lesionList->do_callback();
    Display().GetCursor(cursor);
    EXPECT_EQ(cursor[0], files.lesionVoxel[0]);
    EXPECT_EQ(cursor[1], files.lesionVoxel[1]);
    EXPECT_EQ(cursor[2], files.lesionVoxel[2]);
}

// One case made for its lesions: in the reference two boxes of label 1 (A
// and B), in the prediction a box overlapping A shifted by one voxel and a
// box far from both.  With overlap:1, A is detected (TP, its prediction's
// extra column is "matched"), B missed (FN), the far box a false positive.
// Opened from the Review window, the slices show the status map in the
// palette's colours, and the 3D view has one surface per status in them.
TEST_F(ReviewWindowTest, LesionsShowInTheirStatusColoursInTheSlicesAndIn3D)
{
    const int d[3] = {32, 32, 12};
    const auto write = [&](const std::string& path, const std::vector<std::array<int, 6>>& boxes) {
        ImageFile image;
        for (int a = 0; a < 3; ++a)
            image.dims[a] = d[a];
        image.type = VoxelType::kUInt8;
        image.voxels = AllocateZeroed<uint8_t>(size_t(d[0]) * d[1] * d[2]);
        for (const auto& b : boxes)
            for (int z = b[4]; z < b[5]; ++z)
                for (int y = b[2]; y < b[3]; ++y)
                    for (int x = b[0]; x < b[1]; ++x)
                        image.voxels.get()[x + d[0] * (y + d[1] * z)] = 1;
        std::string error;
        ASSERT_TRUE(WriteNifti(path, image, error)) << error;
    };
    const std::string folder = dir_->File("status");
    std::filesystem::create_directories(folder);
    write(folder + "/ref.nii", {{4, 10, 4, 10, 3, 9}, {20, 26, 4, 10, 3, 9}});
    write(folder + "/pred.nii", {{5, 11, 4, 10, 3, 9}, {12, 17, 20, 26, 3, 9}});
    test::WriteText(folder + "/cases.csv", "case,reference,prediction\nsolo,ref.nii,pred.nii\n");
    const std::string run = folder + "/run";
    ASSERT_EQ(test::RunEval({"-q", "-o", run, "--manifest", folder + "/cases.csv", "--lesions", "overlap:1",
                             "--lesion-maps"})
                  .status,
              0);
    ASSERT_TRUE(window->OpenEvaluation(run));
    ASSERT_EQ(Review().Shown().size(), 1u);
    Display().SetLabelOpacity(255);
    Review().OpenRow(0);
    Settle();
    EXPECT_NE(Review().StatusText().find("lesions coloured by status"), std::string::npos) << Review().StatusText();
    EXPECT_TRUE(Review().lesionMapButton->active());
    // The worst lesion (the missed B) is the highlighted line, and the cursor is on it.
    ASSERT_EQ(Review().lesionList->size(), 4);  // A, B, the prediction of A, the false one
    ASSERT_GT(Review().lesionList->value(), 0);
    EXPECT_EQ(std::string(Review().lesionList->text(Review().lesionList->value())).rfind("FN reference", 0), 0u);
    int cursor[3];
    Display().GetCursor(cursor);
    EXPECT_EQ(cursor[2], 6);

    // The XY view through z = 6, read back from the screen (away from the
    // crosshair through the cursor, at B's centroid (22.5, 6.5) rounded).
    Window2D* xy = window->sliceViews[VIEW_XY];
    ASSERT_EQ(window->session.Displayed(), window->session.Volume(2));
    ASSERT_EQ(xy->Fields().current_slice, 6);
    Fl_Window* top = window->mainWindow;
    top->make_current();
    std::vector<uchar> screen(size_t(top->w()) * top->h() * 3);
    fl_read_image(screen.data(), 0, 0, top->w(), top->h());
    const auto pixel = [&](int x, int y) {
        const SliceViewData& f = xy->Fields();
        const double wx = (x + 0.5) * f.spacing_x, wy = (y + 0.5) * f.spacing_y;
        const int ex = int(std::floor((wx - (f.center_x - xy->w() / (2.0 * f.zoom))) * f.zoom));
        const int ey = int(std::floor(((f.center_y + xy->h() / (2.0 * f.zoom)) - wy) * f.zoom));
        const size_t i = (size_t(xy->y() + ey) * top->w() + size_t(xy->x() + ex)) * 3;
        return std::array<int, 3>{screen[i], screen[i + 1], screen[i + 2]};
    };
    const auto colour = [](uint8_t code) {
        for (const LesionStatusColour& c : LesionStatusPalette())
            if (c.code == code)
                return std::array<int, 3>{c.rgb[0], c.rgb[1], c.rgb[2]};
        return std::array<int, 3>{-1, -1, -1};
    };
    const struct {
        int x, y;
        uint8_t code;
    } voxels[] = {{6, 5, 1}, {8, 9, 1}, {10, 5, 4}, {21, 5, 2}, {25, 9, 2}, {14, 24, 3}, {13, 21, 3}};
    for (const auto& v : voxels) {
        uint8_t map = 0;
        window->session.Volume(2)->GetLabel(v.x, v.y, 6, &map);
        EXPECT_EQ(map, v.code) << v.x << "," << v.y;
        EXPECT_EQ(pixel(v.x, v.y), colour(v.code)) << v.x << "," << v.y;
    }
    // Outside every lesion: grey, none of the palette's colours.
    const std::array<int, 3> outside = pixel(28, 28);
    EXPECT_EQ(outside[0], outside[1]);
    EXPECT_EQ(outside[1], outside[2]);

    // The 3D view: slots 1 to 3 the detected, missed and false lesions,
    // each vertex in its status colour.
    const SurfaceSet& set = window->view3D->Surfaces();
    const std::vector<std::vector<uint8_t>> expected = {{1, 4}, {2}, {3}};
    for (int slot = 1; slot <= 3; ++slot) {
        const SurfaceMesh& mesh = set.Slot(slot);
        ASSERT_FALSE(mesh.Empty()) << slot;
        std::vector<uint8_t> codes(size_t(mesh.PointCount()));
        VertexCodes(*set.Source(slot), mesh.points.data(), codes.size(), codes.data());
        std::set<uint8_t> seen(codes.begin(), codes.end());
        EXPECT_EQ(std::vector<uint8_t>(seen.begin(), seen.end()), expected[size_t(slot - 1)]) << slot;
        for (uint8_t code : seen)
            for (int k = 0; k < 3; ++k)
                EXPECT_FLOAT_EQ(set.ColorEntry(code)[k], colour(code)[size_t(k)] / 255.0f) << slot;
    }
    EXPECT_EQ(window->view3D->DisplayMode(), 3);
    // And as drawn: the view holds lit pixels of each status's hue.
    const Window3D* view3D = window->view3D;
    for (uint8_t code : {1, 2, 3}) {
        const std::array<int, 3> c = colour(code);
        const double cn = std::sqrt(double(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]));
        int matching = 0;
        for (int ey = 0; ey < view3D->h(); ++ey)
            for (int ex = 0; ex < view3D->w(); ++ex) {
                const size_t i = (size_t(view3D->y() + ey) * top->w() + size_t(view3D->x() + ex)) * 3;
                const double p[3] = {double(screen[i]), double(screen[i + 1]), double(screen[i + 2])};
                const double pn = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
                if (pn > 60 && (p[0] * c[0] + p[1] * c[1] + p[2] * c[2]) / (pn * cn) > 0.995)
                    ++matching;
            }
        EXPECT_GT(matching, 5) << "status " << int(code);
    }

    // Zoomed in on the middle of the XY slice with a right drag, far from
    // the FP component.
    const float fitZoom = xy->Fields().zoom, yzZoom = window->sliceViews[VIEW_YZ]->Fields().zoom;
    MouseEvent(xy, FL_PUSH, 80, 100, FL_RIGHT_MOUSE);
    MouseEvent(xy, FL_DRAG, 80, 40, FL_RIGHT_MOUSE);
    MouseEvent(xy, FL_RELEASE, 80, 40, FL_RIGHT_MOUSE);
    ASSERT_GT(xy->Fields().zoom, 4 * fitZoom);
    // A click on the FP line: highlighted, the cursor in that component,
    // and the XY view, which no longer showed it, shows its whole slice.
    const int fpLine = [&] {
        for (int i = 1; i <= Review().lesionList->size(); ++i)
            if (std::string(Review().lesionList->text(i)).rfind("FP", 0) == 0)
                return i;
        return -1;
    }();
    ASSERT_GT(fpLine, 0);
    Review().lesionList->value(fpLine);
    Review().lesionList->do_callback();
    EXPECT_EQ(Review().lesionList->value(), fpLine);
    Display().GetCursor(cursor);
    EXPECT_EQ(cursor[0], 14);
    EXPECT_EQ(cursor[1], 23);  // the centroid (14, 22.5, 5.5) rounded
    EXPECT_FLOAT_EQ(xy->Fields().zoom, fitZoom);
    EXPECT_FLOAT_EQ(window->sliceViews[VIEW_YZ]->Fields().zoom, yzZoom);  // it was not zoomed

    // Off: the slices on the reference (the worst lesion is the missed B),
    // the 3D view on the prediction's surface coloured by signed distance.
    Review().lesionMapButton->value(0);
    Review().lesionMapButton->do_callback();
    EXPECT_EQ(window->session.Displayed(), window->session.Volume(0));
    EXPECT_EQ(Review().StatusText().rfind("The slices show the reference, ", 0), 0u) << Review().StatusText();
    EXPECT_TRUE(set.Slot(2).Empty());
    float codeColours[256][3];
    BuildColorTable(codeColours);
    EXPECT_FLOAT_EQ(set.ColorEntry(64)[0], codeColours[64][0]);
    int after[3];
    Display().GetCursor(after);
    EXPECT_EQ(after[0], 14);  // the cursor stays
    EXPECT_EQ(after[1], 23);
}

// Another method's run of the same cases: "Prediction" chooses whose
// prediction goes into the second slot.
TEST_F(ReviewWindowTest, APredictionOfAnotherRun)
{
    const std::string runB = dir_->File("run_b");
    ASSERT_EQ(test::RunEval({"-q", "-o", runB, "--manifest", Data() + "/manifest_b.csv"}).status, 1);
    ASSERT_TRUE(window->OpenEvaluation(Run()));
    EXPECT_FALSE(Review().AddRun(Data()));  // not a run
    ASSERT_TRUE(Review().AddRun(runB));
    EXPECT_EQ(Review().predictionChoice->value(), 1);
    int row = -1;
    for (int r = 0; r < int(Review().Shown().size()) && row < 0; ++r)
        if (Review().CellText(r, 0) == "case001")
            row = r;
    ASSERT_GE(row, 0);
    Review().OpenRow(row);
    EXPECT_NE(Review().StatusText().find("(prediction of run_b)"), std::string::npos) << Review().StatusText();
    ImageFile b, a;
    std::string error;
    ASSERT_TRUE(ReadImageFile(Data() + "/prediction_b/case001.nii.gz", b, error)) << error;
    ASSERT_TRUE(ReadImageFile(Data() + "/prediction/case001.nii.gz", a, error)) << error;
    const auto differences = [&](const ImageFile& f) {
        int differ = 0;
        for (int z = 0; z < 20; ++z)
            for (int y = 0; y < 36; ++y)
                for (int x = 0; x < 40; ++x) {
                    uint8_t label = 0;
                    window->session.Volume(1)->GetLabel(x, y, z, &label);
                    differ += label != f.Data<uint8_t>()[x + 40 * (y + 36 * z)];
                }
        return differ;
    };
    EXPECT_EQ(differences(b), 0);
    EXPECT_GT(differences(a), 0);  // the methods differ, or the check proves nothing
    // Back to this run's prediction.
    Review().predictionChoice->value(0);
    Review().OpenRow(row);
    EXPECT_EQ(differences(a), 0);
}

// `zepris --review RUN RUN2 ...` through the program's argument reader and
// the window: the first run that reads is reviewed, the others added as
// "Add run..." adds them, one line for each folder that is not a run.
TEST_F(ReviewWindowTest, RunsFromTheCommandLine)
{
    const std::string runB = dir_->File("cli_run_b"), missing = dir_->File("gone");
    ASSERT_EQ(test::RunEval({"-q", "-o", runB, "--manifest", Data() + "/manifest_b.csv"}).status, 1);
    const std::vector<std::string> args = {"zepris", "--review", missing, Run(), runB, Data()};
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    ProgramArguments arguments;
    std::string error;
    ASSERT_TRUE(ParseProgramArguments(int(argv.size()), argv.data(), arguments, error)) << error;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(window->OpenEvaluations(arguments.review));
    const std::string lines = testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines, "cannot read " + missing + "/summary.json: No such file or directory\ncannot read " + Data() +
                         "/summary.json: No such file or directory\n");
    EXPECT_EQ(Review().Model().RunNames(), (std::vector<std::string>{"run", "cli_run_b"}));
    EXPECT_EQ(Review().predictionChoice->size() - 1, 2);
    EXPECT_EQ(Review().predictionChoice->value(), 0);  // cases open with the reviewed run's prediction
    EXPECT_NE(Review().StatusText().find("\"Prediction\" chooses among run, cli_run_b; not added (not a run of "
                                         "these cases): " +
                                         Data()),
              std::string::npos)
        << Review().StatusText();
    EXPECT_NE(Review().StatusText().find("Enter or a double click opens a row"), std::string::npos);
    // The keys go to the table: Enter opens its top row.
    EXPECT_EQ(Fl::focus(), Review().TableWidget());
    // The window leaves the slice views in sight: a case opened from it is seen.
    Settle();
    const Fl_Window* review = Review().window;
    for (const Window2D* view : window->sliceViews) {
        const int vx = window->mainWindow->x() + view->x(), vy = window->mainWindow->y() + view->y();
        const bool apart = review->x() >= vx + view->w() || review->x() + review->w() <= vx ||
                           review->y() >= vy + view->h() || review->y() + review->h() <= vy;
        EXPECT_TRUE(apart) << "review at " << review->x() << "," << review->y() << " over the view at " << vx << ","
                           << vy;
    }
    // Enter opens the worst row, case000 label 2, which the prediction
    // misses: the slices show the reference, whose label is at the cursor.
    ASSERT_EQ(Review().CellText(0, 0) + " " + Review().CellText(0, 1) + " " + Review().CellText(0, 2),
              "case000 2 test empty");
    TableKey(FL_Enter);
    EXPECT_EQ(Review().Current(), 0);
    EXPECT_EQ(window->session.Displayed(), window->session.Volume(0));
    int cursor[3];
    Display().GetCursor(cursor);
    uint8_t value = 0;
    window->session.Displayed()->GetLabel(cursor[0], cursor[1], cursor[2], &value);
    EXPECT_EQ(value, 2);
    EXPECT_NE(Review().StatusText().find("the slices show the reference"), std::string::npos) << Review().StatusText();
    // A run of other cases is refused too.
    const std::string strangers = dir_->File("strangers");
    test::WriteText(Data() + "/strangers.csv",
                    "case,reference,prediction\nother,reference/case000.nii.gz,prediction/case000.nii.gz\n");
    ASSERT_EQ(test::RunEval({"-q", "-o", strangers + "/run", "--manifest", Data() + "/strangers.csv"}).status, 0);
    std::string why;
    EXPECT_FALSE(Review().AddRun(strangers + "/run", why));
    EXPECT_EQ(why, strangers + "/run has none of the cases of run");
    // Nothing that reads: false, and the window as it was.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(window->OpenEvaluations({missing}));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(Review().Model().RunNames().size(), 2u);
    // Quit closes the Review window too, so that the program ends.
    ASSERT_TRUE(Review().window->shown());
    window->Quit();
    EXPECT_FALSE(Review().window->shown());
}

// The real program with those arguments: one line on the error stream for
// each folder that is not a run, and the window stays up until told to go.
TEST_F(ReviewWindowTest, TheProgramSaysOneLinePerFolderThatIsNotARun)
{
    const std::string missing = dir_->File("gone"), err = dir_->File("program.err");
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const std::string run = Run(), data = Data();
    const char* argv[] = {ZEPRIS_EXE, "--review", missing.c_str(), run.c_str(), data.c_str(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, ZEPRIS_EXE, &files, nullptr, const_cast<char**>(argv), environ), 0);
    posix_spawn_file_actions_destroy(&files);
    const std::string expected = "cannot read " + missing + "/summary.json: No such file or directory\ncannot read " +
                                 data + "/summary.json: No such file or directory\n";
    std::string text;
    for (int i = 0; i < 400 && text.size() < expected.size(); ++i) {
        usleep(50 * 1000);
        text = test::ReadText(err);
    }
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0) << "the program ended: " << text;
    kill(pid, SIGTERM);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_EQ(text, expected);
}

TEST_F(ReviewWindowTest, AFolderThatIsNotARunLeavesTheWindowAsItWas)
{
    ASSERT_TRUE(window->OpenEvaluation(Run()));
    const size_t rows = Review().Shown().size();
    EXPECT_FALSE(window->OpenEvaluation(Data()));
    EXPECT_EQ(Review().StatusText(),
              "Cannot open the run: cannot read " + Data() + "/summary.json: No such file or directory");
    EXPECT_EQ(Review().Shown().size(), rows);
    EXPECT_EQ(std::string(window->statusOutput->value()).rfind("Cannot open the run: cannot read ", 0), 0u);
}

}  // namespace
}  // namespace zepris
