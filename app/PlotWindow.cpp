#include "PlotWindow.h"

#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Slider.H>
#include <FL/Fl_Window.H>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "Busy.h"
#include "FormWidgets.h"
#include "SlicePlot.h"
#include "VoxData/SliceCounts.h"

namespace zepris {

PlotWindow::PlotWindow(Session& session) : SessionWindow(session)
{
    window = new Fl_Window(561, 320, "Plot");
    slicePlot = new SlicePlot(136, 5, 420, 310, "Voxels per slice");
    image1Choice = EngravedChoice(8, 20, 122, "Image1");
    image2Choice = EngravedChoice(8, 58, 122, "Image 2");
    label1Choice = EngravedChoice(8, 96, 122, "Color Label Img1");
    label2Choice = EngravedChoice(8, 134, 122, "Color Label Img 2");
    plotButton = Button(8, 164, 122, 24, "Plot", OwnedCallback<&PlotWindow::PlotAllSlices>);
    const char* axes[3] = {"X", "Y", "Z"};
    for (int i = 0; i < 3; ++i) {
        axisButtons[i] = new Fl_Check_Button(8 + 41 * i, 194, 40, 20, axes[i]);
        axisButtons[i]->labelsize(12);
        axisButtons[i]->callback(OwnedCallback<&PlotWindow::AxisToggled, WhileBusy::UndoToggle>, IndexData(i));
    }
    axisButtons[2]->value(1);
    for (Fl_Slider** slider : {&firstSlider, &lastSlider}) {
        *slider = new Fl_Slider(8, slider == &firstSlider ? 224 : 244, 122, 14);
        (*slider)->type(FL_HOR_NICE_SLIDER);
        (*slider)->bounds(0, 0);
        (*slider)->step(1);
        (*slider)->callback(OwnedCallback<&PlotWindow::PlotSliceCounts>);
    }
    firstSlider->tooltip("First slice");
    lastSlider->tooltip("Last slice");
    closeButton = CloseButton(8, 289, 122, 24);
    closeButton->labeltype(FL_NORMAL_LABEL);
    EndWindow(this);
}

int PlotWindow::Axis() const
{
    for (int axis = 0; axis < 3; ++axis)
        if (axisButtons[axis]->value())
            return axis;
    return 2;
}

void PlotWindow::PlotCounts(int axis, int from, int to, int label1, int label2)
{
    ShowOrRaiseWindow(window);
    slicePlot->SetYMax(30.0f);
    slicePlot->SetAxisFlags(true);
    const int slot1 = image1Choice->value(), slot2 = image2Choice->value();
    std::vector<int64_t> counts1, counts2;
    // Any slot of the table: the loaded segmentations and the averages.
    if (slot1 >= 0 && slot1 < session.study.Count())
        counts1 = CountLabelPerSlice(*session.volumes[size_t(slot1)], axis, from, to, label1);
    if (slot2 >= 0 && slot2 < session.study.Count())
        counts2 = CountLabelPerSlice(*session.volumes[size_t(slot2)], axis, from, to, label2);
    const size_t n = to > from ? size_t(to - from) : 0;
    std::vector<float> series1(n, 0.0f), series2(n, 0.0f);
    float largest = 0.0f;
    for (size_t i = 0; i < n; ++i) {
        series1[i] = i < counts1.size() ? float(counts1[i]) : 0.0f;
        series2[i] = i < counts2.size() ? float(counts2[i]) : 0.0f;
        largest = std::max({largest, series1[i], series2[i]});
    }
    // An empty range plots nothing (old curves would not fit the new scale).
    slicePlot->SetSeries(series1, series2);
    if (n > 0)
        slicePlot->SetColour(255, 0, 0);
    slicePlot->SetYMax(largest);
}

void PlotWindow::PlotSliceCounts()
{
    const int l1 = label1Choice->value(), l2 = label2Choice->value();
    PlotCounts(Axis(), int(firstSlider->value()), int(lastSlider->value()), l1 >= 0 ? session.labelList[l1] : 0,
               l2 >= 0 ? session.labelList[l2] : 0);
}

void PlotWindow::PlotAllSlices()
{
    const int axis = Axis();
    const int dim = session.volumes.empty() ? 0
                    : axis == 0             ? session.volumes[0]->DimX()
                    : axis == 1             ? session.volumes[0]->DimY()
                                            : session.volumes[0]->DimZ();
    PlotCounts(axis, 0, dim, session.selection.label, session.selection.label);
}

void PlotWindow::SetSlidersToDimZ()
{
    const int dimZ = session.volumes.empty() ? 0 : session.volumes[0]->DimZ();
    lastSlider->maximum(dimZ);
    lastSlider->value(dimZ);
    firstSlider->maximum(dimZ);
    firstSlider->redraw();
    lastSlider->redraw();
}

void PlotWindow::AxisToggled(int axis)
{
    Fl_Check_Button* pressed = axisButtons[axis];
    pressed->redraw();
    int dims[3] = {0, 0, 0};
    if (!session.volumes.empty() && session.volumes[0])
        session.volumes[0]->GetDims(dims);
    if (pressed->value()) {
        for (int other = 0; other < 3; ++other)
            if (other != axis)
                axisButtons[other]->value(0);
    }
    firstSlider->maximum(dims[axis]);
    lastSlider->maximum(dims[axis]);
    if (axis == 1) {
        lastSlider->value(dims[1]);
        firstSlider->value(0);
    }
    firstSlider->redraw();
    lastSlider->redraw();
    PlotSliceCounts();
    if (axis == 2)
        ShowOrRaiseWindow(window);
}

}  // namespace zepris
