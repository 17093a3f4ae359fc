// ZEPRIS entry point: banner, the main window (with its session) and
// every other window built hidden, then the toolkit's event loop until no
// window is left open.  Arguments are ignored.
#include <FL/Fl.H>

#include <cstdio>

#include "MainWindow.h"

int main()
{
    std::printf("ZEPRIS version 1.0\n");
    std::fflush(stdout);
    zepris::MainWindow* mainWindow = new zepris::MainWindow();
    // Asks for a double-buffered colour-indexed visual; the answer is not
    // used.  On a 24-bit X display the toolkit answers yes and keeps its
    // TrueColor visual, so menus and the OpenGL views draw as before.
    Fl::visual(FL_DOUBLE | FL_INDEX);
    mainWindow->ShowAll();
    Fl::run();
    delete mainWindow;
    return 0;
}
