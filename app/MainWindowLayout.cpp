// The main window: menu bar, tool and display column, the row of slice
// views, the middle column (result view and 3D view), the four command and
// result panels, the progress panel and the status line.
#include <FL/Fl.H>
#include <FL/Fl_Bitmap.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Output.H>
#include <FL/Fl_Roller.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Scrollbar.H>
#include <FL/Fl_Slider.H>
#include <FL/Fl_Value_Output.H>
#include <FL/fl_draw.H>

#include <cstdint>
#include <initializer_list>

#include "Busy.h"
#include "Callbacks.h"
#include "ColorScale.h"
#include "ColorSwatch.h"
#include "Commands.h"
#include "MainWindow.h"
#include "ProgressPanel.h"
#include "metrics3d/DisplayTexts.h"
#include "view3d/Window3D.h"
#include "views/Segimage.h"
#include "views/Window2D.h"

namespace zepris {

namespace {

// Creates the FLTK widgets of the main window at fixed pixel positions and lays them out again
// when the window grows. BuildMainWindow opens the frame and calls the other builders, which store
// the widgets in MainWindow's pointers. FLTK adds a new widget to the group that is open at that
// moment, so the order of construction and the end() calls decide who is whose parent. The panel
// builders also register their groups in the frame, so mainWindow must be set before they run.
// User actions leave through callbacks, some with a small integer packed into the user data.
const int kMainWidth = 862;
const int kMainHeight = 698;
const int kStatusHeight = 20;

// Geometry of the middle column and the right-hand panels at the window's
// designed size; a resize moves and grows them from these.
const int kMiddleX = 163;
// The middle column fills the height exactly: 277 + 200 + 1 + 200 = 678, which is kMainHeight less
// the 20 pixels of the status line. Changing one of these numbers means adjusting the others.
const int kResultViewY = 277;
const int kViewWidth = 215;
const int kViewHeight = 200;
// The middle column ends at 163 + 215 = 378, five pixels short of this. The two panels take 114 +
// 361 pixels from here, ending at 858 of the 862.
const int kRightX = 383;
const int kPanelTop = 262;
const int kLowerPanelTop = 469;

// The main window: when it is resized, the middle column takes the change;
// the control column, the slice-view row and the panels keep their sizes
// (the panels move with the right edge, the lower ones with the bottom).
class MainFrame : public Fl_Double_Window {
public:
    MainFrame(int w, int h, const char* title) : Fl_Double_Window(w, h, title) {}

    // These pointers are for layout only. The widgets are children of the window's groups, and
    // FLTK deletes children together with their parent, so nothing is freed through them.
    Fl_Widget* resultCaption = nullptr;
    Fl_Widget* resultView = nullptr;
    Fl_Widget* view3D = nullptr;
    Fl_Widget* status = nullptr;
    // In both arrays index 0 is the command panel and index 1 the result panel to its right.
    // Build2DPanels fills the upper pair, Build3DPanels the lower one.
    Fl_Widget* upperPanels[2] = {};
    Fl_Widget* lowerPanels[2] = {};
    Fl_Widget* progress = nullptr;

