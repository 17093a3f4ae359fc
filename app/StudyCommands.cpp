// The study-wide commands: the probability map, the per-user averages and
// the confusion matrix.
#include <string>

#include "MainWindow.h"

namespace zepris {

void MainWindow::CreateAverage() {}
void MainWindow::WriteConfusionMatrix(const std::string&) {}
void MainWindow::Probability() {}

}  // namespace zepris
