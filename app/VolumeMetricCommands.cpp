// The 3D commands and the exports: the volume measures run on "Image 1",
// "Image 2" and the current label, painted into result volumes and shown as
// surfaces in the 3D view.
#include <string>

#include "MainWindow.h"

namespace zepris {

void MainWindow::CreateAverage() {}
void MainWindow::WriteConfusionMatrix(const std::string&) {}
void MainWindow::Overlay3D() {}
void MainWindow::OverlayResult3D() {}
void MainWindow::Danielsson3D() {}
void MainWindow::Hausdorff3D() {}
void MainWindow::SurfaceDistance() {}
void MainWindow::Probability() {}
void MainWindow::UpdateSurfaceColours(float, float) {}
void MainWindow::CompareAll(const std::string&) {}
void MainWindow::ExportComparison(const std::string&) {}
void MainWindow::ExportSurfaceHistograms(const std::string&) {}

}  // namespace zepris
