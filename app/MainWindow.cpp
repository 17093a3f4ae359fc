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

#include <climits>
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

MainWindow* filteredOwner = nullptr;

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
    case FL_DND_RELEASE:
        return true;
    default:
        return false;
    }
}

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
    if (filteredOwner && filteredOwner->session.busy && IsInputEvent(event)) {
        Fl_Window* top = TopOf(window ? window : Fl::first_window());
        if (top && top->user_data() == filteredOwner)
            return 0;
    }
    return Fl::handle_(event, window);
}

}  // namespace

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

MainWindow* OwnerOf(Fl_Widget* widget)
{
    if (!widget)
        return nullptr;
    Fl_Window* window = widget->as_window() ? widget->as_window() : widget->window();
    window = TopOf(window);
    return window ? static_cast<MainWindow*>(window->user_data()) : nullptr;
}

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
    bannerPicture = std::make_unique<ProductPicture>(ProductPicture::BANNER);
    guideBannerPicture = std::make_unique<ProductPicture>(ProductPicture::BANNER);
    aboutPictureImage = std::make_unique<ProductPicture>(ProductPicture::ABOUT);
    crosshairIcon.reset(NewCrosshairIcon());
    arrowsIcon.reset(NewArrowsIcon());

    BuildMainWindow();
    BuildLoadDialogs();
    BuildCompareWindow();
    BuildPlotWindow();
    BuildCreateListWindow();
    BuildOptionsWindow();
    BuildHelpWindows();
    for (Fl_Window* window : TopLevelWindows())
        window->user_data(this);

    ConnectViews();
    SetCaption(nullptr, nullptr);
    InstallBusyFilter(this);
}

MainWindow::~MainWindow()
{
    if (filteredOwner == this)
        filteredOwner = nullptr;
    for (Fl_Window* window : TopLevelWindows())
        delete window;
    delete progress;
    delete compareListBuffer;
    delete segListBuffer;
    delete helpBuffer;
    delete guideBuffer;
}

std::vector<Fl_Window*> MainWindow::TopLevelWindows() const
{
    return {mainWindow,       greyDialog,    segDialog,  compareWindow, plotWindow,
            createListWindow, optionsWindow, helpWindow, aboutWindow,   guideWindow};
}

void MainWindow::ShowAll()
{
    ViewState& display = session.display;
    display.SetContrast(128);
    display.SetBrightness(128);
    display.SetLabelOpacity(128);
    mainWindow->show();
    sliceViews[VIEW_YZ]->show();
    sliceViews[VIEW_XZ]->show();
    sliceViews[VIEW_XY]->show();
    resultView->show();
    view3D->show();
    colorScale->show();
    ResetDisplay();
}

void MainWindow::ResetDisplay()
{
    session.display.SetMode(MODE_ZOOM_PAN);
    zoomToolButton->value(1);
    cursorToolButton->value(0);
    greyOrigins[0]->value(0);  // "left"
    greyOrigins[1]->value(1);  // "top"
    greyOrigins[2]->value(1);  // "front"
    for (Fl_Value_Input* spacing : greySpacings)
        spacing->value(1.0);
}

void MainWindow::Quit()
{
    mainWindow->hide();
}

void MainWindow::RedrawViews()
{
    sliceViews[VIEW_YZ]->redraw();
    sliceViews[VIEW_XZ]->redraw();
    sliceViews[VIEW_XY]->redraw();
    resultView->redraw();
    colorScale->redraw();
    view3D->redraw();
}

void MainWindow::SyncSliceScrollbars()
{
    const ViewState& display = session.display;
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
    std::snprintf(text, sizeof text, "%d of %d", static_cast<int>(sliceScrollbars[axis]->value()) + 1,
                  session.viewDims[axis]);
    sliceCounters[axis]->value(text);
}

void MainWindow::SetCaption(const char* greyName, const char* segName)
{
    if (greyName)
        greyCaption.assign(greyName, strnlen(greyName, 99));
    if (segName)
        segCaption.assign(segName, strnlen(segName, 99));
    caption = greyCaption + " - " + segCaption;
}

GreyDialogFields MainWindow::GreyFieldsFromDialog() const
{
    GreyDialogFields fields;
    fields.fileName = greyFileName->value();
    fields.headerSize = static_cast<int>(greyHeaderSize->value());
    fields.dimX = static_cast<int>(greyDims[0]->value());
    fields.dimY = static_cast<int>(greyDims[1]->value());
    fields.dimZ = static_cast<int>(greyDims[2]->value());
    fields.bytes = static_cast<int>(greyBytes->value());
    fields.minVal = static_cast<int>(greyMinVal->value());
    fields.maxVal = static_cast<int>(greyMaxVal->value());
    fields.spacingX = static_cast<float>(greySpacings[0]->value());
    fields.spacingY = static_cast<float>(greySpacings[1]->value());
    fields.spacingZ = static_cast<float>(greySpacings[2]->value());
    fields.flipX = greyOrigins[0]->value();
    fields.flipY = greyOrigins[1]->value();
    fields.flipZ = greyOrigins[2]->value();
    fields.littleEndian = greyLittleEndian;
    return fields;
}

