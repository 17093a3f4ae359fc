#include "FormWidgets.h"

#include <FL/Fl_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Display.H>
#include <FL/Fl_Value_Input.H>
#include <FL/Fl_Window.H>

namespace zepris {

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

Fl_Button* CloseButton(int x, int y, int w, int h, const char* label)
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

void HideWindowCallback(Fl_Widget* widget, void*)
{
    if (Fl_Window* window = widget->window())
        window->hide();
}

// Replaces a choice's entries.  The texts are set after the entries exist
// so that characters the menu syntax gives a meaning ("/", "_", "&") stay
// plain text.
void FillChoice(Fl_Choice* choice, const std::vector<std::string>& texts)
{
    choice->clear();
    for (size_t i = 0; i < texts.size(); ++i) {
        choice->add("x");
        choice->replace(int(i), texts[i].c_str());
    }
    choice->redraw();
}

}  // namespace zepris
