/*
 * Builds the main frame and its auxiliary windows, and passes data between them and the shared
 * session. The constructor creates the widgets, then each auxiliary window with callbacks that
 * lead back here, and last connects the views and installs the event filter. A choice of images
 * goes from the menus into session.selection and from there to the views as plain volume pointers.
 * The cursor lives in session.display, so whoever moves it must then call SyncSliceScrollbars and
 * RedrawViews. The volume pointers have to be withdrawn through DetachViews before the volumes go
 * away.
 */
#include "MainWindow.h"

#include <FL/Fl.H>
#include <FL/Fl_Bitmap.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Output.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Scrollbar.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Display.H>
#include <FL/Fl_Value_Input.H>
#include <FL/Fl_Window.H>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Busy.h"
#include "ColorScale.h"
#include "ProductArt.h"
#include "ProgressPanel.h"
#include "view3d/Window3D.h"
#include "views/Segimage.h"
#include "views/ViewState.h"
#include "views/Window2D.h"

namespace zepris {

namespace {

// The one window whose session.busy is consulted. While it is null, BusyFilter passes every event
// on.
MainWindow* filteredOwner = nullptr;

// Closing, pasting and drag-and-drop count as input too, since they can also start a change of the
// data. Whatever is not listed, such as focus, show and hide events, still reaches the windows
// during a command.
bool IsInputEvent(int event)
{
    switch (event) {
    case FL_PUSH:
    case FL_RELEASE:
    case FL_DRAG:
    case FL_MOUSEWHEEL:
    case FL_KEYDOWN:
    case FL_KEYUP:
    case FL_SHORTCUT:
    case FL_CLOSE:
    case FL_PASTE:
    case FL_DND_ENTER:
    case FL_DND_DRAG:
    case FL_DND_RELEASE: return true;
    default: return false;
    }
}

// Events can be addressed to a window nested in another, while the list of owned windows holds
// top-level ones only, so the climb comes before the comparison. Null gives null.
Fl_Window* TopOf(Fl_Window* window)
{
    while (window && window->window())
        window = window->window();
    return window;
}

// Drops input to the busy MainWindow's windows; the modal boxes that a
// command opens (error box, file chooser) are not ours and keep working.
int BusyFilter(int event, Fl_Window* window)
{
    // The cheap tests come first, so the list of owned windows is built only for input that
    // arrives during a command.
    if (filteredOwner && filteredOwner->session.busy && IsInputEvent(event)) {
        // An event without a window is judged by FLTK's first shown window; if none is shown
        // either, top is null and the event passes.
        Fl_Window* top = TopOf(window ? window : Fl::first_window());
        const std::vector<Fl_Window*> owned = filteredOwner->TopLevelWindows();
        if (top && std::find(owned.begin(), owned.end(), top) != owned.end())
            return 0;
    }
    // handle_ is FLTK's own delivery. Fl::handle would call the installed dispatch function, which
    // is this one, and recurse without end.
    return Fl::handle_(event, window);
}

}  // namespace

// FLTK keeps a single dispatch function and this file a single owner, so a second call replaces
// the first owner.
void InstallBusyFilter(MainWindow* owner)
{
    filteredOwner = owner;
    Fl::event_dispatch(BusyFilter);
}

void ShowOrRaiseWindow(Fl_Widget* window)
{
    // show() on a shown window raises it.
    window->show();
}

// A widget that is itself a window must start the climb from itself: window() on a top-level
// window returns null.
Fl_Window* TopWindowOf(Fl_Widget* widget)
{
    if (!widget)
        return nullptr;
    return TopOf(widget->as_window() ? widget->as_window() : widget->window());
}

// Leading blanks are skipped and text after the number is ignored, so "2.5 mm" gives 2.5. Null,
// empty or non-numeric text returns false and leaves value as it was.
bool ReadFloatField(const char* text, float& value)
{
    float parsed = 0.0f;
    if (!text || std::sscanf(text, "%f", &parsed) != 1)
        return false;
    value = parsed;
    return true;
}

MainWindow::MainWindow()
{
    crosshairIcon.reset(NewCrosshairIcon());
    arrowsIcon.reset(NewArrowsIcon());

    BuildMainWindow();
    greyDialog = std::make_unique<GreyDialog>(session);
    greyDialog->onLoad = [this] { LoadGreyFromDialog(); };
    segDialog = std::make_unique<SegDialog>(session);
    segDialog->onLoad = [this] { LoadSegFromDialog(); };
    compareData = std::make_unique<CompareDataWindow>(session);
    compareData->actions.compute = [this](const std::string& path) { CompareAll(path); };
    compareData->actions.exportTable = [this](const std::string& path) {
        greyDialog->fileName->value(path.c_str());  // the export name shows in "Load Grey Data"
        ExportComparison(path);
    };
    compareData->actions.exportHistograms = [this](const std::string& path) { ExportSurfaceHistograms(path); };
    plot = std::make_unique<PlotWindow>(session);
    createList = std::make_unique<CreateListWindow>(session);
    createList->loadStudyList = [this](const std::string& path) { LoadScriptFile(path); };
    createList->showStatus = [this](const std::string& text) { statusOutput->value(text.c_str()); };
    optionsWindow = std::make_unique<OptionsWindow>(session);
    optionsWindow->changed = [this] { ApplyViewOptions(); };
    helpWindow = std::make_unique<HelpWindow>(HelpWindow::kHelp);
    aboutWindow = std::make_unique<AboutWindow>();
    guideWindow = std::make_unique<HelpWindow>(HelpWindow::kGuide);
    measuresWindow = std::make_unique<MeasuresWindow>(session);
    measuresWindow->actions.selectPair = [this](int reference, int test, int label) {
        return SelectPair(reference, test, label);
    };
    measuresWindow->actions.showPlace = [this] { ShowDisagreement(); };
    measuresWindow->actions.goToStructure = [this] { GoToStructure(); };
    // sliceCurves does not exist yet at this point; the pointer is read through this when the
    // action runs, after construction.
    measuresWindow->actions.showCurves = [this] { sliceCurves->Show(); };
    measuresWindow->actions.studyList = [this] { return session.studyListPath; };
    sliceCurves = std::make_unique<SliceCurvesWindow>(session);
    sliceCurves->actions.moveCursor = [this](int axis, int slice) { MoveCursorToSlice(axis, slice); };
    sideBySide = std::make_unique<SideBySideWindow>(session);
    sideBySide->cursorMoved = [this] {
        SyncSliceScrollbars();
        RedrawViews();
    };
    reviewWindow = std::make_unique<ReviewWindow>(session);
    reviewWindow->actions.setOutline = [this](bool on) {
        for (Window2D* view : sliceViews)
            view->SetOutline(on);
        sideBySide->SetOutline(on);
    };
    reviewWindow->actions.showSideBySide = [this] { sideBySide->Show(); };
    reviewWindow->actions.moveCursor = [this](int x, int y, int z) {
        // Clamped to the grid: with 100 voxels along x, 120 becomes 99 and -3 becomes 0. A
        // dimension of 0 also gives 0, because the outer max is applied last.
        session.display.SetCursor(std::max(0, std::min(session.viewDims[0] - 1, x)),
                                  std::max(0, std::min(session.viewDims[1] - 1, y)),
                                  std::max(0, std::min(session.viewDims[2] - 1, z)));
        SyncSliceScrollbars();
        BringCursorIntoViews();
        RedrawViews();
    };
    reviewWindow->actions.showLesionMap = [this](bool on, std::string& message) { return ShowLesionMap(on, message); };
    reviewWindow->actions.openCase = [this](const ReviewCaseFiles& files, const std::string& label,
                                            std::string& message) { return OpenReviewCase(files, label, message); };
    mainWindow->user_data(this);

    // Must follow the creation of optionsWindow, whose values ConnectViews reads through
    // ApplyViewOptions.
    ConnectViews();
    SetCaption(nullptr, nullptr);
    // Comes last because the filter calls TopLevelWindows, which dereferences every auxiliary
    // window.
    InstallBusyFilter(this);
}

MainWindow::~MainWindow()
{
    // Background work stops before anything it could use is torn down. The session itself is
    // declared ahead of the window pointers, so it is destroyed after the auxiliary windows built
    // on it.
    session.StopBackgroundWork();
    RemoveReviewScratch();
    // The dispatch function stays installed, so the owner is cleared before the widgets go;
    // otherwise a later event would read a destroyed object.
    if (filteredOwner == this)
        filteredOwner = nullptr;
    delete mainWindow;
    delete progress;
}

// Valid only once the constructor has made all the auxiliary windows. A new top-level window must
// be added here, or it keeps accepting input while a command runs.
std::vector<Fl_Window*> MainWindow::TopLevelWindows() const
{
    return {mainWindow,           greyDialog->window,  segDialog->window,      compareData->window,
            plot->window,         createList->window,  optionsWindow->window,  helpWindow->window,
            aboutWindow->window,  guideWindow->window, measuresWindow->window, sliceCurves->window,
            reviewWindow->window, sideBySide->window};
}

std::array<Fl_Widget*, 6> MainWindow::Views() const
{
    return {sliceViews[VIEW_YZ], sliceViews[VIEW_XZ], sliceViews[VIEW_XY], resultView, view3D, colorScale};
}

void MainWindow::ShowAll()
{
    // The defaults are set before the windows appear, so that the first drawing already uses them.
    ViewState& display = session.display;
    display.SetContrast(128);
    display.SetBrightness(128);
    display.SetLabelOpacity(128);
    mainWindow->show();
    for (Fl_Widget* view : Views())
        view->show();
    ResetDisplay();
}

void MainWindow::ResetDisplay()
{
    session.display.SetMode(MODE_ZOOM_PAN);
    zoomToolButton->value(1);
    cursorToolButton->value(0);
    greyDialog->ResetGeometry();
}

void MainWindow::Quit()
{
    mainWindow->hide();
    // The Review and side-by-side windows work through the main window:
    // they close with it, so that the program ends.
    reviewWindow->window->hide();
    sideBySide->window->hide();
}

void MainWindow::RedrawViews()
{
    for (Fl_Widget* view : Views())
        view->redraw();
    // Null until late in the constructor, so a redraw requested before then skips it.
    if (sideBySide)
        sideBySide->Redraw();
}

void MainWindow::SyncSliceScrollbars()
{
    const ViewState& display = session.display;
    // Setting a value from code does not run an FLTK widget's callback, so this causes no further
    // cursor move. The counters read the scrollbars and therefore come after them.
    sliceScrollbars[VIEW_YZ]->value(display.CursorX());
    sliceScrollbars[VIEW_XZ]->value(display.CursorY());
    sliceScrollbars[VIEW_XY]->value(display.CursorZ());
    for (int axis = 0; axis < 3; ++axis)
        UpdateSliceCounter(axis);
}

void MainWindow::UpdateSliceCounter(int axis)
{
    if (axis < 0 || axis > 2)
        return;
    // The panel whose scrollbar moves axis a is the view that fixes axis a.
    char text[64];
    // Slices count from 0 inside and from 1 on screen: value 41 of 181 slices shows "42 of 181".
    std::snprintf(text, sizeof text, "%d of %d", static_cast<int>(sliceScrollbars[axis]->value()) + 1,
                  session.viewDims[axis]);
    sliceCounters[axis]->value(text);
}

void MainWindow::SetCaption(const char* greyName, const char* segName)
{
    // Each half is kept apart, so one name can change without the other: a grey name "a.img" given
    // at start-up yields "a.img - no seg Image loaded".
    if (greyName)
        greyCaption.assign(greyName, strnlen(greyName, 99));
    if (segName)
        segCaption.assign(segName, strnlen(segName, 99));
    caption = greyCaption + " - " + segCaption;
}

void MainWindow::ConnectViews()
{
    view3D->SetBuildTick([this] { progress->Tick(); });
    const auto cursorMoved = [this] {
        SyncSliceScrollbars();
        RedrawViews();
    };
    const auto modeKey = [this](int mode) {
        ShowMouseMode(mode);
        // The result view draws other crosshairs in mode 0.
        RedrawViews();
    };
    for (int id : {VIEW_YZ, VIEW_XZ, VIEW_XY})
        sliceViews[id]->Register(id);
    resultView->Register(0);
    // The casts give the list one element type, as the slice views and the result view are of
    // different classes.
    for (SliceView* view : {static_cast<SliceView*>(sliceViews[VIEW_YZ]), static_cast<SliceView*>(sliceViews[VIEW_XZ]),
                            static_cast<SliceView*>(sliceViews[VIEW_XY]), static_cast<SliceView*>(resultView)}) {
        // The views receive addresses of session members, so all of them share one cursor, mode
        // and set of planes.
        view->SetViewState(&session.display);
        view->SetPlaneCopies(&session.planes);
        view->SetCursorMovedCallback(cursorMoved);
        view->SetModeKeyCallback(modeKey);
    }
    view3D->SetViewState(&session.display);
    view3D->SetPickedCallback(cursorMoved);
    ApplyViewOptions();
}

void MainWindow::ReadSelection()
{
    // An Fl_Choice with nothing picked reports -1, which is stored as it is. The selector's value
    // is a double and is truncated to a slot index.
    session.selection.image1 = image1Choice->value();
    session.selection.image2 = image2Choice->value();
    session.selection.displayed = static_cast<int>(imageSelector->value());
    ShowSelection();
}

// Has to run again after each change of session.selection, since the views keep the pointers they
// were last given.
void MainWindow::ShowSelection()
{
    LabelVolume* displayed = session.Displayed();
    for (Window2D* view : sliceViews)
        view->SetVolume(displayed);
    resultView->SetVolume(displayed);
    resultView->SetImage1(session.Image1());
    resultView->SetLabel(session.selection.label);
    view3D->SetVolume(session.volumeCount > 0 ? displayed : nullptr);
    sideBySide->Refresh();
}

// Only the views are emptied; session.selection stays, and ShowSelection hands out volumes again.
void MainWindow::DetachViews()
{
    for (Window2D* view : sliceViews)
        view->SetVolume(nullptr);
    resultView->SetVolume(nullptr);
    resultView->SetImage1(nullptr);
    view3D->SetVolume(nullptr);
    sideBySide->Detach();
}

void MainWindow::ApplyViewOptions()
{
    view3D->SetSurfaceOptions(optionsWindow->Surface());
    view3D->SetIsotropic(optionsWindow->Isotropic());
    view3D->SetCrosshairs(optionsWindow->Crosshairs());
    view3D->SetSurfaceOpacities(session.surfaceOpacity[0], session.surfaceOpacity[1]);
}

// Changes the buttons only, not the mode in session.display. A mode that is neither of the two
// leaves both buttons off.
void MainWindow::ShowMouseMode(int mode)
{
    zoomToolButton->value(mode == MODE_ZOOM_PAN ? 1 : 0);
    cursorToolButton->value(mode == MODE_CURSOR ? 1 : 0);
}

void MainWindow::ShowHelp(const char* text)
{
    helpWindow->Show(text);
}

}  // namespace zepris