    // Computes each position from the designed size and not from the previous one, so repeated
    // resizes add up no rounding errors. For a 962 x 799 window, dw is 100, dh is 101 and
    // upperExtra is 50: the result view becomes 250 high, the 3D view starts at 528 and is 251
    // high, and so ends at 779, where the status line begins.
    void resize(int x, int y, int w, int h) override
    {
        Fl_Double_Window::resize(x, y, w, h);  // no resizable child: nothing moves by itself
        // A resize may come before the widgets are registered. Only this pointer is tested, so the
        // others have to be set by the time the window can be resized again.
        if (!resultView)
            return;
        const int dw = w - kMainWidth;
        const int dh = h - kMainHeight;
        // Integer division rounds down, so for an odd dh the spare pixel goes to the 3D view,
        // which gets dh - upperExtra.
        const int upperExtra = dh / 2;
        resultCaption->resize(kMiddleX, resultCaption->y(), kViewWidth + dw, resultCaption->h());
        resultView->resize(kMiddleX, kResultViewY, kViewWidth + dw, kViewHeight + upperExtra);
        view3D->resize(kMiddleX, kResultViewY + kViewHeight + 1 + upperExtra, kViewWidth + dw,
                       kViewHeight + dh - upperExtra);
        // The offsets here and below repeat those of the builders: 114 between the two panels of a
        // pair, 70 and 50 for the progress panel. A change in one place must be made in the other,
        // or the widget jumps at the first resize.
        MoveTo(upperPanels[0], kRightX + dw, kPanelTop);
        MoveTo(upperPanels[1], kRightX + 114 + dw, kPanelTop);
        MoveTo(lowerPanels[0], kRightX + dw, kLowerPanelTop + dh);
        MoveTo(lowerPanels[1], kRightX + 114 + dw, kLowerPanelTop + dh);
        MoveTo(progress, kRightX + 70 + dw, kPanelTop + 50);
        status->resize(0, h - kStatusHeight, w, kStatusHeight);
        // Moved widgets leave uncovered background behind, so the whole window is repainted and
        // not just the widgets that changed.
        redraw();
    }

private:
    // Keeps the size, which matters for the panels: FLTK child coordinates are relative to the
    // window, and a group resized to its own width and height shifts its children by the same
    // distance without stretching them.
    static void MoveTo(Fl_Widget* widget, int x, int y) { widget->resize(x, y, widget->w(), widget->h()); }
};

// A nullptr label closes the innermost open submenu, and the last entry closes the menu itself,
// hence the two in a row at the end. Dropping or adding one shifts all later items to another
// level. The three NIfTI items share one callback and differ only in the user data. The array must
// stay alive, since the menu bar keeps a pointer to it.
Fl_Menu_Item kMenu[] = {
    {"File", 0, nullptr, nullptr, FL_SUBMENU, 0, 0, 0, 0},
    {"Load", 0, nullptr, nullptr, FL_SUBMENU, 0, 0, 0, 0},
    {"GreyRawFile", 0, OwnedCallback<MenuGreyRawFile>, nullptr, 0, 0, 0, 0, 0},
    {"SegRawFile", 0, OwnedCallback<MenuSegRawFile>, nullptr, 0, 0, 0, 0, 0},
    {"Selection File", 0, OwnedCallback<MenuSelectionFile>, nullptr, 0, 0, 0, 0, 0},
    {nullptr, 0, nullptr, nullptr, 0, 0, 0, 0, 0},
    {"Create File", 0, OwnedCallback<MenuCreateFile>, nullptr, 0, 0, 0, 0, 0},
    {"Open Evaluation...", 0, OwnedCallback<MenuOpenEvaluation>, nullptr, 0, 0, 0, 0, 0},
    {"Save NIfTI", 0, nullptr, nullptr, FL_SUBMENU, 0, 0, 0, 0},
    {"Result Volume", 0, OwnedCallback<MenuSaveNifti>,
     reinterpret_cast<void*>(intptr_t(MainWindow::SAVE_RESULT_VOLUME)), 0, 0, 0, 0, 0},
    {"Displayed Image", 0, OwnedCallback<MenuSaveNifti>,
     reinterpret_cast<void*>(intptr_t(MainWindow::SAVE_DISPLAYED_IMAGE)), 0, 0, 0, 0, 0},
    {"Distance Map", 0, OwnedCallback<MenuSaveNifti>, reinterpret_cast<void*>(intptr_t(MainWindow::SAVE_DISTANCE_MAP)),
     0, 0, 0, 0, 0},
    {nullptr, 0, nullptr, nullptr, 0, 0, 0, 0, 0},
    {"Options", 0, OwnedCallback<MenuOptions>, nullptr, 0, 0, 0, 0, 0},
    {"Refresh", 0, OwnedCallback<MenuRefresh>, nullptr, 0, 0, 0, 0, 0},
    {"Quit", 0, OwnedCallback<MenuQuit>, nullptr, 0, 0, 0, 0, 0},
    {nullptr, 0, nullptr, nullptr, 0, 0, 0, 0, 0},
    {"Measures", 0, nullptr, nullptr, FL_SUBMENU, 0, 0, 0, 0},
    {"Measures...", 0, OwnedCallback<MenuMeasures>, nullptr, 0, 0, 0, 0, 0},
    {"Per-slice curves", 0, OwnedCallback<MenuSliceCurves>, nullptr, 0, 0, 0, 0, 0},
    {"Go to structure", 0, OwnedCallback<MenuGoToStructure>, nullptr, 0, 0, 0, 0, 0},
    {nullptr, 0, nullptr, nullptr, 0, 0, 0, 0, 0},
    {"Help", 0, nullptr, nullptr, FL_SUBMENU, 0, 0, 0, 0},
    {"First step...", 0, OwnedCallback<MenuFirstStep>, nullptr, 0, 0, 0, 0, 0},
    {"About", 0, OwnedCallback<MenuAbout>, nullptr, 0, 0, 0, 0, 0},
    {nullptr, 0, nullptr, nullptr, 0, 0, 0, 0, 0},
    {nullptr, 0, nullptr, nullptr, 0, 0, 0, 0, 0},
};

// Packs the id itself into the pointer; nothing is allocated and the result must not be
// dereferenced. A callback gets the id back by casting through intptr_t again.
void* CommandData(CommandId id)
{
    return reinterpret_cast<void*>(static_cast<intptr_t>(id));
}

// Label and action both come from the one id, so they cannot drift apart. FLTK stores the label
// pointer without copying the text, so the command's label must outlive the button.
Fl_Button* CommandButton(int x, int y, int w, int h, CommandId id)
{
    Fl_Button* button = new Fl_Button(x, y, w, h, Command(id).label);
    button->labelsize(12);
    button->callback(OwnedCallback<RunCommandButton>, CommandData(id));
    return button;
}

// Sets no callback; callers that want to hear of movements attach one themselves. FLTK does not
// clamp a value set from code, so the start value has to lie within the bounds.
Fl_Slider* HorizontalSlider(int x, int y, int w, int h, double minimum, double maximum, double value)
{
    Fl_Slider* slider = new Fl_Slider(x, y, w, h);
    slider->type(FL_HOR_NICE_SLIDER);
    slider->bounds(minimum, maximum);
    slider->step(1);
    slider->value(value);
    return slider;
}

// The label is drawn above the bar, outside its rectangle, so the caller must leave room there:
// the three bars stand 30 pixels apart and are 14 high, which leaves 16 for the text. They share
// one callback.
Fl_Scrollbar* DisplayScrollbar(int x, int y, const char* label)
{
    Fl_Scrollbar* bar = new Fl_Scrollbar(x, y, 145, 14, label);
    bar->type(FL_HORIZONTAL);
    bar->align(FL_ALIGN_TOP_LEFT);
    bar->labelsize(11);
    bar->bounds(0, 255);
    bar->step(1);
    // An arrow click moves the value by this amount; the FLTK default of 16 would be coarse for a
    // range of 0 to 255.
    bar->linesize(1);
    bar->slider_size(0.08);
    bar->value(128);
    bar->callback(OwnedCallback<DisplayScrollbarMoved>);
    return bar;
}

// FLTK draws the label of an output to the left of its box, so x is where the field starts and the
// label needs free space before it. ResultRow reserves that space.
Fl_Output* LabelledOutput(int x, int y, int w, int h, const char* label)
{
    Fl_Output* output = new Fl_Output(x, y, w, h, label);
    output->labelsize(10);
    output->textsize(10);
    return output;
}

// One row of result outputs, labels on their left, in equal cells.
void ResultRow(int x, int y, int w, std::initializer_list<std::pair<const char*, Fl_Output**>> cells,
               std::vector<Fl_Output*>& all)
{
    // Every field of a row gets the same width, whatever the length of its
    // label, so that a long label does not leave its number too little room.
    fl_font(FL_HELVETICA, 10);
    // Divides the width below, so a row needs at least one cell.
    const int count = static_cast<int>(cells.size());
    int labelsWidth = 0;
    for (const auto& cell : cells)
        labelsWidth += static_cast<int>(fl_width(cell.first)) + 4;
    // The 3 is the gap after each field. With w = 353 and labels of 40, 50 and 60 pixels,
    // labelsWidth is 44 + 54 + 64 = 162 and each field gets (353 - 162) / 3 - 3 = 60. The cells
    // then end at 351, and the rounding remainder stays free at the right.
    const int fieldWidth = (w - labelsWidth) / count - 3;
    int cellX = x;
    for (const auto& cell : cells) {
        // Must be rounded and padded as in the sum above, or the cells would no longer add up to
        // the row's width. The measuring font has to match the label font and size of
        // LabelledOutput for the same reason.
        const int labelWidth = static_cast<int>(fl_width(cell.first)) + 4;
        Fl_Output* output = LabelledOutput(cellX + labelWidth, y, fieldWidth, 18, cell.first);
        *cell.second = output;
        // Each output is reachable both through its own member and through this list, in order of
        // creation. A result field made without ResultRow would be missing from the list.
        all.push_back(output);
        cellX += labelWidth + fieldWidth + 3;
    }
}

}  // namespace

// Creates the whole widget tree, from the frame down to the progress panel, and finally registers
// the movable parts with the frame. The frame stays the open group from its constructor until
// frame->end(), so the builders called in between need not name a parent.
void MainWindow::BuildMainWindow()
{
    fl_open_display();  // the result rows measure their labels
    MainFrame* frame = new MainFrame(kMainWidth, kMainHeight, "Zepris 1.0");
    // Has to be set before Build2DPanels and Build3DPanels, which cast it back to MainFrame to
    // register their panels.
    mainWindow = frame;
    // The status line comes first, along the bottom edge where it can be read.
    statusOutput = new Fl_Output(0, kMainHeight - kStatusHeight, kMainWidth, kStatusHeight);
    statusOutput->textsize(12);
    // A read-only line never holds the keyboard: as the window's first
    // widget it would take it whenever the window gains focus and swallow
    // every letter, the views' keys among them.
    statusOutput->clear_visible_focus();
    menuBar = new Fl_Menu_Bar(0, 0, 160, 25);
    // Uses kMenu directly without copying it, so changes to the array's items would show in this
    // menu bar.
    menuBar->menu(kMenu);
    menuBar->textsize(13);

    BuildToolColumn();
    BuildSliceRow();

    Fl_Box* resultCaption = new Fl_Box(FL_NO_BOX, kMiddleX, kResultViewY - 15, kViewWidth, 15, "label");
    resultCaption->labelsize(11);
    resultView = new Segimage(kMiddleX, kResultViewY, kViewWidth, kViewHeight, "label");
    view3D = new Window3D(kMiddleX, kResultViewY + kViewHeight + 1, kViewWidth, kViewHeight);

    Build2DPanels(kRightX, kPanelTop);
    Build3DPanels(kRightX, kLowerPanelTop);

    progress = new ProgressPanel(kRightX + 70, kPanelTop + 50);

    // Widgets created after this no longer become children of the window.
    frame->end();
    frame->callback(OwnedCallback<CloseMainWindow>);
    // With no resizable child FLTK leaves the children where they are, and MainFrame::resize alone
    // places them. A resizable child would make FLTK scale widgets first.
    frame->resizable(nullptr);
    // Giving a minimum without a maximum lets the user enlarge the window although it has no
    // resizable child. It also keeps the user from going below the designed size, so dw and dh do
    // not turn negative in MainFrame::resize.
    frame->size_range(kMainWidth, kMainHeight);
    frame->resultCaption = resultCaption;
    frame->resultView = resultView;
    frame->view3D = view3D;
    frame->status = statusOutput;
    frame->progress = progress->group;
}

// Fills the column left of kMiddleX from top to bottom with absolute coordinates. The widgets are
// not registered with the frame, so they keep their place on a resize. Choices and scrollbars have
// their labels above them, which is why their rows are spaced wider than the widgets are high.
void MainWindow::BuildToolColumn()
{
    cursorToolButton = new Fl_Button(8, 30, 45, 45);
    cursorToolButton->type(FL_TOGGLE_BUTTON);
    // The button keeps only the pointer, so the icon must be loaded before this runs and stay
    // alive as long as the button.
    cursorToolButton->image(crosshairIcon.get());
    cursorToolButton->tooltip("Cursor");
    cursorToolButton->callback(OwnedCallback<ChooseCursorTool>);
    zoomToolButton = new Fl_Button(58, 30, 45, 45);
    zoomToolButton->type(FL_TOGGLE_BUTTON);
    zoomToolButton->image(arrowsIcon.get());
    zoomToolButton->tooltip("Zoom and pan");
    zoomToolButton->callback(OwnedCallback<ChooseZoomTool>);

    const char* voxelLabels[3] = {"Voxel size X:", "Voxel size Y:", "Voxel size Z:"};
    for (int i = 0; i < 3; ++i) {
        voxelSizeOutputs[i] = new Fl_Value_Output(82, 80 + 20 * i, 72, 18, voxelLabels[i]);
        voxelSizeOutputs[i]->labelsize(11);
        voxelSizeOutputs[i]->textsize(11);
        voxelSizeOutputs[i]->value(0);
    }

    labelOpacityScrollbar = DisplayScrollbar(8, 153, "Label opacity");
    contrastScrollbar = DisplayScrollbar(8, 183, "Contrast");
    brightnessScrollbar = DisplayScrollbar(8, 213, "Brightness");

    imageNameOutput = new Fl_Output(8, 233, 140, 20);
    imageNameOutput->textsize(11);

    colorLabelChoice = new Fl_Choice(8, 271, 118, 20, "Color Label");
    colorLabelChoice->align(FL_ALIGN_TOP_LEFT);
    colorLabelChoice->labelsize(11);
    colorLabelChoice->textsize(11);
    colorLabelChoice->callback(OwnedCallback<ColorLabelChosen>);
    colorSwatch = new ColorSwatch(133, 273, 15, 15);

    userCountOutput = new Fl_Output(96, 296, 52, 18, "Nb of Users :");
    userCountOutput->labelsize(11);
    userCountOutput->textsize(11);
    segsPerUserOutput = new Fl_Output(96, 316, 52, 18, "Nb Slice / User:");
    segsPerUserOutput->labelsize(11);
    segsPerUserOutput->textsize(11);

    image1Choice = new Fl_Choice(8, 352, 145, 20, "Image 1");
    image2Choice = new Fl_Choice(8, 388, 145, 20, "Image  2");
    // Both choices share one callback, which has to tell them apart or read both.
    for (Fl_Choice* choice : {image1Choice, image2Choice}) {
        choice->align(FL_ALIGN_TOP_LEFT);
        choice->labeltype(FL_ENGRAVED_LABEL);
        choice->labelsize(12);
        choice->textsize(11);
        choice->callback(OwnedCallback<ImageChosen>);
    }

    compareDataButton = CommandButton(8, 414, 145, 20, CMD_COMPARE_DATA);
    visualisationButton = CommandButton(8, 435, 145, 20, CMD_VISUALISATION);
    createAverageButton = CommandButton(8, 456, 145, 20, CMD_CREATE_AVERAGE);
    confusionMatrixButton = CommandButton(8, 477, 145, 20, CMD_CONFUSION_MATRIX);

    for (int i = 0; i < 2; ++i) {
        opacityRollers[i] = new Fl_Roller(8, 504 + 14 * i, 85, 10);
        opacityRollers[i]->type(FL_HORIZONTAL);
        opacityRollers[i]->bounds(0, 100);
        opacityRollers[i]->step(1);
        opacityRollers[i]->value(100);
        opacityRollers[i]->tooltip(i == 0 ? "Opacity of the second surface" : "Opacity of the third surface");
        // Index 0 stands for the second surface and 1 for the third, so the index is not the
        // surface's number.
        opacityRollers[i]->callback(OwnedCallback<OpacityRollerMoved>, IndexData(i));
    }

    colorScale = new ColorScale(8, 536, 15, 130);
    for (int i = 0; i < 5; ++i) {
        // Five captions at a pitch of 26 cover 130 pixels, the height of the colour scale, so each
        // stands beside one fifth of it. A different number of captions needs a new pitch.
        legendCaptions[i] = new Fl_Box(28, 534 + 26 * i, 90, 25, kStartLegendCaptions[i]);
        legendCaptions[i]->labelsize(9);
        legendCaptions[i]->align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT);
    }
}

