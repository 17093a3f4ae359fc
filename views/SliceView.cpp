#include "views/SliceView.h"

#include <FL/Fl.H>
#include <FL/Fl_Input_.H>

#include <string>

#include "VoxData/LabelVolume.h"

namespace zepris {

SliceView::SliceView(int x, int y, int w, int h, const char* label, const char* className)
    : Fl_Gl_Window(x, y, w, h, label), class_name(className)
{
    mode(FL_RGB | FL_DOUBLE | FL_DEPTH);
    end();
}

// The buffers are vectors; the texture names die with the view's context.
SliceView::~SliceView() = default;

void SliceView::SetRedrawPath(SliceRedrawPath mode)
{
    textures.path = mode;
    textures.grey_pending = textures.label_pending = initialised;
    redraw();
}

void SliceView::Register(int newId)
{
    id = newId;
    SliceAxes(id, width_axis, height_axis);
    registered = true;
}

void SliceView::Require(const char* operation) const
{
    if (!registered || !initialised)
        SliceViewMisuse(class_name, id, (std::string(" needs a Register() and InitSlice() call ") + operation).c_str());
}

int SliceView::Orientation() const
{
    return FollowsLastUsed(id) ? view_state->LastUsedOrientation() : id;
}

void SliceView::InitSlice()
{
    if (!registered)
        SliceViewMisuse(class_name, id, " needs a Register() call prior to InitSlice().");
    if (FollowsLastUsed(id))
        SliceAxes(view_state->LastUsedOrientation(), width_axis, height_axis);
    initialised = shown_volume && Size(*shown_volume);
    if (!initialised)
        return;
    ResetView();
}

void SliceView::ResetView()
{
    Require("prior to ResetView().");
    Reset(w(), h());
}

bool SliceView::FollowLastOrientation()
{
    if (!FollowsLastUsed(id))
        return true;
    int wa, ha;
    SliceAxes(view_state->LastUsedOrientation(), wa, ha);
    if (wa != width_axis || ha != height_axis)
        InitSlice();
    return initialised;
}

// ---- Events ---------------------------------------------------------------------

namespace {

// A key counts as held when it is the key of this event or the keyboard
// state says it is down.
bool KeyHeld(int key)
{
    return Fl::event_key() == key || Fl::event_key(key) != 0;
}

}  // namespace

// The N, P and C keys choose the mouse tool: zoom and pan, none, cursor.
void SliceView::HandleModeKeys()
{
    const bool n = KeyHeld('n') || KeyHeld('N'), p = KeyHeld('p') || KeyHeld('P'), c = KeyHeld('c') || KeyHeld('C');
    if (!n && !p && !c)
        return;
    const int mode = n ? MODE_ZOOM_PAN : p ? MODE_NONE : MODE_CURSOR;
    view_state->SetMode(mode);
    if (mode_key)
        mode_key(mode);
}

void SliceView::TakeKeyboard(bool clicked)
{
    Fl_Widget* focus = Fl::focus();
    if (focus == this)
        return;
    if (!clicked && focus) {
        // Passing over the view leaves a field being typed in, and the
        // keyboard of another window, alone.
        const Fl_Input_* input = dynamic_cast<const Fl_Input_*>(focus);
        if ((input && !input->readonly()) || focus->top_window() != top_window())
            return;
    }
    Fl::focus(this);
}

bool SliceView::MouseOver() const
{
    // Root coordinates: the toolkit hands a shortcut to a view along more
    // than one path, and only the root position means the same on all.
    const int x = Fl::event_x_root() - x_root(), y = Fl::event_y_root() - y_root();
    return x >= 0 && y >= 0 && x < w() && y < h();
}

void SliceView::CursorMoved()
{
    if (cursor_moved)
        cursor_moved();
}

void SliceView::FollowView(const SliceView& other)
{
    center_x = other.center_x;
    center_y = other.center_y;
    zoom = other.zoom;
    redraw();
}

int SliceView::handle(int event)
{
    // The view takes the keyboard when the mouse enters it or clicks in it,
    // so that its keys reach it whichever widget held the keyboard before
    // (a read-only field takes every letter and keeps it).  Keys are not
    // used as FL_KEYBOARD: the toolkit offers each unused key to the
    // widget under the mouse as FL_SHORTCUT, where the views read them.
    if (event == FL_FOCUS || event == FL_UNFOCUS)
        return 1;
    if (event == FL_ENTER || event == FL_PUSH)
        TakeKeyboard(event == FL_PUSH);
    if (!initialised)
        return IsSliceMouseEvent(event) ? 1 : Fl_Gl_Window::handle(event);
    if (event == FL_SHORTCUT) {
        HandleModeKeys();
        // Every view sees the key, as the other windows' controls do.
        return Fl_Gl_Window::handle(event);
    }
    if (event == FL_PUSH || event == FL_DRAG || event == FL_RELEASE) {
        if (HandleMouse(event))
            return 1;
    }
    return Fl_Gl_Window::handle(event);
}

// The mouse in an initialised view: 1 for a used event, 0 otherwise.
int SliceView::HandleMouse(int event)
{
    const int ex = Fl::event_x(), ey = Fl::event_y();
    ViewState& display = *view_state;

    if (event == FL_RELEASE && display.CursorDragging() && display.GetMode() != MODE_CURSOR) {
        display.SetCursorDragging(false);
        display.SetSliceUpdate(1);
        CursorMoved();
    }

    switch (display.GetMode()) {
    case MODE_ZOOM_PAN:
        if (event == FL_PUSH) {
            mouse_button = Fl::event_button();
            if (mouse_button == FL_LEFT_MOUSE) {
                last_x = ex;
                last_y = ey;
            } else if (mouse_button == FL_RIGHT_MOUSE) {
                last_y = ey;
            }
            return 1;
        }
        if (event == FL_DRAG) {
            if (mouse_button == FL_LEFT_MOUSE) {
                Pan(ex, ey);
                redraw();
            } else if (mouse_button == FL_RIGHT_MOUSE) {
                ZoomDrag(ey, w());
                redraw();
            }
            if (view_moved)
                view_moved();
            return 1;
        }
        return 0;
    case MODE_CURSOR: {
        // The cursor moves to the slice pixel under the mouse; the fixed
        // axis keeps its value.
        int column, row;
        PixelAt(ex, ey, column, row);
        int cursor[3];
        display.GetCursor(cursor);
        cursor[width_axis] = column;
        cursor[height_axis] = row;
        display.SetCursor(cursor[0], cursor[1], cursor[2]);
        if (event == FL_PUSH) {
            display.SetSliceUpdate(0);
            display.SetCursorDragging(true);
        } else if (event == FL_RELEASE) {
            display.SetSliceUpdate(1);
            display.SetCursorDragging(false);
        }
        CursorMoved();
        if (event == FL_RELEASE && id >= 0 && id <= 2)
            display.SetLastUsedOrientation(id);
        return 1;
    }
    default: return 0;
    }
}

}  // namespace zepris
