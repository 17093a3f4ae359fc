// The mouse drags of the 3D view in zoom-and-pan mode, without OpenGL or the
// toolkit: which button starts which interaction, and what each drag step
// and release does to the trackball and the camera.
//
//   left button            rotate (the caller sets the rotation centre)
//   left button + Control  pan
//   middle button          pan
//   right button           zoom (the visible x and y extents follow the zoom)
//
// One interaction at a time: a press while one runs is ignored, and only the
// release of the button that started it ends it.  Window positions are
// pixels with y growing downwards.
#pragma once

#include "view3d/Camera3D.h"
#include "view3d/Trackball.h"

namespace zepris {

enum Interaction3D { INTERACTION_NONE = 0, INTERACTION_PAN = 1, INTERACTION_ZOOM = 2, INTERACTION_ROTATE = 3 };
enum MouseButton3D { BUTTON_LEFT = 1, BUTTON_MIDDLE = 2, BUTTON_RIGHT = 3 };

struct MouseDrag3D {
    int interaction = INTERACTION_NONE;
    int pressed_button = 0;         // the button that started the interaction
    bool ctrl_at_press = false;     // Control was down at that press
    int rotation_size[2] = {0, 0};  // window size the rotation projects with, fixed at the press
};

// A press of `button` at (x, y).  rotationSize is the window size for the
// trackball (w x w when isotropic, else w x h).  Returns the interaction
// started, or INTERACTION_NONE when the press is ignored (an interaction is
// running, or the button is none of the three).
int PressMouse3D(MouseDrag3D& drag, Trackball& trackball, int button, bool ctrl, int x, int y,
                 const int rotationSize[2]);

// A drag to (x, y) in a w x h window: one step of the running interaction.
// Zoom also sets the camera's view_half (the caller sets the projection
// again); pan moves by the pixel offset scaled to the extents
// 2 * view_half.x by 2 * view_half.y over w x h.  Returns the interaction
// that stepped, or INTERACTION_NONE.
int DragMouse3D(MouseDrag3D& drag, Trackball& trackball, Camera3D& camera, int x, int y, int w, int h);

// A release of `button`: ends the running interaction when it is the button
// that started it.  Returns true when an interaction ended.
bool ReleaseMouse3D(MouseDrag3D& drag, Trackball& trackball, int button);

}  // namespace zepris
