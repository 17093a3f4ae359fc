// MainWindow: the main frame of the program (menu bar, tool and display
// column, slice views, result view, 3D view, command and result panels,
// progress panel and status line) and the owner of the auxiliary windows,
// each an object of its own class built here hidden.  It holds the session
// that all of them show, and gives the auxiliary windows the actions they
// call back (loading, comparison, status line, 3D view options).
//
// Every top-level window carries as user data the object that owns its
// widgets (this one for the main frame); OwnedCallback finds it there.
// While a command runs (the session's `busy`), input to these windows is
// dropped and every callback returns at once, so that nothing else changes
// the data; the windows still repaint.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CompareDataWindow.h"
#include "CreateListWindow.h"
#include "HelpWindows.h"
#include "LoadDialogs.h"
#include "MeasuresWindow.h"
#include "OptionsWindow.h"
#include "PlotWindow.h"
#include "ReviewWindow.h"
#include "SideBySideWindow.h"
#include "session/Session.h"
#include "SliceCurvesWindow.h"
#include "view3d/SurfaceSet.h"

class Fl_Bitmap;
class Fl_Box;
class Fl_Button;
class Fl_Choice;
class Fl_Double_Window;
class Fl_Input;
class Fl_Menu_Bar;
class Fl_Output;
class Fl_Roller;
class Fl_Scrollbar;
class Fl_Slider;
class Fl_Value_Output;
class Fl_Widget;
class Fl_Window;

namespace zepris {

class ColorScale;
class ColorSwatch;
class ErrorLineRecorder;
class ProgressPanel;
class Segimage;
class Window2D;
class Window3D;

class MainWindow {
public:
    MainWindow();
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Start-up display: display state defaults, main window and views shown,
    // then ResetDisplay.
    void ShowAll();
    // Zoom/pan tool on (mode 1) and the "Load Grey Data" origins and
    // spacings back to their defaults.
    void ResetDisplay();
    // Closes the main window, with the Review and side-by-side windows
    // (which need it); the program ends once no other window is open.
    void Quit();
    // Redraws the "YZ", "XZ" and "XY" views, the result view, the legend and
    // the 3D view.
    void RedrawViews();
    // Moves the three slice scrollbars to the display cursor and refreshes
    // the slice counters.
    void SyncSliceScrollbars();
    // "%d of %d" (scrollbar value + 1, viewDims[axis]) into the counter of
    // the panel whose scrollbar moves that axis (0 x, 1 y, 2 z).
    void UpdateSliceCounter(int axis);
    // Keeps the grey and segmentation names (null: unchanged, at most 99
    // characters each) and composes the caption "%s - %s".
    void SetCaption(const char* greyName, const char* segName);
    const std::string& Caption() const { return caption; }

    // ---- Selection and views ----------------------------------------------------
    // Reads the image choices and the image selector into the session's
    // selection, then ShowSelection.
    void ReadSelection();
    // Gives the views what the session's selection names: the displayed
    // image, Image 1 and the label.
    void ShowSelection();
    // The views let go of every volume (before the study's volumes go).
    void DetachViews();
    // The "Options" window's surface values (floats narrowed, iteration
    // counts truncated), isotropic and crosshair choices, and the surface
    // opacities, to the 3D view.
    void ApplyViewOptions();
    // The mouse tool buttons show `mode` (zoom and pan, cursor, or neither).
    void ShowMouseMode(int mode);

    // Help text into the help window, which is shown (or raised).
    void ShowHelp(const char* text);

