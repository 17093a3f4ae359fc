// Callbacks of the controls, menu entries and auxiliary windows other than
// the HelpMode command buttons (Commands.h).  Each one finds the MainWindow
// through OwnerOf and returns at once while a command runs.
#pragma once

class Fl_Widget;

namespace zepris {

// Main window controls.
void CursorToolCallback(Fl_Widget* widget, void*);
void ZoomToolCallback(Fl_Widget* widget, void*);
void DisplayScrollbarCallback(Fl_Widget* widget, void*);  // contrast, brightness, label opacity
void ColorLabelCallback(Fl_Widget* widget, void*);
void OpacityRollerCallback(Fl_Widget* widget, void* index);
void SliceScrollbarCallback(Fl_Widget* widget, void* orientation);
void ResetViewCallback(Fl_Widget* widget, void* orientation);
void ImageSelectorCallback(Fl_Widget* widget, void*);
void DirectionCallback(Fl_Widget* widget, void* orientation);
void Overlay2DSliderCallback(Fl_Widget* widget, void*);
void ImageChoiceCallback(Fl_Widget* widget, void*);      // "Image 1", "Image  2"
void MainWindowCloseCallback(Fl_Widget* widget, void*);  // close box, not Escape

// "Options": the surface values and the 3D view's choices.
void ViewOptionCallback(Fl_Widget* widget, void*);

// Menu entries.
void MenuGreyRawFile(Fl_Widget* widget, void*);
void MenuSegRawFile(Fl_Widget* widget, void*);
void MenuSelectionFile(Fl_Widget* widget, void*);
void MenuCreateFile(Fl_Widget* widget, void*);
void MenuOptions(Fl_Widget* widget, void*);
void MenuRefresh(Fl_Widget* widget, void*);
void MenuSaveNifti(Fl_Widget* widget, void* kind);
void MenuQuit(Fl_Widget* widget, void*);
void MenuFirstStep(Fl_Widget* widget, void*);
void MenuAbout(Fl_Widget* widget, void*);

// Window buttons with no command of their own ("Close", "Cancel").
void HideWindowCallback(Fl_Widget* widget, void*);

// "Load Grey Data" and "Load Seg Data".
void GreySelectCallback(Fl_Widget* widget, void*);
void GreyLoadCallback(Fl_Widget* widget, void*);
void SegSelectCallback(Fl_Widget* widget, void*);
void SegLoadCallback(Fl_Widget* widget, void*);

// "Compare Data".
void CompareAddCallback(Fl_Widget* widget, void*);
void CompareAllCallback(Fl_Widget* widget, void*);
void CompareAllinvCallback(Fl_Widget* widget, void*);
void CompareClearCallback(Fl_Widget* widget, void*);
void CompareComputeCallback(Fl_Widget* widget, void*);
void CompareExportCallback(Fl_Widget* widget, void*);
void CompareSurfaceHistoButtonCallback(Fl_Widget* widget, void*);
void CompareSurfaceHistoCheckCallback(Fl_Widget* widget, void*);

// "Plot".
void PlotButtonCallback(Fl_Widget* widget, void*);
void PlotAxisCallback(Fl_Widget* widget, void* axis);
void PlotSliderCallback(Fl_Widget* widget, void*);

// "Create List".
void CreateListLoadOrigCallback(Fl_Widget* widget, void*);
void CreateListLoadSegCallback(Fl_Widget* widget, void*);
void CreateListLoadListCallback(Fl_Widget* widget, void*);
void CreateListSaveListCallback(Fl_Widget* widget, void*);
void CreateListLoadCallback(Fl_Widget* widget, void*);


}  // namespace zepris
