// The 3D commands: the volume measures run on "Image 1", "Image 2" and the
// current label, painted into result volumes and shown as surfaces in the
// 3D view.
#include <string>

#include "MainWindow.h"

namespace zepris {

void MainWindow::Overlay3D() {}
void MainWindow::OverlayResult3D() {}
void MainWindow::Danielsson3D() {}
void MainWindow::Hausdorff3D() {}
void MainWindow::SurfaceDistance() {}
void MainWindow::UpdateSurfaceColours(float, float) {}

}  // namespace zepris
