// SliceView: what the two slice views (Window2D and Segimage) share: the
// life cycle, the setters through which the controls give them what they
// show, and the mouse and keyboard handling.
//
// Life cycle: constructed, Register (the orientation id), InitSlice
// (buffers for the displayed image's slice size, then ResetView), then
// drawing.  Calling an operation out of that order is a programming error:
// one line on the error stream and exit code -1.
//
// The views read nothing but what they are given: the shared display state
// (SetViewState), the plane copies of the displayed grids (SetPlaneCopies)
// and the volume to show (SetVolume).  They tell the program what the mouse
// and keys did through two callbacks: "cursor moved" and "mode key".
//
// Keys: the view takes the keyboard focus when the mouse enters it (unless
// a text field being edited or another window holds it) and when it is
// clicked; the keys reach it as FL_SHORTCUT events, whichever view the
// mouse is over (the mode keys act for all views).
#pragma once

#include <FL/Fl_Gl_Window.H>

#include <functional>

#include "views/SliceDisplay.h"
#include "views/SliceViewGl.h"
#include "views/ViewState.h"

namespace zepris {

class LabelVolume;

class SliceView : public Fl_Gl_Window, protected SliceViewData {
public:
    SliceView(int x, int y, int w, int h, const char* label, const char* className);
    ~SliceView() override;

    // Stores the orientation id (0 "YZ", 1 "XZ", 2 "XY"; 3 and above follow
    // the last-used orientation) and sets the slice axes.
    void Register(int id);
    // Sizes the slice buffers for the volume to show (textures padded to
    // powers of two of at least 64), forgets the loaded slice and resets the
    // view.  Without a volume the view stays uninitialised.
    virtual void InitSlice();
    // Centres the slice and fits it into the window; the caller redraws.
    void ResetView();

    // ---- Setters -------------------------------------------------------------------
    // The display state the views share (the view keeps its own until given
    // one); the state must outlive the view's use of it.
    void SetViewState(ViewState* state) { view_state = state ? state : &own_state; }
    const ViewState& State() const { return *view_state; }
    // Where "XY" slices are copied from (none: gathered from the rows).
    void SetPlaneCopies(PlaneCopies* planes) { plane_copies = planes; }
    // The volume the view shows (Window2D) or takes its slice size from
    // (Segimage); null for none.  The caller sets null before the volume
    // goes away and calls InitSlice after a change.
    void SetVolume(const LabelVolume* volume) { shown_volume = volume; }
    const LabelVolume* Volume() const { return shown_volume; }

    // Called after the mouse moved the display cursor (during a drag and at
    // its release).
    void SetCursorMovedCallback(std::function<void()> callback) { cursor_moved = std::move(callback); }
    // Called after the N, P or C key chose a mouse tool, with the new mode.
    void SetModeKeyCallback(std::function<void(int)> callback) { mode_key = std::move(callback); }

    // Called after a pan or zoom drag moved the picture.
    void SetViewMovedCallback(std::function<void()> callback) { view_moved = std::move(callback); }
    // Takes the centre and zoom of `other` (views of the same slice size
    // then show the same part of the slice) and redraws.
    void FollowView(const SliceView& other);
    int Id() const { return id; }
    bool Registered() const { return registered; }
    bool Initialised() const { return initialised; }
    const SliceViewData& Fields() const { return *this; }
    const SliceTextures& Textures() const { return textures; }
    // How the view redraws (SliceRedrawPath); both images are uploaded
    // again at the next draw.
    void SetRedrawPath(SliceRedrawPath mode);

protected:
    int handle(int event) override;

    // Ends the program unless registered and initialised; `operation` is the
    // end of the message ("prior to ResetView()." and so on).
    void Require(const char* operation) const;
    // The orientation of the slices shown now.
    int Orientation() const;
    // Views with an id of 3 or more take the axes of the last-used
    // orientation (re-initialising when they change): false when the view
    // is left without a slice.
    bool FollowLastOrientation();
    ViewState& Display() { return *view_state; }
    // True when the mouse of the current event is over the view.
    bool MouseOver() const;
    PlaneCopies* Planes() const { return plane_copies; }

    bool registered = false;
    bool initialised = false;
    int id = -1;
    SliceTextures textures;

private:
    int HandleMouse(int event);
    void TakeKeyboard(bool clicked);
    void HandleModeKeys();
    void CursorMoved();

    const char* class_name;
    ViewState own_state;
    ViewState* view_state = &own_state;
    PlaneCopies* plane_copies = nullptr;
    const LabelVolume* shown_volume = nullptr;
    std::function<void()> cursor_moved;
    std::function<void(int)> mode_key;
    std::function<void()> view_moved;
};

}  // namespace zepris
