#include "OptionsWindow.h"

#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Value_Input.H>
#include <FL/Fl_Window.H>

#include <climits>
#include <initializer_list>

#include "Busy.h"
#include "FormWidgets.h"

namespace zepris {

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

OptionsWindow::OptionsWindow(Session& session) : SessionWindow(session)
{
    window = new Fl_Window(376, 408, "Options");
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
    // The 3D view follows these at once, even while a command runs.
    for (Fl_Widget* option :
         std::initializer_list<Fl_Widget*>{decimationCheck, targetReductionInput, aspectRatioInput, errorIncrementInput,
                                           initialErrorInput, maxIterationsInput, smoothingCheck, smoothIterationsInput,
                                           relaxationInput, featureAngleInput, isotropicCheck, crosshairsCheck})
        option->callback(OwnedCallback<&OptionsWindow::Changed, WhileBusy::Run>);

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

    closeButton = CloseButton(286, 378, 80, 24);
    EndWindow(this);
}

SurfaceOptions OptionsWindow::Surface() const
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

bool OptionsWindow::Isotropic() const
{
    return isotropicCheck->value() != 0;
}

bool OptionsWindow::Crosshairs() const
{
    return crosshairsCheck->value() != 0;
}

OverlapFormula OptionsWindow::SelectedOverlapFormula() const
{
    for (int i = 0; i < 3; ++i)
        if (overlapRadios[i]->value())
            return static_cast<OverlapFormula>(i);
    return OVERLAP_UNION_AVERAGE;
}

void OptionsWindow::Changed()
{
    if (changed)
        changed();
}

}  // namespace zepris
