// "Plot": the per-slice voxel counts of two segmentations along one axis,
// drawn by the SlicePlot, with the choices of images, labels, axis and
// slice range.
#pragma once

#include "Session.h"

class Fl_Button;
class Fl_Check_Button;
class Fl_Choice;
class Fl_Slider;
class Fl_Window;

namespace zepris {

class SlicePlot;

class PlotWindow {
public:
    explicit PlotWindow(Session& session);
    ~PlotWindow();
    PlotWindow(const PlotWindow&) = delete;
    PlotWindow& operator=(const PlotWindow&) = delete;

    // Over the sliders' range, each image with its own label.
    void PlotSliceCounts();
    // Over every slice, both images with the selected label.
    void PlotAllSlices();
    // Both sliders reach dimZ of slot 0; the last one is set to it.
    void SetSlidersToDimZ();

    Session& session;

    Fl_Window* window = nullptr;
    SlicePlot* slicePlot = nullptr;  // 420 x 310
    Fl_Choice* image1Choice = nullptr;
    Fl_Choice* image2Choice = nullptr;
    Fl_Choice* label1Choice = nullptr;  // "Color Label Img1"
    Fl_Choice* label2Choice = nullptr;  // "Color Label Img 2"
    Fl_Button* plotButton = nullptr;
    Fl_Check_Button* axisButtons[3] = {};  // "X", "Y", "Z"
    Fl_Slider* firstSlider = nullptr;
    Fl_Slider* lastSlider = nullptr;
    Fl_Button* closeButton = nullptr;

private:
    // The axis of the first of "X", "Y", "Z" that is on (normally one is).
    int Axis() const;
    void PlotCounts(int axis, int from, int to, int label1, int label2);
    void AxisToggled(int axis);
};

}  // namespace zepris
