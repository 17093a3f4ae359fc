// The main window's part of reviewing a run: opening the Review window on a
// run folder, and loading one of its cases with the cursor where the pair
// disagrees most.
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Output.H>
#include <FL/Fl_Slider.H>
#include <FL/Fl_Window.H>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

#include "Callbacks.h"
#include "ColorScale.h"
#include "MainWindow.h"
#include "MeasuresWidgets.h"
#include "evaluation/LabelView.h"
#include "evaluation/PlacedDistances.h"
#include "session/LesionStatusColours.h"
#include "session/NeutralGrey.h"
#include "view3d/Window3D.h"
#include "views/Window2D.h"

namespace zepris {

namespace {

const char kNeutralGreyName[] = "neutral-grey.nii";

bool LabelValue(const std::string& text, int& value)
{
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || !end || *end != '\0' || v < 1 || v > 255)
        return false;
    value = int(v);
    return true;
}

}  // namespace

void MenuOpenEvaluation(MainWindow& owner)
{
    owner.PlaceReviewWindow();
    owner.reviewWindow->Show();
    owner.reviewWindow->ChooseRun();
}

void MainWindow::PlaceReviewWindow()
{
    Fl_Window* review = reviewWindow->window;
    if (review->shown())
        return;  // where the user left it
    int X = 0, Y = 0, W = 0, H = 0;
    Fl::screen_work_area(X, Y, W, H, mainWindow->x(), mainWindow->y());
    const int gap = 30;  // room for a title bar
    const int right = mainWindow->x() + mainWindow->w() + 8, below = mainWindow->y() + mainWindow->h() + gap;
    if (right + review->w() <= X + W) {
        review->position(right, mainWindow->y());
    } else if (below + review->h() <= Y + H) {
        review->position(mainWindow->x(), below);
    } else {
        // At the screen's right edge under the slice views (and their
        // "reset view" row), which stay in sight.
        const int views = mainWindow->y() + resetViewButtons[0]->y() + resetViewButtons[0]->h() + gap;
        review->position(std::max(X, X + W - review->w()), std::max(Y, std::min(views, Y + H - review->h())));
    }
}