void MainWindow::GreyFieldsToDialog(const GreyDialogFields& fields)
{
    greyFileName->value(fields.fileName.c_str());
    greyHeaderSize->value(fields.headerSize);
    greyDims[0]->value(fields.dimX);
    greyDims[1]->value(fields.dimY);
    greyDims[2]->value(fields.dimZ);
    greyBytes->value(fields.bytes);
    greyMinVal->value(fields.minVal);
    greyMaxVal->value(fields.maxVal);
    greySpacings[0]->value(fields.spacingX);
    greySpacings[1]->value(fields.spacingY);
    greySpacings[2]->value(fields.spacingZ);
    greyOrigins[0]->value(fields.flipX ? 1 : 0);
    greyOrigins[1]->value(fields.flipY ? 1 : 0);
    greyOrigins[2]->value(fields.flipZ ? 1 : 0);
    greyLittleEndian = fields.littleEndian;
}

SegDialogFields MainWindow::SegFieldsFromDialog() const
{
    SegDialogFields fields;
    fields.fileName = segFileName->value();
    fields.headerSize = static_cast<int>(segHeaderSize->value());
    return fields;
}

void MainWindow::SegFieldsToDialog(const SegDialogFields& fields)
{
    segFileName->value(fields.fileName.c_str());
    segHeaderSize->value(fields.headerSize);
}

OverlapFormula MainWindow::SelectedOverlapFormula() const
{
    for (int i = 0; i < 3; ++i)
        if (overlapRadios[i]->value())
            return static_cast<OverlapFormula>(i);
    return OVERLAP_UNION_AVERAGE;
}

void MainWindow::ConnectViews()
{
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
    for (SliceView* view : {static_cast<SliceView*>(sliceViews[VIEW_YZ]), static_cast<SliceView*>(sliceViews[VIEW_XZ]),
                            static_cast<SliceView*>(sliceViews[VIEW_XY]), static_cast<SliceView*>(resultView)}) {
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
    session.selection.image1 = image1Choice->value();
    session.selection.image2 = image2Choice->value();
    session.selection.displayed = static_cast<int>(imageSelector->value());
    ShowSelection();
}

void MainWindow::ShowSelection()
{
    LabelVolume* displayed = session.Displayed();
    for (Window2D* view : sliceViews)
        view->SetVolume(displayed);
    resultView->SetVolume(displayed);
    resultView->SetImage1(session.Image1());
    resultView->SetLabel(session.selection.label);
    view3D->SetVolume(session.volumeCount > 0 ? displayed : nullptr);
}

void MainWindow::DetachViews()
{
    for (Window2D* view : sliceViews)
        view->SetVolume(nullptr);
    resultView->SetVolume(nullptr);
    resultView->SetImage1(nullptr);
    view3D->SetVolume(nullptr);
}

namespace {

// An iteration count from a value field: truncated toward zero, kept within
// the int range (a field may hold any double).
int TruncatedCount(double value)
{
    if (!(value == value))
        return 0;
    if (value >= double(INT_MAX))
        return INT_MAX;
    if (value <= double(INT_MIN))
        return INT_MIN;
    return int(value);
}

}  // namespace

SurfaceOptions MainWindow::SurfaceOptionsFromDialog() const
{
    SurfaceOptions o;
    o.smooth = smoothingCheck->value() != 0;
    o.decimate = decimationCheck->value() != 0;
    o.targetReduction = float(targetReductionInput->value());
    o.aspectRatio = float(aspectRatioInput->value());
    o.initialError = float(initialErrorInput->value());
    o.errorIncrement = float(errorIncrementInput->value());
    o.maximumIterations = TruncatedCount(maxIterationsInput->value());
    o.smoothIterations = TruncatedCount(smoothIterationsInput->value());
    o.relaxationFactor = float(relaxationInput->value());
    o.featureAngle = float(featureAngleInput->value());
    return o;
}

void MainWindow::ApplyViewOptions()
{
    view3D->SetSurfaceOptions(SurfaceOptionsFromDialog());
    view3D->SetIsotropic(isotropicCheck->value() != 0);
    view3D->SetCrosshairs(crosshairsCheck->value() != 0);
    view3D->SetSurfaceOpacities(session.surfaceOpacity[0], session.surfaceOpacity[1]);
}

void MainWindow::ShowMouseMode(int mode)
{
    zoomToolButton->value(mode == MODE_ZOOM_PAN ? 1 : 0);
    cursorToolButton->value(mode == MODE_CURSOR ? 1 : 0);
}

void MainWindow::ShowHelp(const char* text)
{
    helpBuffer->text(text);
    ShowOrRaiseWindow(helpWindow);
}

}  // namespace zepris
