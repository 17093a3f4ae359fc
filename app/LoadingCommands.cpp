// Loading commands.  The
// volumes are read by the core's loading steps (VoxData/StudyLoader); this
// file keeps the main window in step with them: menus, sliders, views,
// status line and progress panel.
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Output.H>
#include <FL/Fl_Scrollbar.H>
#include <FL/Fl_Slider.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Value_Input.H>
#include <FL/Fl_Value_Output.H>
#include <FL/Fl_Window.H>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Busy.h"
#include "Callbacks.h"
#include "ErrorLineRecorder.h"
#include "FormWidgets.h"
#include "ColorScale.h"
#include "ColorSwatch.h"
#include "FieldText.h"
#include "MainWindow.h"
#include "ProgramArguments.h"
#include "ProgressPanel.h"
#include "UserDialogs.h"
#include "VoxData/Messages.h"
#include "VoxData/ScriptFile.h"
#include "view3d/Window3D.h"
#include "views/Segimage.h"
#include "views/SliceDisplay.h"
#include "views/ViewState.h"
#include "views/Window2D.h"

namespace zepris {

namespace {

void SelectEntry(Fl_Choice* choice, int index)
{
    if (index < choice->size() - 1)
        choice->value(index);
    else if (choice->size() > 1)
        choice->value(choice->size() - 2);
    choice->redraw();
}

}  // namespace

// While a load command runs, the lines written to the error stream are kept
// so that "Loading failed" can say why.  Nested commands share the
// outermost recorder.
class LoadReasonScope {
public:
    explicit LoadReasonScope(MainWindow& window) : window_(window), outer_(window.loadReasons == nullptr)
    {
        if (outer_)
            window_.loadReasons = &recorder_;
    }
    ~LoadReasonScope()
    {
        if (outer_)
            window_.loadReasons = nullptr;
    }
    LoadReasonScope(const LoadReasonScope&) = delete;
    LoadReasonScope& operator=(const LoadReasonScope&) = delete;

private:
    MainWindow& window_;
    bool outer_;
    ErrorLineRecorder recorder_;
};

const char* const kStartLegendCaptions[5] = {"Max  Outside", "Distance Outside", "0", "Distance Inside", "Max inside"};

// ---- Study state ------------------------------------------------------------------

void MainWindow::DiscardStudy()
{
    session.StopBackgroundWork();
    DetachViews();  // before any grid goes
    session.GridsChanged();
    session.ForgetResultSize();
    view3D->FreeVolumeBuffers();
    if (!session.volumes.empty()) {
        for (auto& volume : session.volumes)
            volume->Release(kLabelGrid);
        session.volumes[0]->Release(kGreyGrid);
    }
    imageSelector->bounds(0, -1);
    imageSelector->value(0);
    session.study.Clear();
    session.volumeCount = 0;
    session.averageCounter = 0;
    session.measures = MeasuresResults();
    session.studyListPath.clear();
    ResetStudyDisplay();
    ShowNoStudy();
}

// Views and fields as at start-up: nothing to show, no sizes, no users.
void MainWindow::ShowNoStudy()
{
    for (int axis = 0; axis < 3; ++axis) {
        session.viewDims[axis] = 0;
        sliceScrollbars[axis]->bounds(0, 3);
        sliceScrollbars[axis]->value(0);
        sliceCounters[axis]->value("");
        sliceCounters[axis]->deactivate();
        voxelSizeOutputs[axis]->value(0);
    }
    session.userCount = 0;
    session.segsPerUser = 0;
    userCountOutput->value("");
    segsPerUserOutput->value("");
    intraUserSlider->bounds(0, 1);
    intraUserSlider->value(0);
    SetFieldText(imageNameOutput, "");
    SetFieldText(maxInsInput, "");
    SetFieldText(maxOutInput, "");
    // Without a displayed image the views drop their slices and draw blank;
    // the 3D view draws nothing, as at start-up.
    for (Window2D* view : sliceViews)
        view->InitSlice();
    resultView->InitSlice();
    view3D->SetDisplayMode(0);
    RedrawViews();
    mainWindow->redraw();
}

void MainWindow::ShowDisplayedImageName()
{
    const int slot = static_cast<int>(imageSelector->value());
    SetFieldText(imageNameOutput,
                 slot >= 0 && slot < session.study.Count() ? session.study.names[size_t(slot)] : std::string());
}

void MainWindow::ResetStudyDisplay()
{
    view3D->ClearSurfaces();
    reviewLesionMap = nullptr;  // a reviewed case's map goes with its study
    lesionMapShown = false;
    updateColorButton->deactivate();  // no distance map of the new study yet
    for (Fl_Choice* menu :
         {image1Choice, image2Choice, compareData->image1Choice, compareData->image2Choice, plot->image1Choice,
          plot->image2Choice, colorLabelChoice, plot->label1Choice, plot->label2Choice}) {
        menu->clear();
        menu->redraw();
    }
    std::fill(std::begin(session.labelList), std::end(session.labelList), uint8_t(0));
    for (Fl_Output* output : resultOutputs)
        SetFieldText(output, "");
    // The legend of the previous study's last display goes with it.
    colorScale->SetMode(0);
    for (int i = 0; i < 5; ++i)
        legendCaptions[i]->copy_label(kStartLegendCaptions[i]);
    colorScale->redraw();
    if (measuresWindow)
        measuresWindow->Refresh();
    if (sliceCurves)
        sliceCurves->Update();
}

LoadHooks MainWindow::MakeLoadHooks(bool fromScript)
{
    LoadHooks hooks;
    hooks.statusLine = [this](const std::string& text) {
        if (!loadReasons) {
            statusOutput->value(text.c_str());
            return;
        }
        statusOutput->value(loadReasons->WithReason(text).c_str());
        loadReasons->Clear();
    };
    hooks.progress.status = [this](const std::string& text) {
        progress->Status(text);
        Fl::check();
    };
    if (fromScript)
        hooks.progress.step = [this] { progress->Step(); };
    hooks.greyHeaderRead = [this](const GreyDialogFields& read) {
        greyDialog->SetFields(read);
        session.viewDims[0] = read.dimX;
        session.viewDims[1] = read.dimY;
        session.viewDims[2] = read.dimZ;
    };
    hooks.greyLoaded = [this, fromScript](int slot) {
        AfterGreyLoaded(slot);
        // A study list fills the slot it has just appended: the views show it.
        if (fromScript) {
            imageSelector->value(slot);
            ReadSelection();
        }
    };
    hooks.segmentationLoaded = [this, fromScript](int, const std::string&) {
        if (fromScript)
            RebuildImageMenus();
        AfterSegmentationLoaded();
    };
    return hooks;
}

// The grey loading command of the dialogs: reads the original (first call
// of a study) or appends a slot sharing it.
void MainWindow::LoadGrey(const std::string& path)
{
    session.StopBackgroundWork();
    GreyDialogFields fields = greyDialog->Fields();
    session.viewDims[0] = fields.dimX;
    session.viewDims[1] = fields.dimY;
    session.viewDims[2] = fields.dimZ;
    const bool first = session.loader.firstGrey;
    LoadGreySlot(session.study, path, fields, first, false, MakeLoadHooks(false));
    if (first && !path.empty()) {
        session.loader.originalPath = path;
        session.loader.firstGrey = false;
    }
    if (session.study.Count() == 0)
        ShowNoStudy();  // the sizes read from the dialog belong to no image
}

void MainWindow::AfterGreyLoaded(int slot)
{
    session.GridsChanged();  // the views read the new grids from here on
    session.volumeCount = session.study.Count();
    float spacing[3];
    session.volumes[size_t(slot)]->GetSpacing(spacing);
    for (int a = 0; a < 3; ++a)
        voxelSizeOutputs[a]->value(spacing[a]);
    session.display.SetCursor(0, 0, 0);
    int dims[3];
    session.volumes[0]->GetDims(dims);
    for (int a = 0; a < 3; ++a) {
        sliceScrollbars[a]->bounds(session.viewDims[a] - 1, 0);
        sliceScrollbars[a]->value(0);
        sliceCounters[a]->activate();
        UpdateSliceCounter(a);
    }
    if (session.SizeResultVolumes(dims[0], dims[1], dims[2]))
        view3D->ClearSurfaces();
    imageSelector->maximum(imageSelector->maximum() + 1);
    ReadSelection();
    for (int id = 0; id < 3; ++id) {
        sliceViews[id]->Register(id);
        sliceViews[id]->InitSlice();
    }
    resultView->Register(VIEW_XY);
    resultView->InitSlice();
    RedrawViews();
    mainWindow->redraw();
}

// The segmentation loading command of the dialogs: labels into the slot the
// image selector points at (normally the slot just appended).  The slot
// keeps its menu entry whatever the read gave, so that entry i stays slot i.
void MainWindow::LoadSeg(const std::string& path)
{
    session.StopBackgroundWork();
    if (session.study.Count() > 0 && imageSelector->value() != imageSelector->maximum())
        imageSelector->value(imageSelector->value() + 1);
    const int slot = int(imageSelector->value());
    LoadSegmentationSlot(session.study, slot, path, false, MakeLoadHooks(false));
}

void MainWindow::AfterSegmentationLoaded()
{
    session.GridsChanged();
    ReadSelection();
    for (Window2D* view : sliceViews)
        view->InitSlice();
    resultView->InitSlice();
    RedrawViews();
    mainWindow->redraw();
}

void MainWindow::RebuildImageMenus()
{
    std::vector<std::string> names = session.study.names;
    while (!names.empty() && names.back().empty())
        names.pop_back();
    for (Fl_Choice* menu : {image1Choice, image2Choice, compareData->image1Choice, compareData->image2Choice,
                            plot->image1Choice, plot->image2Choice})
        FillChoice(menu, names);
}

void MainWindow::RebuildLabelMenus()
{
    const std::vector<int> present = PresentLabels(session.study.labelPresence);
    std::vector<std::string> texts;
    char text[32];
    for (int v : present) {
        std::snprintf(text, sizeof text, "Lablel %d", v);
        texts.push_back(text);
    }
    std::fill(std::begin(session.labelList), std::end(session.labelList), uint8_t(0));
    std::copy(present.begin(), present.end(), std::begin(session.labelList));
    for (Fl_Choice* menu : {colorLabelChoice, plot->label1Choice, plot->label2Choice}) {
        FillChoice(menu, texts);
        SelectEntry(menu, 0);
    }
    session.selection.label = present.empty() ? 0 : present[0];
    float rgb[3] = {0.0f, 0.0f, 0.0f};
    if (!session.volumes.empty())
        session.volumes[0]->GetLabelColour(session.selection.label, rgb);
    colorSwatch->SetColour(rgb[0], rgb[1], rgb[2]);
    ShowSelection();
    if (measuresWindow)
        measuresWindow->Refresh();
}

void MainWindow::SelectFirstImages()
{
    for (Fl_Choice* menu : {image1Choice, compareData->image1Choice, plot->image1Choice})
        SelectEntry(menu, 0);
    for (Fl_Choice* menu : {image2Choice, compareData->image2Choice, plot->image2Choice})
        SelectEntry(menu, 1);
}

// ---- Dialog commands -----------------------------------------------------------------

void MainWindow::LoadGreyFromDialog()
{
    LoadReasonScope reasons(*this);
    const std::string path = greyDialog->fileName->value() ? greyDialog->fileName->value() : "";
    // A header that "Select" refused would leave raw guesses in the fields:
    // the file is not read, and the study stays.
    const std::string refusal = greyDialog->HeaderRefusal();
    if (!refusal.empty()) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), refusal.c_str());
        statusOutput->value(("Loading failed: " + refusal).c_str());
        return;
    }
    session.loader.firstGrey = true;
    session.loader.firstSeg = true;
    session.scriptImageCount = 0;
    DiscardStudy();
    LoadGrey(path);
}

