// The nine auxiliary windows: the two load dialogs, "Compare Data", "Plot",
// "Create List", "Options", the help window, "About" and the guide window.
// All are built hidden; commands show them.
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Slider.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Display.H>
#include <FL/Fl_Text_Editor.H>
#include <FL/Fl_Value_Input.H>
#include <FL/Fl_Window.H>

#include <cstdint>
#include <initializer_list>

#include "Callbacks.h"
#include "MainWindow.h"
#include "SlicePlot.h"
#include "ProductArt.h"

namespace zepris {

namespace {

// A numeric field: step 1 or more reads integers, step 0 floating point.
Fl_Value_Input* NumberField(int x, int y, int w, const char* label, double step, double maximum, double value)
{
    Fl_Value_Input* field = new Fl_Value_Input(x, y, w, 22, label);
    field->labelsize(12);
    field->textsize(12);
    field->step(step);
    field->bounds(0, maximum);
    field->value(value);
    return field;
}

Fl_Choice* ChoiceWithItems(int x, int y, int w, const char* label, const char* first, const char* second)
{
    Fl_Choice* choice = new Fl_Choice(x, y, w, 22, label);
    choice->labelsize(12);
    choice->textsize(12);
    choice->add(first);
    choice->add(second);
    choice->value(0);
    return choice;
}

Fl_Button* Button(int x, int y, int w, int h, const char* label, Fl_Callback* callback)
{
    Fl_Button* button = new Fl_Button(x, y, w, h, label);
    button->labelsize(12);
    button->callback(callback);
    return button;
}

Fl_Button* CloseButton(int x, int y, int w, int h, const char* label = "Close")
{
    Fl_Button* button = Button(x, y, w, h, label, HideWindowCallback);
    button->labeltype(FL_ENGRAVED_LABEL);
    return button;
}

Fl_Choice* EngravedChoice(int x, int y, int w, const char* label)
{
    Fl_Choice* choice = new Fl_Choice(x, y, w, 22, label);
    choice->align(FL_ALIGN_TOP_LEFT);
    choice->labeltype(FL_ENGRAVED_LABEL);
    choice->labelsize(12);
    choice->textsize(11);
    return choice;
}

Fl_Text_Display* TextArea(Fl_Text_Display* area, Fl_Text_Buffer* buffer)
{
    area->buffer(buffer);
    area->textsize(11);
    area->wrap_mode(Fl_Text_Display::WRAP_AT_BOUNDS, 0);
    return area;
}

}  // namespace

void MainWindow::BuildLoadDialogs()
{
    greyDialog = new Fl_Window(447, 211, "Load Grey Data");
    greyFileName = new Fl_Input(75, 10, 275, 22, "FileName");
    greyFileName->labelsize(12);
    greyFileName->textsize(12);
    greySelectButton = Button(357, 10, 80, 22, "Select", GreySelectCallback);
    const int col[3] = {92, 237, 375};
    const int w = 62;
    greyHeaderSize = NumberField(col[0], 40, w, "Size of header", 1, 10000, 0);
    greyBytes = NumberField(col[1], 40, w, "# of Bytes:", 1, 500, 0);
    const char* dimLabels[3] = {"Xdim", "Ydim", "Zdim"};
    const char* spacingLabels[3] = {"Xspacing", "Yspacing", "Zspacing"};
    for (int i = 0; i < 3; ++i) {
        greyDims[i] = NumberField(col[i], 68, w, dimLabels[i], 1, 10000, 0);
        greySpacings[i] = NumberField(col[i], 96, w, spacingLabels[i], 0, 10000, 1.0);
    }
    greyMinVal = NumberField(col[0], 124, w, "Min Val", 1, 500, 0);
    greyMaxVal = NumberField(col[1], 124, w, "MaxVal", 1, 500, 0);
    greyOrigins[0] = ChoiceWithItems(col[0], 152, w, "Origin", "left", "right");
    greyOrigins[1] = ChoiceWithItems(col[1], 152, w, nullptr, "bottom", "top");
    greyOrigins[2] = ChoiceWithItems(col[2], 152, w, nullptr, "back", "front");
    greyLoadButton = Button(250, 182, 90, 24, "Load", GreyLoadCallback);
    greyCancelButton = Button(347, 182, 90, 24, "Cancel", HideWindowCallback);
    greyDialog->end();

    segDialog = new Fl_Window(350, 134, "Load Seg Data");
    segFileName = new Fl_Input(70, 15, 205, 22, "FileName");
    segFileName->labelsize(12);
    segFileName->textsize(12);
    segSelectButton = Button(280, 15, 62, 22, "select", SegSelectCallback);
    segHeaderSize = NumberField(100, 52, 70, "Size of header", 1, 10000, 0);
    segLoadButton = Button(160, 100, 85, 24, "Load", SegLoadCallback);
    segCancelButton = Button(255, 100, 85, 24, "Cancel", HideWindowCallback);
    segDialog->end();
}

void MainWindow::BuildCompareWindow()
{
    compareWindow = new Fl_Window(565, 339, "Compare Data");
    compareListBuffer = new Fl_Text_Buffer();
    compareList = TextArea(new Fl_Text_Display(5, 5, 425, 275), compareListBuffer);

    const int x = 437;
    const int w = 122;
    compareOverlayCheck = new Fl_Check_Button(x, 6, w, 20, "Overlay");
    compareHausdorffCheck = new Fl_Check_Button(x, 27, w, 20, "Haussdorf");
    compareSurfaceDistCheck = new Fl_Check_Button(x, 48, w, 20, "Surface Dist.");
    compareSurfaceHistoCheck = new Fl_Check_Button(x, 69, w, 20, "Surface Histo.");
    compareSurfaceHistoCheck->callback(CompareSurfaceHistoCheckCallback);
    for (Fl_Check_Button* check :
         {compareOverlayCheck, compareHausdorffCheck, compareSurfaceDistCheck, compareSurfaceHistoCheck})
        check->labelsize(12);
    alwaysWriteButton = new Fl_Round_Button(x, 97, w, 20, "Always Write");
    alwaysWriteButton->type(FL_TOGGLE_BUTTON);
    alwaysWriteButton->labelsize(12);
    alwaysWriteButton->value(1);
    computeButton = Button(x, 126, w, 24, "Compute", CompareComputeCallback);
    exportDataButton = Button(x, 154, w, 24, "Export Data", CompareExportCallback);
    surfaceHistoButton = Button(x, 182, w, 24, "Surface Histo", CompareSurfaceHistoButtonCallback);
    clearFieldButton = Button(x, 226, w, 24, "Clear Field", CompareClearCallback);

    compareImage1Choice = EngravedChoice(10, 304, 150, "Image1");
    compareImage2Choice = EngravedChoice(170, 304, 150, "Image2");
    allinvButton = Button(337, 303, 70, 24, "Allinv", CompareAllinvCallback);
    allButton = Button(412, 303, 70, 24, "All", CompareAllCallback);
    addButton = Button(487, 303, 70, 24, "Add", CompareAddCallback);
    compareWindow->end();
}

void MainWindow::BuildPlotWindow()
{
    plotWindow = new Fl_Window(561, 320, "Plot");
    slicePlot = new SlicePlot(136, 5, 420, 310, "Voxels per slice");
    plotImage1Choice = EngravedChoice(8, 20, 122, "Image1");
    plotImage2Choice = EngravedChoice(8, 58, 122, "Image 2");
    plotLabel1Choice = EngravedChoice(8, 96, 122, "Color Label Img1");
    plotLabel2Choice = EngravedChoice(8, 134, 122, "Color Label Img 2");
    plotButton = Button(8, 164, 122, 24, "Plot", PlotButtonCallback);
    const char* axes[3] = {"X", "Y", "Z"};
    for (int i = 0; i < 3; ++i) {
        plotAxisButtons[i] = new Fl_Check_Button(8 + 41 * i, 194, 40, 20, axes[i]);
        plotAxisButtons[i]->labelsize(12);
        plotAxisButtons[i]->callback(PlotAxisCallback, reinterpret_cast<void*>(static_cast<intptr_t>(i)));
    }
    plotAxisButtons[2]->value(1);
    for (Fl_Slider** slider : {&plotFirstSlider, &plotLastSlider}) {
        *slider = new Fl_Slider(8, slider == &plotFirstSlider ? 224 : 244, 122, 14);
        (*slider)->type(FL_HOR_NICE_SLIDER);
        (*slider)->bounds(0, 0);
        (*slider)->step(1);
        (*slider)->callback(PlotSliderCallback);
    }
    plotFirstSlider->tooltip("First slice");
    plotLastSlider->tooltip("Last slice");
    plotCloseButton = CloseButton(8, 289, 122, 24);
    plotCloseButton->labeltype(FL_NORMAL_LABEL);
    plotWindow->end();
}

void MainWindow::BuildCreateListWindow()
{
    createListWindow = new Fl_Window(625, 349, "Create List");
    originalImageInput = new Fl_Input(75, 3, 550, 22, "Original image:");
    // The caption sits in the 75 pixels left of the field, window edge
    // included: at size 8 it fits whole.
    originalImageInput->labelsize(8);
    originalImageInput->textsize(11);
    segListBuffer = new Fl_Text_Buffer();
    segListEditor = new Fl_Text_Editor(0, 28, 625, 295);
    segListEditor->buffer(segListBuffer);
    segListEditor->textsize(12);
    loadOrigButton = Button(3, 325, 70, 22, "Load Orig.", CreateListLoadOrigCallback);
    loadSegButton = Button(76, 325, 64, 22, "Load Seg", CreateListLoadSegCallback);
    loadListButton = Button(143, 325, 64, 22, "Load List", CreateListLoadListCallback);
    saveListButton = Button(210, 325, 64, 22, "Save List", CreateListSaveListCallback);
    createLoadButton = Button(277, 325, 55, 22, "Load", CreateListLoadCallback);
    createCloseButton = Button(335, 325, 55, 22, "Close", HideWindowCallback);
    nbUserInput = NumberField(447, 325, 25, "nb user:", 1, 100, 1);
    nbSegPerUserInput = NumberField(562, 325, 25, "nb seg/user", 1, 100, 0);
    createListWindow->end();
}

void MainWindow::BuildOptionsWindow()
{
    optionsWindow = new Fl_Window(376, 408, "Options");
    decimationCheck = new Fl_Check_Button(10, 6, 150, 22, "Decimation");
    Fl_Box* decimationFrame = new Fl_Box(FL_ENGRAVED_FRAME, 10, 30, 356, 90, nullptr);
    decimationFrame->labelsize(12);
    targetReductionInput = NumberField(135, 38, 50, "Target Reduction:", 0, 1, 0.5);
    aspectRatioInput = NumberField(308, 38, 52, "Aspect Ratio:", 0, 100, 20);
    errorIncrementInput = NumberField(135, 64, 50, "Error Increment:", 0, 1, 0.001);
    initialErrorInput = NumberField(308, 64, 52, "Initial Error:", 0, 1, 0.0005);
    maxIterationsInput = NumberField(135, 90, 50, "Maximum Iterations:", 1, 1000, 30);

    smoothingCheck = new Fl_Check_Button(10, 126, 150, 22, "Smothing");
    smoothingCheck->value(1);
    new Fl_Box(FL_ENGRAVED_FRAME, 10, 150, 356, 64, nullptr);
    smoothIterationsInput = NumberField(135, 158, 50, "Nb. of Iterations:", 1, 1000, 20);
    relaxationInput = NumberField(308, 158, 52, "Relaxation factor:", 0, 1, 0.1);
    featureAngleInput = NumberField(135, 184, 50, "Feature Angle:", 0, 180, 0);

    isotropicCheck = new Fl_Check_Button(10, 220, 356, 22, "3D Visualisation isotropic");
    crosshairsCheck = new Fl_Check_Button(10, 244, 356, 22, "Display Crosshairs");
    crosshairsCheck->value(1);
    medianCheck = new Fl_Check_Button(10, 268, 356, 22, "Compute Median with surface distance (take long time)");
    for (Fl_Check_Button* check : {decimationCheck, smoothingCheck, isotropicCheck, crosshairsCheck, medianCheck})
        check->labelsize(12);
    for (Fl_Widget* option : std::initializer_list<Fl_Widget*>{
             decimationCheck, targetReductionInput, aspectRatioInput, errorIncrementInput, initialErrorInput,
             maxIterationsInput, smoothingCheck, smoothIterationsInput, relaxationInput, featureAngleInput,
             isotropicCheck, crosshairsCheck})
        option->callback(ViewOptionCallback);

    Fl_Group* overlap = new Fl_Group(10, 312, 356, 58, "Overlap");
    overlap->box(FL_ENGRAVED_FRAME);
    overlap->align(FL_ALIGN_TOP_LEFT);
    overlap->labelsize(12);
    overlapRadios[OVERLAP_UNION_INTERSECT] = new Fl_Round_Button(16, 316, 170, 22, "(AUB)/intersect(A,B)");
    overlapRadios[OVERLAP_UNION_A] = new Fl_Round_Button(196, 316, 120, 22, "(AUB)/A");
    overlapRadios[OVERLAP_UNION_AVERAGE] = new Fl_Round_Button(16, 342, 170, 22, "(AUB)/average(A,B)");
    for (Fl_Round_Button* radio : overlapRadios) {
        radio->type(FL_RADIO_BUTTON);
        radio->labelsize(12);
    }
    overlapRadios[OVERLAP_UNION_AVERAGE]->value(1);
    overlap->end();

    optionsCloseButton = CloseButton(286, 378, 80, 24);
    optionsWindow->end();
}

void MainWindow::BuildHelpWindows()
{
    helpWindow = new Fl_Window(307, 185, "ZEPRIS -Help-");
    helpBanner = new Fl_Box(FL_NO_BOX, 0, 0, 306, 40, nullptr);
    helpBanner->image(bannerPicture.get());
    helpBuffer = new Fl_Text_Buffer();
    helpText = TextArea(new Fl_Text_Display(0, 42, 310, 110), helpBuffer);
    helpText->box(FL_THIN_DOWN_BOX);
    helpCloseButton = CloseButton(113, 156, 80, 24);
    helpWindow->end();

    aboutWindow = new Fl_Window(414, 315, "About");
    aboutPicture = new Fl_Box(FL_NO_BOX, 6, 8, 401, 241, nullptr);
    aboutPicture->image(aboutPictureImage.get());
    aboutCloseButton = CloseButton(167, 270, 80, 28);
    aboutWindow->end();

    guideWindow = new Fl_Window(459, 522, "Zepris Help");
    guideBanner = new Fl_Box(FL_NO_BOX, 76, 2, 306, 40, nullptr);
    guideBanner->image(guideBannerPicture.get());
    guideBuffer = new Fl_Text_Buffer();
    guideText = TextArea(new Fl_Text_Display(0, 45, 460, 430), guideBuffer);
    guideCloseButton = CloseButton(189, 485, 80, 28);
    guideWindow->end();
}

}  // namespace zepris