// Builds one bordered panel per view with caption, view, scrollbar, reset button and counter, and
// a direction button below it. Arrays and callback data are indexed by the view constant, not by
// the position on screen, so the panels can be reordered by changing only the order array.
void MainWindow::BuildSliceRow()
{
    // Left to right: "XY", "YZ", "XZ".
    const int order[3] = {VIEW_XY, VIEW_YZ, VIEW_XZ};
    // Indexed by view constant, unlike the order array, which is indexed by position. The two
    // sequences differ on purpose and must not be aligned.
    const char* names[3] = {"YZ", "XZ", "XY"};
    int panelX = kMiddleX;
    for (int position = 0; position < 3; ++position) {
        const int view = order[position];
        const int viewWidth = view == VIEW_XY ? 205 : 200;
        // The 27 pixels are 5 left of the view, 1 between view and scrollbar, 15 for the scrollbar
        // and 6 at the right.
        const int panelWidth = viewWidth + 27;
        Fl_Group* panel = new Fl_Group(panelX, 0, panelWidth, 227);
        panel->box(FL_ENGRAVED_BOX);

        // A window's own label is not drawn inside its parent: a caption box
        // shows it above the view.
        Fl_Box* caption = new Fl_Box(FL_NO_BOX, panelX + 5, 2, viewWidth, 16, names[view]);
        caption->labelsize(12);
        Window2D* slice = new Window2D(panelX + 5, 18, viewWidth, 185, names[view]);
        sliceViews[view] = slice;

        Fl_Scrollbar* bar = new Fl_Scrollbar(panelX + 6 + viewWidth, 18, 15, 185);
        bar->type(FL_VERTICAL);
        bar->bounds(0, 3);
        bar->step(1);
        bar->linesize(1);
        bar->slider_size(0.1);
        bar->value(0);
        bar->callback(OwnedCallback<SliceScrollbarMoved>, IndexData(view));
        sliceScrollbars[view] = bar;

        Fl_Button* reset = new Fl_Button(panelX + 5, 206, 70, 17, "reset view");
        reset->labelsize(11);
        reset->callback(OwnedCallback<ResetViewPressed>, IndexData(view));
        resetViewButtons[view] = reset;

        Fl_Output* counter = new Fl_Output(panelX + panelWidth - 105, 206, 100, 17);
        counter->textsize(11);
        // The counter only displays text; deactivated, it takes neither focus nor clicks.
        counter->deactivate();
        sliceCounters[view] = counter;
        panel->end();

        // Created after panel->end(), so it belongs to the window and sits below the panel, under
        // the image selector. It is a toggle and not a radio button, so FLTK does not switch the
        // other two off by itself.
        Fl_Round_Button* direction = new Fl_Round_Button(panelX + panelWidth / 2 - 22, 241, 50, 18, names[view]);
        direction->type(FL_TOGGLE_BUTTON);
        direction->labelsize(12);
        // FLTK flips a toggle before its callback runs, so the button already shows its new state
        // when this is called.
        direction->callback(OwnedCallback<DirectionChosen, WhileBusy::UndoToggle>, IndexData(view));
        directionButtons[view] = direction;

        // Starting at 163 with panels 232, 227 and 227 wide, the left edges fall at 163, 398 and
        // 628, and the row ends at 855.
        panelX += panelWidth + 3;
    }
    // Setting a value from code does not run the callback, so this only marks XY as the chosen
    // direction.
    directionButtons[VIEW_XY]->value(1);

    // The width of 695 takes the slider to 858, the right edge of the result panels.
    imageSelector = HorizontalSlider(kMiddleX, 229, 695, 10, 0, -1, 0);
    imageSelector->callback(OwnedCallback<ImageSelectorMoved>);
}

