// Small makers of the auxiliary windows' widgets, so that each window lists
// only its positions, captions and callbacks.
#pragma once

#include <FL/Fl_Widget.H>

#include <string>
#include <vector>

class Fl_Button;
class Fl_Choice;
class Fl_Text_Buffer;
class Fl_Text_Display;
class Fl_Value_Input;

namespace zepris {

// A numeric field 22 high: step 1 or more reads integers, step 0 floating
// point; drag range 0..maximum.
Fl_Value_Input* NumberField(int x, int y, int w, const char* label, double step, double maximum, double value);

// Replaces a choice's entries.  The texts are set after the entries exist
// so that characters the menu syntax gives a meaning ("/", "_", "&") stay
// plain text.
void FillChoice(Fl_Choice* choice, const std::vector<std::string>& texts);

// A choice of two items, the first chosen.
Fl_Choice* ChoiceWithItems(int x, int y, int w, const char* label, const char* first, const char* second);

// A push button with size-12 caption.
Fl_Button* Button(int x, int y, int w, int h, const char* label, Fl_Callback* callback);

// A button that hides its window, engraved caption.
Fl_Button* CloseButton(int x, int y, int w, int h, const char* label = "Close");

// A choice 22 high with its engraved caption above it.
Fl_Choice* EngravedChoice(int x, int y, int w, const char* label);

// `area` showing `buffer`, size-11 text wrapped at the edge.
Fl_Text_Display* TextArea(Fl_Text_Display* area, Fl_Text_Buffer* buffer);

// The callback of the buttons that only hide their window ("Close",
// "Cancel").
void HideWindowCallback(Fl_Widget* widget, void*);

}  // namespace zepris
