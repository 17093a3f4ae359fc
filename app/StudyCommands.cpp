// The study-wide commands: the probability map, the per-user averages, the
// confusion matrix, and the "Compare Data" window's batch comparison and
// exports.
#include <string>

#include "MainWindow.h"

namespace zepris {

void MainWindow::CreateAverage() {}
void MainWindow::WriteConfusionMatrix(const std::string&) {}
void MainWindow::Probability() {}
void MainWindow::CompareAll(const std::string&) {}
void MainWindow::ExportComparison(const std::string&) {}
void MainWindow::ExportSurfaceHistograms(const std::string&) {}

}  // namespace zepris