void MainWindow::LoadSegFromDialog()
{
    LoadReasonScope reasons(*this);
    const std::string path = segDialog->fileName->value() ? segDialog->fileName->value() : "";
    // A name the readers do not take is refused before any slot is added,
    // so that the study, its names and its menus stay as they were.
    if (!IsSegmentationName(path)) {
        PrintError("%s: not read as a segmentation: not the name of a GIPL, raw, MetaImage, NIfTI or NRRD file\n",
                   path.c_str());
        statusOutput->value(loadReasons->WithReason("Loading failed").c_str());
        return;
    }
    if (!session.loader.firstSeg)
        LoadGrey(session.loader.originalPath);
    LoadSeg(path);
    if (session.study.Count() > 0)
        session.loader.firstSeg = false;
    const int slot = int(imageSelector->value());
    if (slot >= 0 && slot < session.study.Count()) {
        std::vector<std::string> others = session.study.names;
        others.erase(others.begin() + slot);
        session.study.names[size_t(slot)] = UniqueName(others, BaseName(path));
        session.study.files.resize(session.study.names.size());
        session.study.files[size_t(slot)] = path;
    }
    RebuildImageMenus();
    RebuildLabelMenus();
    SelectFirstImages();
    plot->SetSlidersToDimZ();
    ShowDisplayedImageName();
}

