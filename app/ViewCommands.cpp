// The slice views' commands: "reset view" and the image selector's reload.
#include <string>

#include "MainWindow.h"

namespace zepris {

void MainWindow::ResetSliceView(int) {}
void MainWindow::ReloadSliceViews() {}

}  // namespace zepris
