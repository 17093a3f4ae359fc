#include "Callbacks.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Output.H>
#include <FL/Fl_Roller.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Scrollbar.H>
#include <FL/Fl_Slider.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Value_Input.H>
#include <FL/Fl_Window.H>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "Busy.h"
#include "ColorScale.h"
#include "ColorSwatch.h"
#include "HelpTexts.h"
#include "MainWindow.h"
#include "UserDialogs.h"
#include "VoxData/GiplIO.h"
#include "VoxData/ImageFile.h"
#include "VoxData/MetaImageIO.h"
#include "VoxData/StudyLoader.h"
#include "view3d/Window3D.h"
#include "views/ViewState.h"
#include "views/Window2D.h"

namespace zepris {

namespace {

int IndexOf(void* data)
{
    return static_cast<int>(reinterpret_cast<intptr_t>(data));
}

// The owner, or null when a command is running (the control is ignored).
MainWindow* IdleOwner(Fl_Widget* widget)
{
    MainWindow* owner = OwnerOf(widget);
    return owner && !owner->session.busy ? owner : nullptr;
}

bool Contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

const char* ChoiceItemText(Fl_Choice* choice, int index)
{
    if (index < 0 || index >= choice->size())
        return nullptr;
    return choice->text(index);
}

void AppendPair(MainWindow& owner, int image1, int image2, const char* name1, const char* name2)
{
    owner.session.comparisonPairs.push_back({image1, image2});
    owner.session.comparisonPairCount = static_cast<int>(owner.session.comparisonPairs.size());
    const char* a = name1 ? name1 : "";
    const char* b = name2 ? name2 : "";
    std::string line(std::strlen(a) + std::strlen(b) + 6, '\0');  // names of any length
    std::snprintf(line.data(), line.size() + 1, "%s <-> %s\n", a, b);
    owner.compareListBuffer->append(line.c_str());
}

// "All" and "Allinv": every pair i < j of the "Image1" items, as (i, j) or
// reversed as (j, i).
void AddAllPairs(MainWindow& owner, bool reversed)
{
    Fl_Choice* first = owner.compareImage1Choice;
    Fl_Choice* second = owner.compareImage2Choice;
    // size() counts the menu's terminator.
    const int n = first->size() > 0 ? first->size() - 1 : 0;
    for (int i = 0; i + 1 < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            if (reversed)
                AppendPair(owner, j, i, ChoiceItemText(first, j), ChoiceItemText(second, i));
            else
                AppendPair(owner, i, j, ChoiceItemText(first, i), ChoiceItemText(second, j));
        }
    }
}

}  // namespace

void CursorToolCallback(Fl_Widget* widget, void*)
{
    MainWindow* owner = IdleOwner(widget);
    if (!owner)
        return;
    owner->session.display.SetMode(MODE_CURSOR);
    owner->cursorToolButton->value(1);
    owner->zoomToolButton->value(0);
}

void ZoomToolCallback(Fl_Widget* widget, void*)
{
    MainWindow* owner = IdleOwner(widget);
    if (!owner)
        return;
    owner->session.display.SetMode(MODE_ZOOM_PAN);
    owner->zoomToolButton->value(1);
    owner->cursorToolButton->value(0);
}

void DisplayScrollbarCallback(Fl_Widget* widget, void*)
{
    MainWindow* owner = IdleOwner(widget);
    if (!owner)
        return;
    const uint8_t value = ScrollbarByte(static_cast<Fl_Scrollbar*>(widget)->value());
    ViewState& display = owner->session.display;
    if (widget == owner->contrastScrollbar)
        display.SetContrast(value);
    else if (widget == owner->brightnessScrollbar)
        display.SetBrightness(value);
    else
        display.SetLabelOpacity(value);
    owner->RedrawViews();
}

void ColorLabelCallback(Fl_Widget* widget, void*)
{
    MainWindow* owner = IdleOwner(widget);
    if (!owner)
        return;
    const int index = owner->colorLabelChoice->value();
    if (index < 0 || index > 255)
        return;
    owner->session.selection.label = owner->session.labelList[index];
    if (!owner->session.volumes.empty() && owner->session.volumes[0]) {
        float rgb[3];
        owner->session.volumes[0]->GetLabelColour(owner->session.selection.label, rgb);
        owner->colorSwatch->SetColour(rgb[0], rgb[1], rgb[2]);
    }
    owner->ShowSelection();
}

void OpacityRollerCallback(Fl_Widget* widget, void* index)
{
    MainWindow* owner = IdleOwner(widget);
    if (!owner)
        return;
    owner->session.surfaceOpacity[IndexOf(index) == 0 ? 0 : 1] = static_cast<float>(static_cast<Fl_Roller*>(widget)->value());
    owner->ApplyViewOptions();
    owner->view3D->redraw();
}

