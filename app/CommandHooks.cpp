// The actions behind the buttons whose work lives in the loading, view and
// metric modules.  The callbacks have already run the busy test, HelpMode
// and the guard, and do the follow-up redraws; each function here is where
// its module's operation is called.  Until a module is wired in, its
// actions do nothing.
#include <string>

#include "MainWindow.h"

namespace zepris {

// ---- Loading and the study list ------------------------------------------------
void MainWindow::LoadGreyFromDialog() {}
void MainWindow::LoadSegFromDialog() {}
void MainWindow::LoadScriptFile(const std::string&) {}
void MainWindow::CreateListLoadSeg() {}
void MainWindow::CreateListLoadList() {}
void MainWindow::CreateListSaveList() {}

// ---- Slice views and the per-slice plot ----------------------------------------
void MainWindow::ResetSliceView(int) {}
void MainWindow::ReloadSliceViews() {}
void MainWindow::PlotSliceCounts() {}
void MainWindow::PlotSliceRange() {}

// ---- Slice metrics ---------------------------------------------------------------
void MainWindow::Overlay2D() {}
void MainWindow::OverlayResult2D() {}
void MainWindow::Complexity() {}
void MainWindow::Danielsson2D() {}
void MainWindow::Hausdorff2D() {}
void MainWindow::OverlayIntra() {}
void MainWindow::OverlayInter() {}
void MainWindow::AreaPerimeter() {}

// ---- Volume metrics and export ---------------------------------------------------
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
