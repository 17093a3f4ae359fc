#include "FieldText.h"

#include <FL/Fl_Input_.H>

namespace zepris {

void SetFieldText(Fl_Input_* field, const std::string& text)
{
    field->value(text.c_str());
    // The insertion point at the start scrolls the view to the first character.
    field->position(0);
    field->copy_tooltip(text.empty() ? nullptr : text.c_str());
    field->redraw();
}

}  // namespace zepris