void SliceScrollbarCallback(Fl_Widget* widget, void* orientation)
{
    MainWindow* owner = IdleOwner(widget);
    if (!owner)
        return;
    // The view of orientation k shows the slices along axis k: its scrollbar
    // replaces that cursor component.
    const int axis = IndexOf(orientation);
    int cursor[3];
    owner->session.display.GetCursor(cursor);
    cursor[axis] = static_cast<int>(static_cast<Fl_Scrollbar*>(widget)->value());
    owner->session.display.SetCursor(cursor[0], cursor[1], cursor[2]);
    owner->UpdateSliceCounter(axis);
    owner->RedrawViews();
}

void ResetViewCallback(Fl_Widget* widget, void* orientation)
{
    MainWindow* owner = IdleOwner(widget);
    if (!owner)
        return;
    if (owner->session.volumeCount < 1) {
        ShowError(kGuardOneImage);
        return;
    }
    BusyGuard scope(owner->session);
    const int view = IndexOf(orientation);
    owner->ResetSliceView(view);
    owner->sliceViews[view]->redraw();
}

void ImageSelectorCallback(Fl_Widget* widget, void*)
{
    MainWindow* owner = IdleOwner(widget);
    if (!owner)
        return;
    owner->ReadSelection();
    {
        BusyGuard scope(owner->session);
        owner->ReloadSliceViews();
    }
    owner->view3D->show();
    owner->RedrawViews();
    owner->ShowDisplayedImageName();
}

void DirectionCallback(Fl_Widget* widget, void* orientation)
{
    MainWindow* owner = OwnerOf(widget);
    if (!owner)
        return;
    const int pressed = IndexOf(orientation);
    if (owner->session.busy) {
        // The button toggled itself; put the previous choice back.
        static_cast<Fl_Button*>(widget)->value(!static_cast<Fl_Button*>(widget)->value());
        return;
    }
    for (int view = 0; view < 3; ++view)
        owner->directionButtons[view]->value(view == pressed ? 1 : 0);
}

void ImageChoiceCallback(Fl_Widget* widget, void*)
{
    if (MainWindow* owner = IdleOwner(widget))
        owner->ReadSelection();
}

void ViewOptionCallback(Fl_Widget* widget, void*)
{
    if (MainWindow* owner = OwnerOf(widget))
        owner->ApplyViewOptions();
}

void MainWindowCloseCallback(Fl_Widget* widget, void*)
{
    // Escape closes a toolkit window by default; the main window closes only
    // through its close box or "Quit", so a stray Escape does not end the run.
    if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape)
        return;
    if (MainWindow* owner = IdleOwner(widget))
        owner->Quit();
}

void Overlay2DSliderCallback(Fl_Widget* widget, void*)
{
    MainWindow* owner = IdleOwner(widget);
    if (!owner)
        return;
    if (owner->session.volumeCount < 2) {
        ShowError(kGuardTwoSegmentations);
        return;
    }
    owner->session.display.SetLabelOpacity(ScrollbarByte(static_cast<Fl_Slider*>(widget)->value()));
    BusyGuard scope(owner->session);
    owner->Overlay2D();
}

void MenuGreyRawFile(Fl_Widget* widget, void*)
{
    if (MainWindow* owner = IdleOwner(widget))
        ShowOrRaiseWindow(owner->greyDialog);
}

void MenuSegRawFile(Fl_Widget* widget, void*)
{
    if (MainWindow* owner = IdleOwner(widget))
        ShowOrRaiseWindow(owner->segDialog);
}

void MenuSelectionFile(Fl_Widget* widget, void*)
{
    MainWindow* owner = IdleOwner(widget);
    if (!owner)
        return;
    BusyGuard scope(owner->session);
    std::string path;
    if (ChooseFile("Select a File", "*.zpr", path))
        owner->LoadScriptFile(path);
}

void MenuCreateFile(Fl_Widget* widget, void*)
{
    MainWindow* owner = IdleOwner(widget);
    if (!owner)
        return;
    owner->originalImageInput->value("");
    owner->segListBuffer->text("");
    owner->nbUserInput->value(1);
    owner->nbSegPerUserInput->value(0);
    ShowOrRaiseWindow(owner->createListWindow);
}

void MenuSaveNifti(Fl_Widget* widget, void* kind)
{
    MainWindow* owner = IdleOwner(widget);
    if (!owner)
        return;
    BusyGuard scope(owner->session);
    owner->SaveNifti(IndexOf(kind));
}

void MenuOptions(Fl_Widget* widget, void*)
{
    if (MainWindow* owner = IdleOwner(widget))
        ShowOrRaiseWindow(owner->optionsWindow);
}

