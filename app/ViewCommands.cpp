// The slice views' commands: "reset view" and the image selector's reload.
#include <string>

#include "MainWindow.h"
#include "views/Window2D.h"

namespace zepris {

// The callback has checked that an image is loaded; a view that holds no
// slice all the same (a load that stopped half way) has nothing to reset,
// and a user's click must not end the program.
void MainWindow::ResetSliceView(int orientation)
{
    if (orientation >= 0 && orientation < 3 && sliceViews[orientation]->Initialised())
        sliceViews[orientation]->ResetView();
}

// The image selector may move before anything is loaded: only views that
// hold a slice reload.
void MainWindow::ReloadSliceViews()
{
    for (Window2D* view : sliceViews)
        if (view->Initialised())
            view->ReloadSlice();
}

}  // namespace zepris