    // ---- Actions that the loading, view and metric work plugs in -----------
    // The callbacks have run the busy test, HelpMode and the guard before
    // they call these.
    void LoadGreyFromDialog();
    void LoadSegFromDialog();
    void LoadScriptFile(const std::string& path);
    // The files of the program's command line: one study list, or a grey
    // image and then segmentations, loaded by the same commands as from the
    // menus; then `label` (when above 0) is shown and the cursor goes to the
    // middle of the volume, so that the views show it.  Whatever fails is said
    // as the load commands say it; the first failure stays in the status
    // line.
    void OpenFiles(const std::vector<std::string>& files, int label);
    // "Open Evaluation...": the Review window on a zepris-eval output
    // folder; false (said on the error stream and the status line) when it
    // cannot be read.
    bool OpenEvaluation(const std::string& folder);
    // `zepris --review RUN [RUN...]`: the first run that can be read opens,
    // the others are added to it (their predictions chosen under
    // "Prediction"); each folder that is not a run gives one line on the
    // error stream.  False when none opens.
    bool OpenEvaluations(const std::vector<std::string>& folders);
    // Before the Review window is first shown: beside the main window when
    // the screen has room for both, else at the screen's right edge below
    // the slice views, so that the views show a case opened from it.
    void PlaceReviewWindow();
    // A slice view whose zoom and pan leave the cursor out of sight shows
    // its whole slice again (a lesion chosen in the Review window is seen).
    void BringCursorIntoViews();
    // Opens a reviewed case: its grey image (or a neutral grey volume on the
    // reference's grid), the reference into the first segmentation slot and
    // the prediction into the second, then for a label value the pair and
    // label selected, the cursor on the place of the largest distance (as
    // the Measures window places it) and the result view on the overlap.
    // False, with one line in `message`, when the files do not load.
    bool OpenReviewCase(const ReviewCaseFiles& files, const std::string& label, std::string& message);
    void RemoveReviewScratch();
    // With the reviewed case's lesion status map loaded (the third slot):
    // on, the slice views show the map in the status colours
    // (LesionStatusColours.h) and the 3D view one surface per status in
    // the same colours, the legend naming them; off, the prediction and
    // its surface coloured by signed distance, as the case opened.  The
    // cursor stays.  False, with one line in `message`, without a map.
    bool ShowLesionMap(bool on, std::string& message);
    bool LesionMapShown() const { return lesionMapShown; }
    // The slices show the reviewed case's slot `reviewShownSlot`.
    void ShowReviewSlot();
    // The "Color Label" choice and the session's label become `label`;
    // false when no loaded segmentation holds it.
    bool SelectLabel(int label);
    void ResetSliceView(int orientation);
    void ReloadSliceViews();
    // Clears the display state of the previous study: surfaces, image and
    // label menus, label list and result fields.
    void ResetStudyDisplay();
    // Views and fields that say no study is loaded: blank views, no slice
    // counts, voxel sizes or user counts, no image name.
    void ShowNoStudy();
    // The name of the image the selector shows into the field under the
    // display controls.
    void ShowDisplayedImageName();
    void CreateAverage();
    // File > "Save NIfTI": writes result volume 0's codes (kind 0), the
    // displayed image's labels (1) or the distance map in millimetres (2) as
    // a NIfTI file with the original's geometry, under a chosen name.
    enum SaveKind { SAVE_RESULT_VOLUME = 0, SAVE_DISPLAYED_IMAGE = 1, SAVE_DISTANCE_MAP = 2 };
    void SaveNifti(int kind);
    void WriteConfusionMatrix(const std::string& path);
    void Overlay2D();
    void OverlayResult2D();
    void Complexity();
    void Danielsson2D();
    void Hausdorff2D();
    void OverlayIntra();
    void OverlayInter();
    void AreaPerimeter();
    void Overlay3D();
    void OverlayResult3D();
    void Danielsson3D();
    void Hausdorff3D();
    void SurfaceDistance();
    void Probability();
    void UpdateSurfaceColours(float maxInside, float maxOutside);
    void CompareAll(const std::string& exportPath);
    void ExportComparison(const std::string& path);
    void ExportSurfaceHistograms(const std::string& path);

    // ---- Showing a pair of the "Measures" window ---------------------------------
    // "Image 1", "Image  2", the image selector and the label become these
    // (the displayed image is the test); false when a slot or the label is
    // not in the study.
    bool SelectPair(int reference, int test, int label);
    // With the session's shown pair: the cursor on the boundary voxel of the
    // largest distance, and the test's surface coloured by its signed
    // distance to the reference's surface, the legend in millimetres.
    void ShowDisagreement();
    // "Go to structure": the cursor to the centre of the bounding box of the
    // label in the displayed image.
    void GoToStructure();
    // The cursor's component along `axis` becomes `slice`.
    void MoveCursorToSlice(int axis, int slice);

    // ---- Study ---------------------------------------------------------------
    // Everything the windows show about the study, without widgets.
    Session session;

    // ---- Main window -----------------------------------------------------------
    Fl_Double_Window* mainWindow = nullptr;
    Fl_Output* statusOutput = nullptr;
    Fl_Menu_Bar* menuBar = nullptr;