// Builds the upper pair of panels with its corner at x, y and registers both with the frame for
// resizing. Each group stays open until its end() call, so the buttons and result rows created in
// between become its children and move with it.
void MainWindow::Build2DPanels(int x, int y)
{
    MainFrame* frame = static_cast<MainFrame*>(mainWindow);
    Fl_Group* commands = new Fl_Group(x, y, 112, 205);
    commands->box(FL_ENGRAVED_BOX);
    const int bx = x + 5;
    const int bw = 102;
    overlay2DButton = CommandButton(bx, y + 5, bw, 20, CMD_OVERLAY_2D);
    overlay2DSlider = HorizontalSlider(bx, y + 26, bw, 12, 0, 255, 128);
    // The slider has its own callback, separate from the command button above it, so moving it
    // does not go through RunCommandButton.
    overlay2DSlider->callback(OwnedCallback<Overlay2DSliderMoved>);
    overlayResult2DButton = CommandButton(bx, y + 40, bw, 20, CMD_OVERLAY_RESULT_2D);
    complexityButton = CommandButton(bx, y + 61, bw, 20, CMD_COMPLEXITY);
    danielsson2DButton = CommandButton(bx, y + 82, bw, 20, CMD_DANIELSSON_2D);
    hausdorff2DButton = CommandButton(bx, y + 103, bw, 20, CMD_HAUSDORFF_2D);
    overlayIntraButton = CommandButton(bx, y + 124, bw, 20, CMD_OVERLAY_INTRA);
    intraUserSlider = HorizontalSlider(bx, y + 145, bw, 12, 0, 1, 0);
    overlayInterButton = CommandButton(bx, y + 159, bw, 20, CMD_OVERLAY_INTER);
    areaPerimeterButton = CommandButton(bx, y + 180, bw, 20, CMD_AREA_PERIMETER);
    commands->end();
    frame->upperPanels[0] = commands;

    Fl_Group* results = new Fl_Group(x + 114, y, 361, 205);
    results->box(FL_ENGRAVED_BOX);
    // Leaves 5 pixels inside the left border of the result group, which starts at x + 114. The row
    // width of 353 then ends 3 pixels before the right border.
    const int rx = x + 119;
    const int rw = 353;
    using namespace display;
    ResultRow(rx, y + 14, rw,
              {{kUnion2D, &union2DOutput},
               {kIntersection2D, &intersection2DOutput},
               {kOverlapRatio2D, &overlapRatio2DOutput}},
              resultOutputs);
    ResultRow(rx, y + 46, rw,
              {{kPerimeter, &perimeterOutput}, {kArea, &areaOutput}, {kComplexityRatio, &complexityRatioOutput}},
              resultOutputs);
    ResultRow(rx, y + 78, rw,
              {{kHausdorffAB2D, &hausdorffAB2DOutput},
               {kHausdorffBA2D, &hausdorffBA2DOutput},
               {kHausdorff2D, &hausdorff2DOutput}},
              resultOutputs);
    ResultRow(rx, y + 110, rw,
              {{kInterPerimeter, &interPerimeterOutput},
               {kNonCommonArea, &nonCommonAreaOutput},
               {kAreaPerimeterRatio, &areaPerimeterRatioOutput}},
              resultOutputs);
    // Half the width for a lone output: given all of rw, its field would stretch across the whole
    // panel, as ResultRow hands the full remainder to the fields.
    ResultRow(rx, y + 142, rw / 2, {{kProbaIntra, &probaIntraOutput}}, resultOutputs);
    ResultRow(rx, y + 174, rw / 2, {{kProbaInter, &probaInterOutput}}, resultOutputs);
    results->end();
    frame->upperPanels[1] = results;
}

