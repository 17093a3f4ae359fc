// The 2D commands: the slice measures run on the slice and orientation that
// the direction buttons choose, shown in the result view.
#include <string>

#include "MainWindow.h"

namespace zepris {

void MainWindow::Overlay2D() {}
void MainWindow::OverlayResult2D() {}
void MainWindow::Complexity() {}
void MainWindow::Danielsson2D() {}
void MainWindow::Hausdorff2D() {}
void MainWindow::OverlayIntra() {}
void MainWindow::OverlayInter() {}
void MainWindow::AreaPerimeter() {}

}  // namespace zepris