    // Tool and display column.
    Fl_Button* cursorToolButton = nullptr;
    Fl_Button* zoomToolButton = nullptr;
    Fl_Value_Output* voxelSizeOutputs[3] = {};  // "Voxel size X:", "Y:", "Z:"
    Fl_Scrollbar* labelOpacityScrollbar = nullptr;
    Fl_Scrollbar* contrastScrollbar = nullptr;
    Fl_Scrollbar* brightnessScrollbar = nullptr;
    Fl_Output* imageNameOutput = nullptr;
    Fl_Choice* colorLabelChoice = nullptr;
    ColorSwatch* colorSwatch = nullptr;
    Fl_Output* userCountOutput = nullptr;    // "Nb of Users :"
    Fl_Output* segsPerUserOutput = nullptr;  // "Nb Slice / User:"
    Fl_Choice* image1Choice = nullptr;       // "Image 1"
    Fl_Choice* image2Choice = nullptr;       // "Image  2"
    Fl_Button* compareDataButton = nullptr;
    Fl_Button* visualisationButton = nullptr;
    Fl_Button* createAverageButton = nullptr;
    Fl_Button* confusionMatrixButton = nullptr;
    Fl_Roller* opacityRollers[2] = {};
    ColorScale* colorScale = nullptr;
    Fl_Box* legendCaptions[5] = {};  // top to bottom

    // Slice-view row, indexed by orientation (VIEW_YZ, VIEW_XZ, VIEW_XY).
    Window2D* sliceViews[3] = {};
    Fl_Scrollbar* sliceScrollbars[3] = {};
    Fl_Button* resetViewButtons[3] = {};
    Fl_Output* sliceCounters[3] = {};
    Fl_Button* directionButtons[3] = {};  // "YZ", "XZ", "XY"
    Fl_Slider* imageSelector = nullptr;

    // Middle column.
    Segimage* resultView = nullptr;
    Window3D* view3D = nullptr;

    // 2D commands.
    Fl_Button* overlay2DButton = nullptr;
    Fl_Slider* overlay2DSlider = nullptr;
    Fl_Button* overlayResult2DButton = nullptr;
    Fl_Button* complexityButton = nullptr;
    Fl_Button* danielsson2DButton = nullptr;
    Fl_Button* hausdorff2DButton = nullptr;
    Fl_Button* overlayIntraButton = nullptr;
    Fl_Slider* intraUserSlider = nullptr;
    Fl_Button* overlayInterButton = nullptr;
    Fl_Button* areaPerimeterButton = nullptr;

    // 2D results.
    Fl_Output* union2DOutput = nullptr;             // "Union :"
    Fl_Output* intersection2DOutput = nullptr;      // "Intersec. :"
    Fl_Output* overlapRatio2DOutput = nullptr;      // "Overlap Ratio"
    Fl_Output* perimeterOutput = nullptr;           // "Perimeter:"
    Fl_Output* areaOutput = nullptr;                // "Aera (Pixel)"
    Fl_Output* complexityRatioOutput = nullptr;     // "Ratio :"
    Fl_Output* hausdorffAB2DOutput = nullptr;       // "A->B:"
    Fl_Output* hausdorffBA2DOutput = nullptr;       // "B->A"
    Fl_Output* hausdorff2DOutput = nullptr;         // "Hauss. Dist. :"
    Fl_Output* interPerimeterOutput = nullptr;      // "Inter. Perim. :"
    Fl_Output* nonCommonAreaOutput = nullptr;       // "Aera"
    Fl_Output* areaPerimeterRatioOutput = nullptr;  // "Ratio :"
    Fl_Output* probaIntraOutput = nullptr;          // "Proba. Overlap Intra :"
    Fl_Output* probaInterOutput = nullptr;          // "Proba. Overlap Inter :"

    // 3D commands.
    Fl_Button* overlay3DButton = nullptr;
    Fl_Button* overlayResult3DButton = nullptr;
    Fl_Button* danielsson3DButton = nullptr;
    Fl_Slider* distanceSlider = nullptr;
    Fl_Button* hausdorff3DButton = nullptr;
    Fl_Button* surfaceDistanceButton = nullptr;
    Fl_Button* probabilityButton = nullptr;
    Fl_Input* maxInsInput = nullptr;
    Fl_Input* maxOutInput = nullptr;
    Fl_Button* updateColorButton = nullptr;