// Builds the lower pair in the same way and with the same sizes as Build2DPanels, so the panels
// line up in columns. The result rows are packed closer here, since ten of them have to fit.
void MainWindow::Build3DPanels(int x, int y)
{
    MainFrame* frame = static_cast<MainFrame*>(mainWindow);
    Fl_Group* commands = new Fl_Group(x, y, 112, 205);
    commands->box(FL_ENGRAVED_BOX);
    const int bx = x + 5;
    const int bw = 102;
    overlay3DButton = CommandButton(bx, y + 5, bw, 20, CMD_OVERLAY_3D);
    overlayResult3DButton = CommandButton(bx, y + 26, bw, 20, CMD_OVERLAY_RESULT_3D);
    danielsson3DButton = CommandButton(bx, y + 47, bw, 20, CMD_DANIELSSON_3D);
    distanceSlider = HorizontalSlider(bx, y + 68, bw, 12, 0, 100, 0);
    hausdorff3DButton = CommandButton(bx, y + 82, bw, 20, CMD_HAUSDORFF_3D);
    surfaceDistanceButton = CommandButton(bx, y + 103, bw, 20, CMD_SURFACE_DISTANCE);
    probabilityButton = CommandButton(bx, y + 124, bw, 20, CMD_PROBABILITY);
    // The two inputs with their gap of 2 fill the button width, 50 + 2 + 50 = 102. Their labels
    // use the 13 pixels left free below the probability button.
    maxInsInput = new Fl_Input(bx, y + 157, 50, 20, "MaxIns");
    maxOutInput = new Fl_Input(bx + 52, y + 157, 50, 20, "MaxOut");
    for (Fl_Input* input : {maxInsInput, maxOutInput}) {
        input->align(FL_ALIGN_TOP_LEFT);
        input->labelsize(10);
        input->textsize(10);
    }
    updateColorButton = CommandButton(bx, y + 180, bw, 20, CMD_UPDATE_COLOR);
    // Starts disabled, so the command cannot be started from this button until other code
    // activates it.
    updateColorButton->deactivate();
    commands->end();
    frame->lowerPanels[0] = commands;

    Fl_Group* results = new Fl_Group(x + 114, y, 361, 205);
    results->box(FL_ENGRAVED_BOX);
    const int rx = x + 119;
    const int rw = 353;
    int row = y + 4;
    // Ten rows starting at y + 4 put the last one at y + 184, and with a height of 18 it ends at y
    // + 202, just inside the panel's 205. Another row needs a smaller step or a higher panel.
    const int step = 20;
    using namespace display;
    ResultRow(rx, row, rw,
              {{kUnionMinusIntersect, &unionMinusIntersectOutput}, {kOverlapRatio3D, &overlapRatio3DOutput}},
              resultOutputs);
    row += step;
    ResultRow(rx, row, rw,
              {{kPixelCountA, &pixelCountAOutput},
               {kPixelCountB, &pixelCountBOutput},
               {kIntersect3D, &intersect3DOutput}},
              resultOutputs);
    row += step;
    ResultRow(rx, row, rw,
              {{kHausdorffAB3D, &hausdorffAB3DOutput},
               {kHausdorffBA3D, &hausdorffBA3DOutput},
               {kHausdorff3D, &hausdorff3DOutput}},
              resultOutputs);
    row += step;
    // The kNbPixel label appears in this row and the next two, each time with a different output.
    // The fields must therefore be told apart by their member, not by their label.
    ResultRow(rx, row, rw,
              {{kSumDistIns, &sumDistInsOutput}, {kNbPixel, &nbPixelInsOutput}, {kAverageIns, &averageInsOutput}},
              resultOutputs);
    row += step;
    ResultRow(rx, row, rw,
              {{kSumDistOut, &sumDistOutOutput}, {kNbPixel, &nbPixelOutOutput}, {kAverageOut, &averageOutOutput}},
              resultOutputs);
    row += step;
    ResultRow(rx, row, rw, {{kSumDist, &sumDistOutput}, {kNbPixel, &nbPixelOutput}, {kAverage, &averageOutput}},
              resultOutputs);
    row += step;
    ResultRow(rx, row, rw, {{kMedianIns, &medianInsOutput}, {kMedianOut, &medianOutOutput}, {kMedian, &medianOutput}},
              resultOutputs);
    row += step;
    ResultRow(rx, row, rw,
              {{kFirstQuartIns, &firstQuartInsOutput},
               {kFirstQuartOut, &firstQuartOutOutput},
               {kFirstQuart, &firstQuartOutput}},
              resultOutputs);
    row += step;
    ResultRow(rx, row, rw,
              {{kThirdQuartIns, &thirdQuartInsOutput},
               {kThirdQuartOut, &thirdQuartOutOutput},
               {kThirdQuart, &thirdQuartOutput}},
              resultOutputs);
    row += step;
    ResultRow(rx, row, rw / 2, {{kProbaOverlap3D, &probaOverlap3DOutput}}, resultOutputs);
    results->end();
    frame->lowerPanels[1] = results;
}

}  // namespace zepris
