/*
 * Hands out two process-wide states, one writable and one fixed at defaults.
 */
#include "ViewState.h"

namespace zepris {

ViewState& DisplayState()
{
    static ViewState state;
    return state;
}

const ViewState& ReferenceState()
{
    static const ViewState state;
    return state;
}

}  // namespace zepris
