// The 2D commands: the slice measures run on the slice and orientation that
// the direction buttons choose, shown in the result view.
//
// The slice is the one through the display cursor along the fixed axis of
// the chosen orientation (the matching slice scrollbar always holds that
// cursor component).  A = the current label in "Image 1", B = in "Image  2".
// The callbacks have checked the busy flag, HelpMode and the guard, and hold
// the busy flag while these run.
#include <FL/Fl_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Output.H>
#include <FL/Fl_Slider.H>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Commands.h"
#include "FieldText.h"
#include "MainWindow.h"
#include "ProgressPanel.h"
#include "UserDialogs.h"
#include "metrics2d/ContourComplexity.h"
#include "metrics2d/SliceDistance.h"
#include "metrics2d/SliceOverlap.h"
#include "metrics2d/SliceWork.h"
#include "metrics3d/StudySlots.h"
#include "views/Segimage.h"
#include "views/ViewState.h"

namespace zepris {

namespace {

// The orientation whose direction button is on ("YZ" 0, "XZ" 1, "XY" 2).
int ChosenOrientation(const MainWindow& m)
{
    for (int orientation : {VIEW_YZ, VIEW_XZ, VIEW_XY})
        if (m.directionButtons[orientation] && m.directionButtons[orientation]->value())
            return orientation;
    return VIEW_XY;
}

// The labels of slot `slot` on the chosen slice; false when the slot holds
// no loaded segmentation or the cursor is outside it.
bool ReadSlice(const MainWindow& m, int slot, int orientation, LabelSlice& out)
{
    if (slot < 0 || slot >= m.session.volumeCount || size_t(slot) >= m.session.volumes.size() ||
        !m.session.volumes[size_t(slot)])
        return false;
    int cursor[3];
    m.session.display.GetCursor(cursor);
    return GetSliceLabels(*m.session.volumes[size_t(slot)], orientation, cursor[orientation], out) == 1;
}

// The slices of "Image 1" and "Image  2", of one size.
bool ReadImagePair(MainWindow& m, int orientation, LabelSlice& a, LabelSlice& b)
{
    m.ReadSelection();
    const Selection& chosen = m.session.selection;
    return ReadSlice(m, chosen.image1, orientation, a) && ReadSlice(m, chosen.image2, orientation, b) &&
           a.width == b.width && a.height == b.height;
}

// The slice of the image that the image selector shows.
bool ReadSelectedImage(MainWindow& m, int orientation, LabelSlice& out)
{
    m.ReadSelection();
    return ReadSlice(m, m.session.selection.displayed, orientation, out);
}

// Registers the result view with the orientation and sizes it for its
// slices: always when `always`, otherwise only when the orientation changed
// (or the view has not been sized yet).  False when there is nothing to size
// it for.
bool PrepareResultView(MainWindow& m, int orientation, bool always)
{
    Segimage& view = *m.resultView;
    if (always || view.Id() != orientation || !view.Initialised()) {
        view.Register(orientation);
        view.InitSlice();
    }
    return view.Initialised();
}

// Shows the result image (the label overlay on or off), reloads the view's
// slice and redraws everything.
void ShowResult(MainWindow& m, bool overlay)
{
    Segimage& view = *m.resultView;
    view.SetHasResult(true);
    view.SetShowOverlay(overlay);
    view.GetCurrentSlice();
    view.redraw();
    m.RedrawViews();
}

// A measure that could not run leaves no picture: the view goes black.
void ShowNoResult(MainWindow& m)
{
    m.resultView->SetHasResult(false);
    m.resultView->SetShowOverlay(false);
    m.resultView->redraw();
    m.RedrawViews();
}

// A contour measure's three texts (perimeter, area, ratio) into `fields`
// and its result image shown, or the view black when it could not run.
void ShowContourResult(MainWindow& m, const ContourResult& r, Fl_Output* const (&fields)[3])
{
    if (r.status != 1) {
        ShowNoResult(m);
        return;
    }
    SetFieldText(fields[0], r.perimeter_text);
    SetFieldText(fields[1], r.area_text);
    SetFieldText(fields[2], r.ratio_text);
    ShowResult(m, false);
}

// Steps of the progress bar during one distance map: 10 pixels each.
const int kBarSteps = ProgressPanel::kBarWidth / 10;

// The distance map's progress on the panel: the status texts as they come,
// and the rows (one step each) gathered into at most kBarSteps steps of the
// bar, each of which lets the toolkit handle pending events.  Handling
// events after every row costs more than the map itself on large slices;
// with this many steps the windows still repaint while the map runs.
ProgressSink CoarseProgress(ProgressPanel& panel)
{
    struct Count {
        int rows = 0;   // steps announced
        int done = 0;   // steps reported
        int shown = 0;  // steps passed to the panel
    };
    auto count = std::make_shared<Count>();
    ProgressSink sink;
    sink.begin = [&panel, count](int steps) {
        *count = Count{steps, 0, 0};
        panel.Begin(std::min(steps, kBarSteps));
    };
    sink.status = [&panel](const std::string& text) { panel.Status(text); };
    sink.step = [&panel, count]() {
        ++count->done;
        const int bar = std::min(count->rows, kBarSteps);
        const int due = count->rows > 0 ? int(int64_t(count->done) * bar / count->rows) : 0;
        for (; count->shown < due; ++count->shown)
            panel.Step();
    };
    sink.end = [&panel]() { panel.End(); };
    return sink;
}

// "Overlay Result" on the chosen slice: the map into the result view's work,
// the three fields; `a` and `b` receive the two slices.  False when it could
// not run.
bool RunOverlap(MainWindow& m, int orientation, LabelSlice& a, LabelSlice& b)
{
    if (!PrepareResultView(m, orientation, false) || !ReadImagePair(m, orientation, a, b))
        return false;
    const OverlapResult r =
        ComputeOverlap(a.width, a.height, a.Data(), b.Data(), m.session.selection.label,
                       static_cast<int>(m.optionsWindow->SelectedOverlapFormula()), m.resultView->Work());
    if (r.status != 1)
        return false;
    SetFieldText(m.union2DOutput, r.union_text);
    SetFieldText(m.intersection2DOutput, r.intersection_text);
    SetFieldText(m.overlapRatio2DOutput, r.ratio_text);
    return true;
}

// The study's segmentations on the chosen slice, in slot order (user u owns
// slots u * segsPerUser to u * segsPerUser + segsPerUser - 1).  False when
// the study does not name users and segmentations, or names more than are
// loaded.
bool ReadStudySlices(const MainWindow& m, int orientation, std::vector<LabelSlice>& slices,
                     std::vector<const uint8_t*>& pointers)
{
    if (m.session.userCount < 1 || m.session.segsPerUser < 1 ||
        m.session.userCount * m.session.segsPerUser > m.session.volumeCount)
        return false;
    slices.resize(size_t(m.session.userCount) * size_t(m.session.segsPerUser));
    pointers.clear();
    for (size_t i = 0; i < slices.size(); ++i) {
        if (!ReadSlice(m, int(i), orientation, slices[i]) || slices[i].width != slices[0].width ||
            slices[i].height != slices[0].height)
            return false;
        pointers.push_back(slices[i].Data());
    }
    return true;
}

// "Overlay Intra" and "Overlay Inter": the overlap first, then the
// probability map of the study's slices in place of its picture.  Without
// users and segmentations per user (a study loaded without a list) the
// probability field is emptied, the overlap map stays and an error box says
// why.
void RunProbability(MainWindow& m, bool intra)
{
    const int orientation = ChosenOrientation(m);
    LabelSlice a, b;
    if (!RunOverlap(m, orientation, a, b)) {
        ShowNoResult(m);
        return;
    }
    Fl_Output* field = intra ? m.probaIntraOutput : m.probaInterOutput;
    int grouping = 1;
    const std::string problem = UserSlotsProblem(LoadedSlots(m.session.volumes, m.session.volumeCount),
                                                 m.session.userCount, m.session.segsPerUser, grouping);
    std::vector<LabelSlice> slices;
    std::vector<const uint8_t*> pointers;
    ProbabilityResult r;
    if (grouping == 1 && ReadStudySlices(m, orientation, slices, pointers)) {
        const LabelSlice& s = slices[0];
        SliceWork& work = m.resultView->Work();
        r = intra
                ? ComputeProbabilityIntra(s.width, s.height, pointers, m.session.userCount, m.session.segsPerUser,
                                          static_cast<int>(m.intraUserSlider->value()), m.session.selection.label, work)
                : ComputeProbabilityInter(s.width, s.height, pointers, m.session.userCount, m.session.segsPerUser,
                                          m.session.selection.label, work);
    }
    SetFieldText(field, r.status == 1 ? r.text : std::string());
    ShowResult(m, false);
    if (grouping != 1)
        ShowError(std::string(Command(intra ? CMD_OVERLAY_INTRA : CMD_OVERLAY_INTER).label) + ": " + problem);
}

}  // namespace

void MainWindow::OverlayResult2D()
{
    LabelSlice a, b;
    if (RunOverlap(*this, ChosenOrientation(*this), a, b))
        ShowResult(*this, false);
    else
        ShowNoResult(*this);
}

void MainWindow::Overlay2D()
{
    LabelSlice a, b;
    if (!RunOverlap(*this, ChosenOrientation(*this), a, b) ||
        ShowOverlay2D(b.width, b.height, b.Data(), session.selection.label, resultView->Work()) != 1) {
        ShowNoResult(*this);
        return;
    }
    ShowResult(*this, true);
}

void MainWindow::OverlayIntra()
{
    RunProbability(*this, true);
}

void MainWindow::OverlayInter()
{
    RunProbability(*this, false);
}

void MainWindow::Complexity()
{
    const int orientation = ChosenOrientation(*this);
    LabelSlice s;
    ContourResult r;
    if (PrepareResultView(*this, orientation, true) && ReadSelectedImage(*this, orientation, s))
        r = ComputeComplexity(s.width, s.height, s.Data(), session.selection.label, resultView->Work());
    ShowContourResult(*this, r, {perimeterOutput, areaOutput, complexityRatioOutput});
}

void MainWindow::AreaPerimeter()
{
    const int orientation = ChosenOrientation(*this);
    LabelSlice a, b;
    ContourResult r;
    if (PrepareResultView(*this, orientation, true) && ReadImagePair(*this, orientation, a, b))
        r = ComputeAreaPerimeter(a.width, a.height, a.Data(), b.Data(), session.selection.label, resultView->Work());
    ShowContourResult(*this, r, {interPerimeterOutput, nonCommonAreaOutput, areaPerimeterRatioOutput});
}

void MainWindow::Danielsson2D()
{
    const int orientation = ChosenOrientation(*this);
    LabelSlice s;
    int status = -1;
    if (PrepareResultView(*this, orientation, true) && ReadSelectedImage(*this, orientation, s))
        status = ShowDistanceMap2D(s.width, s.height, s.Data(), session.selection.label, resultView->Work(),
                                   CoarseProgress(*progress));
    if (status != 1) {
        ShowNoResult(*this);
        return;
    }
    ShowResult(*this, false);
}

void MainWindow::Hausdorff2D()
{
    const int orientation = ChosenOrientation(*this);
    LabelSlice a, b;
    HausdorffResult r;
    if (PrepareResultView(*this, orientation, true) && ReadImagePair(*this, orientation, a, b)) {
        // The panel stays up between the two maps (hiding it repaints the
        // whole main window) and goes once both are done.
        ProgressSink sink = CoarseProgress(*progress);
        sink.end = nullptr;
        r = ComputeHausdorff2D(a.width, a.height, a.Data(), b.Data(), session.selection.label, orientation,
                               resultView->Work(), sink);
        progress->End();
    }
    if (r.status != 1) {
        ShowNoResult(*this);
        return;
    }
    SetFieldText(hausdorffAB2DOutput, r.aToBField);
    SetFieldText(hausdorffBA2DOutput, r.bToAField);
    SetFieldText(hausdorff2DOutput, r.hausdorffField);
    ShowResult(*this, false);
}

}  // namespace zepris
