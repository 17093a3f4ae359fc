// "Options": the surface build's values, the 3D view's choices, the median
// choice of the surface distance and the overlap ratio formula.  The
// commands read the values when they run; a change of a surface value or a
// 3D view choice also runs `changed` at once.
#pragma once

#include <functional>

#include "Session.h"
#include "view3d/SurfaceSet.h"

class Fl_Button;
class Fl_Check_Button;
class Fl_Round_Button;
class Fl_Value_Input;
class Fl_Window;

namespace zepris {

// The radio choice of "Overlap".
enum OverlapFormula { OVERLAP_UNION_INTERSECT = 0, OVERLAP_UNION_A = 1, OVERLAP_UNION_AVERAGE = 2 };

class OptionsWindow {
public:
    explicit OptionsWindow(Session& session);
    ~OptionsWindow();
    OptionsWindow(const OptionsWindow&) = delete;
    OptionsWindow& operator=(const OptionsWindow&) = delete;

    // The surface values, floats narrowed, iteration counts truncated.
    SurfaceOptions Surface() const;
    bool Isotropic() const;
    bool Crosshairs() const;
    OverlapFormula SelectedOverlapFormula() const;

    Session& session;
    std::function<void()> changed;

    Fl_Window* window = nullptr;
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
    Fl_Button* closeButton = nullptr;

private:
    void Changed();
};

}  // namespace zepris
