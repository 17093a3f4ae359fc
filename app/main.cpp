// ZEPRIS entry point: the command line read (--help and --version answer
// without a display), the banner, the main window (with its session) and
// every other window built hidden, the files of the command line loaded,
// then the toolkit's event loop until no window is left open.
#include <FL/Fl.H>

#include <cstdio>
#include <string>

#include "MainWindow.h"
#include "ProgramArguments.h"
#ifdef ZEPRIS_WITH_DICOM
#include "dicom/DicomLabels.h"
#endif

int main(int argc, char** argv)
{
#ifdef ZEPRIS_WITH_DICOM
    // DICOM slices, RT Structure Sets and Segmentations load as the format table's DICOM row.
    zepris::dicom::AddDicomImageReader();
#endif
    zepris::ProgramArguments arguments;
    std::string error;
    if (!zepris::ParseProgramArguments(argc, argv, arguments, error)) {
        std::fprintf(stderr, "zepris: %s\n", error.c_str());
        return 2;
    }
    if (arguments.help) {
        std::fputs(zepris::ProgramUsageText(), stdout);
        return 0;
    }
    if (arguments.version) {
        std::printf("%s\n", zepris::ProgramVersionText());
        return 0;
    }
    std::printf("%s\n", zepris::ProgramVersionText());
    std::fflush(stdout);
    zepris::MainWindow* mainWindow = new zepris::MainWindow();
    // Asks for a double-buffered colour-indexed visual; the answer is not
    // used.  On a 24-bit X display the toolkit answers yes and keeps its
    // TrueColor visual, so menus and the OpenGL views draw as before.
    Fl::visual(FL_DOUBLE | FL_INDEX);
    mainWindow->ShowAll();
    if (!arguments.files.empty()) {
        // The window is on screen before the files load, so that the
        // progress of a long load is seen.
        Fl::check();
        mainWindow->OpenFiles(arguments.files, arguments.label);
    }
    if (!arguments.review.empty()) {
        Fl::check();
        mainWindow->OpenEvaluations(arguments.review);
    }
    Fl::run();
    delete mainWindow;
    return 0;
}