    // 3D results.
    Fl_Output* unionMinusIntersectOutput = nullptr;  // "Union-Intersect"
    Fl_Output* overlapRatio3DOutput = nullptr;       // "Overlap Ratio:"
    Fl_Output* pixelCountAOutput = nullptr;          // "nb pixel A: "
    Fl_Output* pixelCountBOutput = nullptr;          // "nb pixel B: "
    Fl_Output* intersect3DOutput = nullptr;          // "Intersect: "
    Fl_Output* hausdorffAB3DOutput = nullptr;        // "A->B:"
    Fl_Output* hausdorffBA3DOutput = nullptr;        // "B->A: :"
    Fl_Output* hausdorff3DOutput = nullptr;          // "Hauss. dist. :"
    Fl_Output* sumDistInsOutput = nullptr;
    Fl_Output* nbPixelInsOutput = nullptr;
    Fl_Output* averageInsOutput = nullptr;
    Fl_Output* sumDistOutOutput = nullptr;
    Fl_Output* nbPixelOutOutput = nullptr;
    Fl_Output* averageOutOutput = nullptr;
    Fl_Output* sumDistOutput = nullptr;
    Fl_Output* nbPixelOutput = nullptr;
    Fl_Output* averageOutput = nullptr;
    Fl_Output* medianInsOutput = nullptr;
    Fl_Output* medianOutOutput = nullptr;
    Fl_Output* medianOutput = nullptr;
    Fl_Output* firstQuartInsOutput = nullptr;
    Fl_Output* firstQuartOutOutput = nullptr;
    Fl_Output* firstQuartOutput = nullptr;
    Fl_Output* thirdQuartInsOutput = nullptr;
    Fl_Output* thirdQuartOutOutput = nullptr;
    Fl_Output* thirdQuartOutput = nullptr;
    Fl_Output* probaOverlap3DOutput = nullptr;  // "Proba. Overlap :"

    // Every result output of the 2D and 3D panels, for clearing.
    std::vector<Fl_Output*> resultOutputs;

    ProgressPanel* progress = nullptr;

    // ---- "Load Grey Data" and "Load Seg Data" ---------------------------------
    std::unique_ptr<GreyDialog> greyDialog;
    std::unique_ptr<SegDialog> segDialog;

    // ---- "Compare Data" --------------------------------------------------------
    std::unique_ptr<CompareDataWindow> compareData;

    // ---- "Plot" ----------------------------------------------------------------
    std::unique_ptr<PlotWindow> plot;

    // ---- "Create List" ---------------------------------------------------------
    std::unique_ptr<CreateListWindow> createList;

    // ---- "Options" -------------------------------------------------------------
    std::unique_ptr<OptionsWindow> optionsWindow;

    // ---- Help, About and guide windows -------------------------------------------
    std::unique_ptr<HelpWindow> helpWindow;  // "ZEPRIS -Help-"
    std::unique_ptr<AboutWindow> aboutWindow;
    std::unique_ptr<HelpWindow> guideWindow;  // "Zepris Help"

    // ---- "Measures" and "Per-slice curves" ------------------------------------------
    std::unique_ptr<MeasuresWindow> measuresWindow;
    std::unique_ptr<SliceCurvesWindow> sliceCurves;
    std::unique_ptr<ReviewWindow> reviewWindow;
    std::unique_ptr<SideBySideWindow> sideBySide;
    std::string reviewScratch;  // a folder of this process for the neutral grey image ("" until needed)
    const LabelVolume* reviewLesionMap = nullptr;  // the status map of the case opened last, while loaded
    int reviewLabel = 0;                           // its label value (0 for a region)
    bool lesionMapShown = false;
    int reviewShownSlot = 1;  // the slot the case's slices show without the map: 0 reference, 1 prediction

    // The windows in the order they are built (main window first).
    std::vector<Fl_Window*> TopLevelWindows() const;

private:
    // The reasons of the running load command, shown after "Loading failed".
    ErrorLineRecorder* loadReasons = nullptr;
    friend class LoadReasonScope;

    // Loading steps shared by the dialog and study-list commands.
    void DiscardStudy();
    void LoadGrey(const std::string& path);
    void LoadSeg(const std::string& path);
    LoadHooks MakeLoadHooks(bool fromScript);
    void AfterGreyLoaded(int slot);
    void AfterSegmentationLoaded();
    void RebuildImageMenus();
    void RebuildLabelMenus();
    void SelectFirstImages();

    // The slice views, the result view, the 3D view and the legend.
    std::array<Fl_Widget*, 6> Views() const;

    void BuildMainWindow();
    void BuildToolColumn();
    void BuildSliceRow();
    void Build2DPanels(int x, int y);
    void Build3DPanels(int x, int y);
    void ConnectViews();

    std::unique_ptr<Fl_Bitmap> crosshairIcon;
    std::unique_ptr<Fl_Bitmap> arrowsIcon;
    std::string greyCaption = "QUIV - no gray Image loaded";
    std::string segCaption = "no seg Image loaded";
    std::string caption;
};

// The legend captions of start-up, top to bottom.
extern const char* const kStartLegendCaptions[5];

// Reads one floating-point number ("%f") from a field's text: true and the
// value, or false when the text holds no number.
bool ReadFloatField(const char* text, float& value);

}  // namespace zepris