void MenuRefresh(Fl_Widget* widget, void*)
{
    MainWindow* owner = IdleOwner(widget);
    if (!owner)
        return;
    owner->colorScale->show();
    owner->colorScale->redraw();
    Fl::flush();
    owner->mainWindow->redraw();
    Fl::check();
}

void MenuQuit(Fl_Widget* widget, void*)
{
    if (MainWindow* owner = IdleOwner(widget))
        owner->Quit();
}

void MenuFirstStep(Fl_Widget* widget, void*)
{
    MainWindow* owner = IdleOwner(widget);
    if (!owner)
        return;
    owner->guideBuffer->text(kGuideText);
    ShowOrRaiseWindow(owner->guideWindow);
}

void MenuAbout(Fl_Widget* widget, void*)
{
    if (MainWindow* owner = IdleOwner(widget))
        ShowOrRaiseWindow(owner->aboutWindow);
}

void HideWindowCallback(Fl_Widget* widget, void*)
{
    if (Fl_Window* window = widget->window())
        window->hide();
}

void GreySelectCallback(Fl_Widget* widget, void*)
{
    MainWindow* owner = IdleOwner(widget);
    if (!owner)
        return;
    BusyGuard scope(owner->session);
    std::string path;
    if (!ChooseFile("Select a File", kImageFilePattern, path))
        return;
    owner->greyFileName->value(path.c_str());
    if (IsDescribedImageName(path)) {
        // The header gives the geometry: the fields show it and the raw
        // questions (header size, flips) do not apply.
        GreyDialogFields fields = owner->GreyFieldsFromDialog();
        ImageFile image;
        std::string error;
        if (ReadImageFile(path, image, error, false)) {
            FieldsFromImageHeader(image, fields);
            owner->GreyFieldsToDialog(fields);
        } else {
            std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
        }
    }
    owner->greyLittleEndian = false;  // raw files are most significant byte first
    if (Contains(path, ".gipl")) {
        GreyDialogFields fields = owner->GreyFieldsFromDialog();
        ReadGiplHeader(path.c_str(), fields);
        owner->GreyFieldsToDialog(fields);
    }
    if (Contains(path, ".mha")) {
        GreyDialogFields fields = owner->GreyFieldsFromDialog();
        ReadMetaHeader(path.c_str(), fields);
        owner->GreyFieldsToDialog(fields);
    }
}

void GreyLoadCallback(Fl_Widget* widget, void*)
{
    MainWindow* owner = IdleOwner(widget);
    if (!owner)
        return;
    owner->greyDialog->hide();
    BusyGuard scope(owner->session);
    owner->LoadGreyFromDialog();
}

void SegSelectCallback(Fl_Widget* widget, void*)
{
    MainWindow* owner = IdleOwner(widget);
    if (!owner)
        return;
    BusyGuard scope(owner->session);
    std::string path;
    if (!ChooseFile("Select a File", kImageFilePattern, path))
        return;
    SegDialogFields fields = owner->SegFieldsFromDialog();
    fields.fileName = path;
    if (Contains(path, ".gipl"))
        SetSegHeaderDefault(path.c_str(), fields);
    else if (IsDescribedImageName(path))
        fields.headerSize = 0;
    owner->SegFieldsToDialog(fields);
}

void SegLoadCallback(Fl_Widget* widget, void*)
{
    MainWindow* owner = IdleOwner(widget);
    if (!owner)
        return;
    owner->segDialog->hide();
    BusyGuard scope(owner->session);
    owner->LoadSegFromDialog();
}

void CompareAddCallback(Fl_Widget* widget, void*)
{
    MainWindow* owner = IdleOwner(widget);
    if (!owner)
        return;
    const int image1 = owner->compareImage1Choice->value();
    const int image2 = owner->compareImage2Choice->value();
    // Without a chosen item on both sides there is no pair to add.
    if (image1 < 0 || image2 < 0)
        return;
    AppendPair(*owner, image1, image2, ChoiceItemText(owner->compareImage1Choice, image1),
               ChoiceItemText(owner->compareImage2Choice, image2));
}

void CompareAllCallback(Fl_Widget* widget, void*)
{
    if (MainWindow* owner = IdleOwner(widget))
        AddAllPairs(*owner, false);
}

void CompareAllinvCallback(Fl_Widget* widget, void*)
{
    if (MainWindow* owner = IdleOwner(widget))
        AddAllPairs(*owner, true);
}

void CompareClearCallback(Fl_Widget* widget, void*)
{
    MainWindow* owner = IdleOwner(widget);
    if (!owner)
        return;
    owner->session.comparisonPairs.clear();
    owner->session.comparisonPairCount = 0;
    owner->compareListBuffer->text("");
}

