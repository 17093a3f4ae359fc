// Writing a text into one of the main window's narrow fields (the result
// outputs, "MaxIns" and "MaxOut", the image name).  A text field that is
// given a value shows its end by default, so a number wider than its field
// would read from a later digit on ("5.343136" for 45.343136).  These fields
// show their text from the first character, and keep the whole text as the
// field's tooltip.
#pragma once

#include <string>

class Fl_Input_;

namespace zepris {

void SetFieldText(Fl_Input_* field, const std::string& text);

}  // namespace zepris
