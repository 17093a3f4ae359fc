// Loading commands, the study list window and the per-slice plot.
#include <string>

#include "MainWindow.h"

namespace zepris {

void MainWindow::LoadGreyFromDialog() {}
void MainWindow::LoadSegFromDialog() {}
void MainWindow::LoadScriptFile(const std::string&) {}
void MainWindow::CreateListLoadSeg() {}
void MainWindow::CreateListLoadList() {}
void MainWindow::CreateListSaveList() {}
void MainWindow::PlotSliceCounts() {}
void MainWindow::PlotSliceRange() {}

}  // namespace zepris