void CompareComputeCallback(Fl_Widget* widget, void*)
{
    MainWindow* owner = IdleOwner(widget);
    if (!owner)
        return;
    BusyGuard scope(owner->session);
    std::string path;
    if (owner->alwaysWriteButton->value() && !ChooseFile("Select the export file name", nullptr, path))
        return;
    owner->CompareAll(path);
}

void CompareExportCallback(Fl_Widget* widget, void*)
{
    MainWindow* owner = IdleOwner(widget);
    if (!owner)
        return;
    BusyGuard scope(owner->session);
    std::string path;
    if (!ChooseFile("Select the export file name", nullptr, path))
        return;
    owner->greyFileName->value(path.c_str());
    owner->ExportComparison(path);
}

void CompareSurfaceHistoButtonCallback(Fl_Widget* widget, void*)
{
    MainWindow* owner = IdleOwner(widget);
    if (!owner)
        return;
    BusyGuard scope(owner->session);
    std::string path;
    if (ChooseFile("Select the export file name", nullptr, path))
        owner->ExportSurfaceHistograms(path);
}

void CompareSurfaceHistoCheckCallback(Fl_Widget* widget, void*)
{
    MainWindow* owner = OwnerOf(widget);
    if (!owner)
        return;
    Fl_Check_Button* check = static_cast<Fl_Check_Button*>(widget);
    if (owner->session.busy) {
        check->value(!check->value());
        return;
    }
    if (!check->value())
        return;
    BusyGuard scope(owner->session);
    std::string path;
    if (!ChooseFile("Select the export file name", nullptr, path))
        return;
    if (!Contains(path, ".xls"))
        path += ".xls";
    owner->session.histogramPath = path;
}

void PlotButtonCallback(Fl_Widget* widget, void*)
{
    MainWindow* owner = IdleOwner(widget);
    if (!owner)
        return;
    BusyGuard scope(owner->session);
    owner->PlotAllSlices();
}

void PlotAxisCallback(Fl_Widget* widget, void* axisData)
{
    MainWindow* owner = OwnerOf(widget);
    if (!owner)
        return;
    Fl_Check_Button* pressed = static_cast<Fl_Check_Button*>(widget);
    if (owner->session.busy) {
        pressed->value(!pressed->value());
        return;
    }
    const int axis = IndexOf(axisData);
    pressed->redraw();
    int dims[3] = {0, 0, 0};
    if (!owner->session.volumes.empty() && owner->session.volumes[0])
        owner->session.volumes[0]->GetDims(dims);
    if (pressed->value()) {
        for (int other = 0; other < 3; ++other)
            if (other != axis)
                owner->plotAxisButtons[other]->value(0);
    }
    owner->plotFirstSlider->maximum(dims[axis]);
    owner->plotLastSlider->maximum(dims[axis]);
    if (axis == 1) {
        owner->plotLastSlider->value(dims[1]);
        owner->plotFirstSlider->value(0);
    }
    owner->plotFirstSlider->redraw();
    owner->plotLastSlider->redraw();
    {
        BusyGuard scope(owner->session);
        owner->PlotSliceCounts();
    }
    if (axis == 2)
        ShowOrRaiseWindow(owner->plotWindow);
}

void PlotSliderCallback(Fl_Widget* widget, void*)
{
    MainWindow* owner = IdleOwner(widget);
    if (!owner)
        return;
    BusyGuard scope(owner->session);
    owner->PlotSliceCounts();
}

void CreateListLoadOrigCallback(Fl_Widget* widget, void*)
{
    MainWindow* owner = IdleOwner(widget);
    if (!owner)
        return;
    BusyGuard scope(owner->session);
    std::string path;
    if (ChooseFile("Select a File", kImageFilePattern, path))
        owner->originalImageInput->value(path.c_str());
}

void CreateListLoadSegCallback(Fl_Widget* widget, void*)
{
    MainWindow* owner = IdleOwner(widget);
    if (!owner)
        return;
    BusyGuard scope(owner->session);
    owner->CreateListLoadSeg();
}

void CreateListLoadListCallback(Fl_Widget* widget, void*)
{
    MainWindow* owner = IdleOwner(widget);
    if (!owner)
        return;
    BusyGuard scope(owner->session);
    owner->CreateListLoadList();
}

void CreateListSaveListCallback(Fl_Widget* widget, void*)
{
    MainWindow* owner = IdleOwner(widget);
    if (!owner)
        return;
    BusyGuard scope(owner->session);
    owner->CreateListSaveList();
}

void CreateListLoadCallback(Fl_Widget* widget, void*)
{
    MainWindow* owner = IdleOwner(widget);
    if (!owner)
        return;
    owner->createListWindow->hide();
    BusyGuard scope(owner->session);
    std::string path;
    if (ChooseFile("Select a File", "*.zpr", path))
        owner->LoadScriptFile(path);
}

}  // namespace zepris
