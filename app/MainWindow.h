// MainWindow: the one object of the program.  It builds, at construction,
// every window and widget the program ever shows (the main window with its
// views, panels and result fields, and the nine auxiliary windows, all
// hidden), and it owns the study: the loaded volumes, the result volumes and
// the bookkeeping of users, labels and comparison pairs.
//
// Every top-level window carries the MainWindow as its user data; callbacks
// find it from the widget they were called for.  While a command runs
// (`busy`), input to these windows is dropped and every callback returns at
// once, so that nothing else changes the data; the windows still repaint.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Session.h"
#include "VoxData/DialogFields.h"
#include "view3d/SurfaceSet.h"

class Fl_Bitmap;
class Fl_Box;
class Fl_Button;
class Fl_Check_Button;
class Fl_Choice;
class Fl_Double_Window;
class Fl_Group;
class Fl_Input;
class Fl_Menu_Bar;
class Fl_Output;
class Fl_Roller;
class Fl_Round_Button;
class Fl_Scrollbar;
class Fl_Slider;
class Fl_Text_Buffer;
class Fl_Text_Display;
class Fl_Text_Editor;
class Fl_Value_Input;
class Fl_Value_Output;
class Fl_Widget;
class Fl_Window;

namespace zepris {

class ColorScale;
class ColorSwatch;
class ProductPicture;
class ProgressPanel;
class Segimage;
class SlicePlot;
class Window2D;
class Window3D;

// The radio choice of "Options" > "Overlap".
enum OverlapFormula { OVERLAP_UNION_INTERSECT = 0, OVERLAP_UNION_A = 1, OVERLAP_UNION_AVERAGE = 2 };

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
    // Closes the main window; the program ends once no other window is open.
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

    // The load dialogs as records: the header readers fill a record, the
    // loaders read one.
    // The grey dialog's byte order, which no widget shows: set by the header
    // of the chosen file (a MetaImage may be least significant byte first).
    bool greyLittleEndian = false;
    GreyDialogFields GreyFieldsFromDialog() const;
    void GreyFieldsToDialog(const GreyDialogFields& fields);
    SegDialogFields SegFieldsFromDialog() const;
    void SegFieldsToDialog(const SegDialogFields& fields);

    // The "Options" choices that the overlap ratio uses.
    OverlapFormula SelectedOverlapFormula() const;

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
    SurfaceOptions SurfaceOptionsFromDialog() const;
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
    void CreateListLoadSeg();
    void CreateListLoadList();
    void CreateListSaveList();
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
    void PlotSliceCounts();  // over the sliders' range, each image with its own label
    void PlotAllSlices();    // over every slice, both images with currentLabel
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
    Fl_Output* union2DOutput = nullptr;            // "Union :"
    Fl_Output* intersection2DOutput = nullptr;     // "Intersec. :"
    Fl_Output* overlapRatio2DOutput = nullptr;     // "Overlap Ratio"
    Fl_Output* perimeterOutput = nullptr;          // "Perimeter:"
    Fl_Output* areaOutput = nullptr;               // "Aera (Pixel)"
    Fl_Output* complexityRatioOutput = nullptr;    // "Ratio :"
    Fl_Output* hausdorffAB2DOutput = nullptr;      // "A->B:"
    Fl_Output* hausdorffBA2DOutput = nullptr;      // "B->A"
    Fl_Output* hausdorff2DOutput = nullptr;        // "Hauss. Dist. :"
    Fl_Output* interPerimeterOutput = nullptr;     // "Inter. Perim. :"
    Fl_Output* nonCommonAreaOutput = nullptr;      // "Aera"
    Fl_Output* areaPerimeterRatioOutput = nullptr; // "Ratio :"
    Fl_Output* probaIntraOutput = nullptr;         // "Proba. Overlap Intra :"
    Fl_Output* probaInterOutput = nullptr;         // "Proba. Overlap Inter :"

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

    // ---- "Load Grey Data" ------------------------------------------------------
    Fl_Window* greyDialog = nullptr;
    Fl_Input* greyFileName = nullptr;
    Fl_Button* greySelectButton = nullptr;
    Fl_Value_Input* greyHeaderSize = nullptr;
    Fl_Value_Input* greyDims[3] = {};  // "Xdim", "Ydim", "Zdim"
    Fl_Value_Input* greyBytes = nullptr;
    Fl_Value_Input* greyMinVal = nullptr;
    Fl_Value_Input* greyMaxVal = nullptr;
    Fl_Value_Input* greySpacings[3] = {};  // "Xspacing", "Yspacing", "Zspacing"
    Fl_Choice* greyOrigins[3] = {};        // left/right, bottom/top, back/front
    Fl_Button* greyLoadButton = nullptr;
    Fl_Button* greyCancelButton = nullptr;

    // ---- "Load Seg Data" -------------------------------------------------------
    Fl_Window* segDialog = nullptr;
    Fl_Input* segFileName = nullptr;
    Fl_Button* segSelectButton = nullptr;
    Fl_Value_Input* segHeaderSize = nullptr;
    Fl_Button* segLoadButton = nullptr;
    Fl_Button* segCancelButton = nullptr;