bool MainWindow::OpenEvaluation(const std::string& folder)
{
    PlaceReviewWindow();
    reviewWindow->Show();
    std::string error;
    if (!reviewWindow->OpenRun(folder, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        statusOutput->value(("Cannot open the run: " + error).c_str());
        return false;
    }
    return true;
}

void MainWindow::BringCursorIntoViews()
{
    int cursor[3];
    session.display.GetCursor(cursor);
    for (Window2D* view : sliceViews) {
        if (!view->Initialised())
            continue;
        const SliceViewData& f = view->Fields();
        const float wx = (float(cursor[f.width_axis]) + 0.5f) * f.spacing_x;
        const float wy = (float(cursor[f.height_axis]) + 0.5f) * f.spacing_y;
        const float halfW = float(view->w()) / (2.0f * f.zoom), halfH = float(view->h()) / (2.0f * f.zoom);
        if (std::fabs(wx - f.center_x) > halfW || std::fabs(wy - f.center_y) > halfH) {
            view->ResetView();
            view->redraw();
        }
    }
}

bool MainWindow::OpenEvaluations(const std::vector<std::string>& folders)
{
    size_t opened = 0;
    while (opened < folders.size() && !OpenEvaluation(folders[opened]))
        ++opened;  // OpenEvaluation has said why
    if (opened == folders.size())
        return false;
    const std::vector<std::string> others(folders.begin() + std::ptrdiff_t(opened) + 1, folders.end());
    for (const std::string& line : reviewWindow->AddRuns(others))
        std::fprintf(stderr, "%s\n", line.c_str());
    return true;
}

void MainWindow::RemoveReviewScratch()
{
    if (reviewScratch.empty())
        return;
    std::remove((reviewScratch + "/" + kNeutralGreyName).c_str());
    rmdir(reviewScratch.c_str());
    reviewScratch.clear();
}

bool MainWindow::OpenReviewCase(const ReviewCaseFiles& files, const std::string& label, std::string& message)
{
    message.clear();
    std::string grey = files.image;
    if (grey.empty()) {
        if (reviewScratch.empty()) {
            const char* tmp = std::getenv("TMPDIR");
            std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zepris-review-XXXXXX";
            if (mkdtemp(pattern.data()))
                reviewScratch = pattern;
        }
        std::string error;
        grey = reviewScratch + "/" + kNeutralGreyName;
        if (reviewScratch.empty() || !WriteNeutralGrey(files.reference, grey, error)) {
            message = error.empty() ? "no folder for a neutral grey image" : error;
            return false;
        }
        message = "no grey image in the run's manifest: shown on a neutral grey volume of the reference's grid";
    }
    session.StopBackgroundWork();
    reviewLesionMap = nullptr;
    reviewLabel = 0;
    reviewShownSlot = 1;
    lesionMapShown = false;
    std::vector<std::string> loaded = {grey, files.reference, files.prediction};
    if (!files.lesionMap.empty())
        loaded.push_back(files.lesionMap);  // the third slot: lesions by status
    OpenFiles(loaded, -1);
    const std::string status = statusOutput->value() ? statusOutput->value() : "";
    if (session.study.Count() < 2 || status.rfind("Loading failed", 0) == 0) {
        message = status.empty() ? "the case's files did not load" : status;
        return false;
    }
    if (!files.lesionMap.empty() && session.study.Count() >= 3 && session.Volume(2)) {
        ApplyLesionStatusColours(*session.Volume(2));
        reviewLesionMap = session.Volume(2);
    }
    int value = 0;
    if (!LabelValue(label, value)) {
        message += std::string(message.empty() ? "" : "; ") + "the region " + label + " has no one label to place";
        return true;
    }
    if (!SelectPair(0, 1, value)) {
        message += std::string(message.empty() ? "" : "; ") + "neither image holds label " + label;
        return true;
    }
    auto distances = std::make_shared<evaluation::PlacedDistances>();
    std::string error;
    if (evaluation::ComputePlacedDistances(evaluation::ViewOfLabels(*session.Volume(0)),
                                           evaluation::ViewOfLabels(*session.Volume(1)), {value}, 0, nullptr,
                                           *distances, error) != 1) {
        message += std::string(message.empty() ? "" : "; ") + "the pair could not be measured: " + error;
        return true;
    }
    MeasuresResults& m = session.measures;
    m.shownReference = 0;
    m.shownTest = 1;
    m.shownLabel = value;
    m.shownDistances = distances;
    reviewLabel = value;
    // With the lesion map to show, its surfaces replace the signed-distance
    // one (not built, then), and the cursor goes to the worst lesion.
    const bool withMap = reviewLesionMap && reviewWindow->lesionMapButton->value() != 0;
    if (!withMap)
        ShowDisagreement();
    evaluation::LargestPlace place;
    const bool placed = evaluation::FindLargestDistance(*distances, place);
    std::string where = placed ? "largest distance " + CellNumber(place.distance, 3) + " mm at voxel (" +
                                     std::to_string(place.x) + ", " + std::to_string(place.y) + ", " +
                                     std::to_string(place.z) + ") on the " +
                                     (place.onReference ? "reference" : "prediction") + " boundary"
                               : "no boundary to place the cursor on";
    if (files.lesion) {
        // Lesion-wise results: the cursor goes to the worst lesion instead.
        int voxel[3];
        for (int a = 0; a < 3; ++a)
            voxel[a] = std::max(0, std::min(session.viewDims[a] - 1, files.lesionVoxel[a]));
        session.display.SetCursor(voxel[0], voxel[1], voxel[2]);
        SyncSliceScrollbars();
        RedrawViews();
        where = "worst lesion: " + files.lesionText + " at voxel (" + std::to_string(voxel[0]) + ", " +
                std::to_string(voxel[1]) + ", " + std::to_string(voxel[2]) + "); " + where;
    }
    // The slices show the image whose boundary holds the place: a missed
    // part is seen on the reference, an extra one on the prediction.
    reviewShownSlot = (files.lesion ? files.lesionOnReference : placed && place.onReference) ? 0 : 1;
    std::string mapProblem;
    if (withMap && ShowLesionMap(true, mapProblem)) {
        where += "; lesions coloured by status (TP, FN, FP) in the slices and the 3D view";
    } else {
        if (withMap) {
            int cursor[3];
            session.display.GetCursor(cursor);
            ShowDisagreement();
            session.display.SetCursor(cursor[0], cursor[1], cursor[2]);
            SyncSliceScrollbars();
            where += "; " + mapProblem;
        }
        ShowReviewSlot();
        where += reviewShownSlot == 0 ? "; the slices show the reference" : "; the slices show the prediction";
    }
    OverlayResult2D();
    if (!files.lesionMap.empty() && !reviewLesionMap)
        message += std::string(message.empty() ? "" : "; ") + "the lesion map did not load";
    message = where + (message.empty() ? "" : "; " + message);
    statusOutput->value(("Review: " + where).c_str());
    return true;
}

void MainWindow::ShowReviewSlot()
{
    if (session.study.Count() <= reviewShownSlot || imageSelector->value() == reviewShownSlot)
        return;
    imageSelector->value(reviewShownSlot);
    ReadSelection();
    ReloadSliceViews();
    ShowDisplayedImageName();
    RedrawViews();
}

bool MainWindow::ShowLesionMap(bool on, std::string& message)
{
    message.clear();
    LabelVolume* map = session.study.Count() >= 3 ? session.Volume(2) : nullptr;
    if (!reviewLesionMap || map != reviewLesionMap) {
        message = "no lesion map of this case (a run made with zepris-eval --lesion-maps has them)";
        return false;
    }
    int cursor[3];
    session.display.GetCursor(cursor);
    if (!on) {
        lesionMapShown = false;
        if (reviewLabel > 0 && SelectPair(0, 1, reviewLabel)) {
            ShowDisagreement();  // moves the cursor to the largest distance: put it back
            session.display.SetCursor(cursor[0], cursor[1], cursor[2]);
            SyncSliceScrollbars();
            ShowReviewSlot();
        }
        RedrawViews();
        message = std::string("The slices show the ") + (reviewShownSlot == 0 ? "reference" : "prediction") +
                  ", the 3D view the prediction's signed distance to the reference.";
        return true;
    }
    imageSelector->value(2);
    ReadSelection();
    ReloadSliceViews();
    ShowDisplayedImageName();
    // One surface per status, in the map's colours.
    view3D->ResetCamera();
    view3D->ClearSurfaces();
    int64_t voxels[3] = {0, 0, 0};
    for (int slot = 1; slot <= 3; ++slot) {
        LabelVolume* result = session.resultVolumes[size_t(slot - 1)].get();
        voxels[slot - 1] = result ? PaintLesionStatus(*map, LesionSurfaceCodes(slot), *result) : -1;
        if (voxels[slot - 1] < 0) {
            message = "the lesion map's grid is not the study's: no surfaces";
            break;
        }
        view3D->BuildSurface(*result, slot);
    }
    float table[256][3];
    LesionStatusSurfaceTable(table);
    view3D->SetSurfaceColours(table);
    view3D->SetDisplayMode(3);
    updateColorButton->deactivate();
    colorScale->SetMode(PALETTE_LESION_STATUS);
    const char* const captions[5] = {"", "TP detected", "FN missed", "FP false positive", ""};
    for (int i = 0; i < 5; ++i)
        legendCaptions[i]->copy_label(captions[i]);
    colorScale->redraw();
    session.display.SetCursor(cursor[0], cursor[1], cursor[2]);
    SyncSliceScrollbars();
    RedrawViews();
    mainWindow->redraw();
    lesionMapShown = true;
    if (message.empty())
        message = "The slices show the lesion map, the 3D view one surface per status (TP, FN, FP).";
    return true;
}

}  // namespace zepris
