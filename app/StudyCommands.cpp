// The study-wide commands: the probability map, the per-user averages and
// the confusion matrix.  The measures themselves are the core's
// (metrics3d/ProbabilityMap, Averages, ConfusionMatrix); these commands feed
// them the study and keep the windows in step: result field, surface,
// legend, image menus and selector, progress panel.
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Output.H>
#include <FL/Fl_Slider.H>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ColorScale.h"
#include "Commands.h"
#include "FieldText.h"
#include "MainWindow.h"
#include "ProgressPanel.h"
#include "UserDialogs.h"
#include "metrics3d/Averages.h"
#include "metrics3d/ConfusionMatrix.h"
#include "metrics3d/ProbabilityMap.h"
#include "metrics3d/StudySlots.h"
#include "view3d/Window3D.h"

namespace zepris {

namespace {

// Holds the busy flag for a whole command and gives back the value it found,
// so that a command run from a callback (which holds the flag already) does
// not clear it early.
class HoldBusy {
public:
    explicit HoldBusy(MainWindow& owner) : owner_(owner), before_(owner.busy) { owner_.busy = true; }
    ~HoldBusy() { owner_.busy = before_; }
    HoldBusy(const HoldBusy&) = delete;
    HoldBusy& operator=(const HoldBusy&) = delete;

private:
    MainWindow& owner_;
    bool before_;
};

// The text of a choice's item, empty when the index has none.
std::string ItemText(const Fl_Choice* choice, int index)
{
    if (index < 0 || index >= choice->size() - 1 || !choice->text(index))
        return std::string();
    return choice->text(index);
}

// The volume of `slot` when it holds labels, else null.
const LabelVolume* SlotWithLabels(const std::vector<std::unique_ptr<LabelVolume>>& volumes, int slot)
{
    if (slot < 0 || size_t(slot) >= volumes.size() || !volumes[size_t(slot)] || !volumes[size_t(slot)]->Labels())
        return nullptr;
    return volumes[size_t(slot)].get();
}

// A study-wide command that did not run because the study does not group
// its segmentations by user says so in an error box.
void ShowUserGroupingProblem(const MainWindow& m, CommandId command)
{
    int grouping = 1;
    const std::string problem =
        UserSlotsProblem(LoadedSlots(m.volumes, m.volumeCount), m.userCount, m.segsPerUser, grouping);
    if (grouping != 1)
        ShowError(std::string(Command(command).label) + ": " + problem);
}

}  // namespace

void MainWindow::Probability()
{
    HoldBusy hold(*this);
    if (!resultVolumes[0])
        return;
    view3D->ResetCamera();
    ProbabilityMapResult result;
    const int done = ProbabilityMap3D(LoadedSlots(volumes, volumeCount), userCount, segsPerUser, currentLabel,
                                      *resultVolumes[0], progress->Sink(), result);
    if (done != 1) {
        // The core has said why on the error stream; the display stays.
        progress->End();
        ShowUserGroupingProblem(*this, CMD_PROBABILITY);
        return;
    }
    SetFieldText(probaOverlap3DOutput, result.overlapText);
    view3D->redraw();
    Fl::check();
    view3D->BuildSurface(*resultVolumes[0], 1);
    view3D->redraw();  // the surface is new: the view was drawn before it existed
    updateColorButton->deactivate();
    colorScale->SetMode(kProbabilityLegendMode);
    for (int i = 0; i < 5; ++i)
        legendCaptions[i]->label(kProbabilityCaptions[i]);
    colorScale->redraw();
    progress->End();
}

void MainWindow::CreateAverage()
{
    HoldBusy hold(*this);
    std::vector<AverageVolume> made;
    CreateAverages(LoadedSlots(volumes, volumeCount), userCount, segsPerUser, currentLabel, averageCounter,
                   progress->Sink(), made);
    if (made.empty()) {
        ShowUserGroupingProblem(*this, CMD_CREATE_AVERAGE);
        return;
    }

    // The averages follow the last slot (the loaded segmentations and the
    // averages of earlier runs) and take the menu entry of their slot, so
    // that entry i of every image choice still selects slot i.  The menus
    // are refilled from the slot names; the items chosen stay chosen.
    for (AverageVolume& average : made) {
        volumes.push_back(std::move(average.volume));
        study.names.push_back(average.name);
    }
    imageSelector->maximum(double(volumes.size() - 1));
    Fl_Choice* const choices[] = {image1Choice,        image2Choice,     compareImage1Choice,
                                  compareImage2Choice, plotImage1Choice, plotImage2Choice};
    int chosen[6];
    for (int i = 0; i < 6; ++i)
        chosen[i] = choices[i]->value();
    RebuildImageMenus();
    for (int i = 0; i < 6; ++i)
        if (chosen[i] >= 0 && chosen[i] < choices[i]->size() - 1)
            choices[i]->value(chosen[i]);
    RedrawViews();
    mainWindow->redraw();
}

void MainWindow::WriteConfusionMatrix(const std::string& path)
{
    HoldBusy hold(*this);
    const int slot1 = image1Choice->value();
    const int slot2 = image2Choice->value();
    const LabelVolume* image1 = SlotWithLabels(volumes, slot1);
    const LabelVolume* image2 = SlotWithLabels(volumes, slot2);
    if (!image1 || !image2) {
        std::fprintf(stderr, "ExportConfusionMatrix: Image 1 or Image 2 holds no segmentation\n");
        return;
    }
    ExportConfusionMatrix(*image1, *image2, ItemText(image1Choice, slot1), ItemText(image2Choice, slot2), path);
}

}  // namespace zepris
