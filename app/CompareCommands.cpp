// The "Compare Data" window's commands: the batch comparison of the listed
// pairs and its exports.
#include <string>

#include "MainWindow.h"

namespace zepris {

void MainWindow::CompareAll(const std::string&) {}
void MainWindow::ExportComparison(const std::string&) {}
void MainWindow::ExportSurfaceHistograms(const std::string&) {}

}  // namespace zepris
