/*
 * Turns button presses, moves and releases into trackball calls, with MouseDrag3D holding the
 * interaction between them. PressMouse3D picks the interaction, DragMouse3D steps it and
 * ReleaseMouse3D ends it. A zoom step also carries the trackball's zoom into the camera.
 */
#include "view3d/MouseDrag3D.h"

namespace zepris {

int PressMouse3D(MouseDrag3D& drag, Trackball& trackball, int button, bool ctrl, int x, int y,
                 const int rotationSize[2])
{
    if (drag.interaction != INTERACTION_NONE)
        return INTERACTION_NONE;
    int started = INTERACTION_NONE;
    if (button == BUTTON_LEFT && !ctrl) {
        // Kept so that later steps use the same size as StartRotation, even if the window is
        // resized during the drag.
        drag.rotation_size[0] = rotationSize[0];
        drag.rotation_size[1] = rotationSize[1];
        trackball.StartRotation(x, y, rotationSize[0], rotationSize[1]);
        started = INTERACTION_ROTATE;
    } else if (button == BUTTON_LEFT || button == BUTTON_MIDDLE) {
        trackball.StartPan(x, y);
        started = INTERACTION_PAN;
    } else if (button == BUTTON_RIGHT) {
        trackball.StartZoom(y);
        started = INTERACTION_ZOOM;
    }
    if (started != INTERACTION_NONE) {
        drag.interaction = started;
        drag.pressed_button = button;
        drag.ctrl_at_press = ctrl;
    }
    return started;
}

int DragMouse3D(MouseDrag3D& drag, Trackball& trackball, Camera3D& camera, int x, int y, int w, int h)
{
    switch (drag.interaction) {
    case INTERACTION_ROTATE: trackball.RotationStep(x, y, drag.rotation_size[0], drag.rotation_size[1]); break;
    case INTERACTION_ZOOM:
        trackball.ZoomStep(y);
        // Must follow ZoomStep, so that the camera takes the zoom of this step and not of the one
        // before.
        ZoomCamera(camera, trackball.Zoom());
        break;
    case INTERACTION_PAN: trackball.PanStep(x, y, w, h, 2.0f * camera.view_half[0], 2.0f * camera.view_half[1]); break;
    default: return INTERACTION_NONE;
    }
    return drag.interaction;
}

bool ReleaseMouse3D(MouseDrag3D& drag, Trackball& trackball, int button)
{
    if (drag.interaction == INTERACTION_NONE || button != drag.pressed_button)
        return false;
    // The running interaction decides what ends; the Control state of a
    // later, ignored press plays no part.
    switch (drag.interaction) {
    case INTERACTION_ROTATE: trackball.EndRotation(); break;
    case INTERACTION_PAN: trackball.EndPan(); break;
    case INTERACTION_ZOOM: trackball.EndZoom(); break;
    }
    // Cleared only after the switch, which needs it to choose what to end. From here a new press
    // is accepted.
    drag.interaction = INTERACTION_NONE;
    drag.pressed_button = 0;
    return true;
}

}  // namespace zepris