// ---- Study list ------------------------------------------------------------------------

void MainWindow::LoadScriptFile(const std::string& path)
{
    LoadReasonScope reasons(*this);
    // A list that cannot be read, or that names nothing to load, leaves the
    // loaded study in place.
    ScriptPlan plan;
    if (ReadScriptPlan(path.c_str(), plan) != 1) {
        // The reader has said why on the error stream.
        statusOutput->value(("Loading failed: cannot read " + path).c_str());
        return;
    }
    if (plan.segmentations.empty()) {
        std::fprintf(stderr, "%s: the study list names no segmentation to load\n", path.c_str());
        statusOutput->value(("Loading failed: " + path + " names no segmentation").c_str());
        return;
    }
    session.loader.firstGrey = true;
    session.scriptImageCount = 0;
    DiscardStudy();
    session.studyListPath = path;
    userCountOutput->value(plan.usersLine.c_str());
    session.userCount = plan.userCount;
    session.scriptImageCount = plan.imageCount;
    progress->Begin(plan.ProgressSteps());
    Fl::check();
    segsPerUserOutput->value(plan.segsLine.c_str());
    session.segsPerUser = plan.segsPerUser;
    intraUserSlider->maximum(std::max(0, session.userCount - 1));

    GreyDialogFields fields = greyDialog->Fields();
    const int result = LoadScriptPlan(plan, session.study, fields, MakeLoadHooks(true));
    if (result == 1) {
        RebuildLabelMenus();
        SelectFirstImages();
        plot->SetSlidersToDimZ();
    }
    // The selector stays on the last slot filled; the views and the name
    // under the display controls show that image.
    if (session.study.Count() == 0) {
        ShowNoStudy();
    } else {
        ReloadSliceViews();
        RedrawViews();
        ShowDisplayedImageName();
    }
    progress->End();
    Fl::check();
}