    // ---- "Compare Data" --------------------------------------------------------
    Fl_Window* compareWindow = nullptr;
    Fl_Text_Display* compareList = nullptr;
    Fl_Text_Buffer* compareListBuffer = nullptr;
    Fl_Check_Button* compareOverlayCheck = nullptr;
    Fl_Check_Button* compareHausdorffCheck = nullptr;
    Fl_Check_Button* compareSurfaceDistCheck = nullptr;
    Fl_Check_Button* compareSurfaceHistoCheck = nullptr;  // "Surface Histo."
    Fl_Round_Button* alwaysWriteButton = nullptr;
    Fl_Button* computeButton = nullptr;
    Fl_Button* exportDataButton = nullptr;
    Fl_Button* surfaceHistoButton = nullptr;  // "Surface Histo"
    Fl_Button* clearFieldButton = nullptr;
    Fl_Choice* compareImage1Choice = nullptr;
    Fl_Choice* compareImage2Choice = nullptr;
    Fl_Button* allinvButton = nullptr;
    Fl_Button* allButton = nullptr;
    Fl_Button* addButton = nullptr;

    // ---- "Plot" ----------------------------------------------------------------
    Fl_Window* plotWindow = nullptr;
    SlicePlot* slicePlot = nullptr;  // 420 x 310
    Fl_Choice* plotImage1Choice = nullptr;
    Fl_Choice* plotImage2Choice = nullptr;
    Fl_Choice* plotLabel1Choice = nullptr;  // "Color Label Img1"
    Fl_Choice* plotLabel2Choice = nullptr;  // "Color Label Img 2"
    Fl_Button* plotButton = nullptr;
    Fl_Check_Button* plotAxisButtons[3] = {};  // "X", "Y", "Z"
    Fl_Slider* plotFirstSlider = nullptr;
    Fl_Slider* plotLastSlider = nullptr;
    Fl_Button* plotCloseButton = nullptr;

    // ---- "Create List" ---------------------------------------------------------
    Fl_Window* createListWindow = nullptr;
    Fl_Input* originalImageInput = nullptr;
    Fl_Text_Editor* segListEditor = nullptr;
    Fl_Text_Buffer* segListBuffer = nullptr;
    Fl_Button* loadOrigButton = nullptr;
    Fl_Button* loadSegButton = nullptr;
    Fl_Button* loadListButton = nullptr;
    Fl_Button* saveListButton = nullptr;
    Fl_Button* createLoadButton = nullptr;
    Fl_Button* createCloseButton = nullptr;
    Fl_Value_Input* nbUserInput = nullptr;
    Fl_Value_Input* nbSegPerUserInput = nullptr;

    // ---- "Options" -------------------------------------------------------------
    Fl_Window* optionsWindow = nullptr;
    Fl_Check_Button* decimationCheck = nullptr;
    Fl_Value_Input* targetReductionInput = nullptr;
    Fl_Value_Input* aspectRatioInput = nullptr;
    Fl_Value_Input* errorIncrementInput = nullptr;
    Fl_Value_Input* initialErrorInput = nullptr;
    Fl_Value_Input* maxIterationsInput = nullptr;
    Fl_Check_Button* smoothingCheck = nullptr;  // "Smothing"
    Fl_Value_Input* smoothIterationsInput = nullptr;
    Fl_Value_Input* relaxationInput = nullptr;
    Fl_Value_Input* featureAngleInput = nullptr;
    Fl_Check_Button* isotropicCheck = nullptr;
    Fl_Check_Button* crosshairsCheck = nullptr;
    Fl_Check_Button* medianCheck = nullptr;
    Fl_Round_Button* overlapRadios[3] = {};  // in OverlapFormula order
    Fl_Button* optionsCloseButton = nullptr;

    // ---- Help, About and guide windows -------------------------------------------
    Fl_Window* helpWindow = nullptr;
    Fl_Box* helpBanner = nullptr;
    Fl_Text_Display* helpText = nullptr;
    Fl_Text_Buffer* helpBuffer = nullptr;
    Fl_Button* helpCloseButton = nullptr;
    Fl_Window* aboutWindow = nullptr;
    Fl_Box* aboutPicture = nullptr;
    Fl_Button* aboutCloseButton = nullptr;
    Fl_Window* guideWindow = nullptr;
    Fl_Box* guideBanner = nullptr;
    Fl_Text_Display* guideText = nullptr;
    Fl_Text_Buffer* guideBuffer = nullptr;
    Fl_Button* guideCloseButton = nullptr;

    // The windows in the order they are built (main window first).
    std::vector<Fl_Window*> TopLevelWindows() const;

private:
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
    void SetPlotSlidersToDimZ();
    void PlotCounts(int axis, int from, int to, int label1, int label2);

    void BuildMainWindow();
    void BuildToolColumn();
    void BuildSliceRow();
    void Build2DPanels(int x, int y);
    void Build3DPanels(int x, int y);
    void BuildLoadDialogs();
    void BuildCompareWindow();
    void BuildPlotWindow();
    void BuildCreateListWindow();
    void BuildOptionsWindow();
    void BuildHelpWindows();
    void ConnectViews();

    std::unique_ptr<ProductPicture> bannerPicture;
    std::unique_ptr<ProductPicture> guideBannerPicture;
    std::unique_ptr<ProductPicture> aboutPictureImage;
    std::unique_ptr<Fl_Bitmap> crosshairIcon;
    std::unique_ptr<Fl_Bitmap> arrowsIcon;
    std::string greyCaption = "QUIV - no gray Image loaded";
    std::string segCaption = "no seg Image loaded";
    std::string caption;
};

// The MainWindow that owns the widget's top-level window (null if none).
MainWindow* OwnerOf(Fl_Widget* widget);

// Reads one floating-point number ("%f") from a field's text: true and the
// value, or false when the text holds no number.
bool ReadFloatField(const char* text, float& value);

}  // namespace zepris