// ---- Files of the command line ---------------------------------------------------

bool MainWindow::SelectLabel(int label)
{
    const auto entry = std::find(std::begin(session.labelList), std::end(session.labelList), uint8_t(label));
    if (label <= 0 || label > 255 || entry == std::end(session.labelList) ||
        entry - std::begin(session.labelList) >= colorLabelChoice->size() - 1)
        return false;
    colorLabelChoice->value(int(entry - std::begin(session.labelList)));
    ColorLabelChosen(*this);
    return true;
}

void MainWindow::OpenFiles(const std::vector<std::string>& files, int label)
{
    if (files.empty())
        return;
    BusyGuard hold(session);  // as the menu entries hold it
    std::string firstFailure;
    const auto keepFailure = [this, &firstFailure] {
        const std::string status = statusOutput->value() ? statusOutput->value() : "";
        if (firstFailure.empty() && status.rfind("Loading failed", 0) == 0)
            firstFailure = status;
    };
    if (files.size() == 1 && IsStudyListName(files[0])) {
        LoadScriptFile(files[0]);
        keepFailure();
    } else {
        greyDialog->UseFile(files[0], false);  // the load says why, once
        LoadGreyFromDialog();
        keepFailure();
        // Without the grey image no segmentation can be read.
        if (session.study.Count() > 0) {
            for (size_t i = 1; i < files.size(); ++i) {
                segDialog->UseFile(files[i]);
                LoadSegFromDialog();
                keepFailure();
            }
        }
    }
    if (label > 0 && session.study.Count() > 0 && !SelectLabel(label)) {
        PrintError("--label %d: no loaded segmentation holds label %d\n", label, label);
        if (firstFailure.empty())
            firstFailure = Format("Label %d: no loaded segmentation holds it", label);
    }
    if (session.study.Count() > 0) {
        // The slices through the middle of the volume, where a scan shows
        // what it holds (the load commands leave the cursor on the corner).
        session.display.SetCursor(session.viewDims[0] / 2, session.viewDims[1] / 2, session.viewDims[2] / 2);
        SyncSliceScrollbars();
        RedrawViews();
    }
    if (!firstFailure.empty())
        statusOutput->value(firstFailure.c_str());
}

}  // namespace zepris
