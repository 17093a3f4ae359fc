// The fixture of the GUI tests that drive a real MainWindow: error boxes
// collected in `errors`, file choosers answered from `answers` in turn (and
// cancelled once none is left), their titles kept in `chooserTitles`, the
// display state and the
// last-used orientation at their start values, the main window built and
// shown; afterwards the toolkit's dialogs and the event state restored.
#pragma once

#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>

#include <memory>
#include <string>
#include <vector>

#include "app/MainWindow.h"
#include "app/UserDialogs.h"
#include "views/SliceDisplay.h"
#include "views/ViewState.h"

namespace zepris {
namespace test {

class ShownMainWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        Dialogs().showError = [this](const std::string& message) { errors.push_back(message); };
        Dialogs().chooseFile = [this](const char* title, const char*, std::string& path) {
            chooserTitles.push_back(title ? title : "");
            if (answers.empty())
                return false;
            path = answers.front();
            answers.erase(answers.begin());
            return true;
        };
        ForgetExportFolder();  // each test starts as a new run of the program
        window = std::make_unique<MainWindow>();
        window->ShowAll();
    }
    void TearDown() override
    {
        window.reset();
        UseToolkitDialogs();
        Fl::e_keysym = 0;
        Fl::e_state = 0;
    }

    // A mouse event at window pixel (ex, ey) of `view` (a window inside the
    // main window) with `button` and the modifier keys `keys` held (none
    // held on FL_RELEASE), through the toolkit's dispatch from the main window.
    void MouseEvent(Fl_Window* view, int event, int ex, int ey, int button = FL_LEFT_MOUSE, int keys = 0)
    {
        Fl_Window* top = window->mainWindow;
        Fl::e_x = view->x() + ex;
        Fl::e_y = view->y() + ey;
        Fl::e_x_root = top->x() + Fl::e_x;
        Fl::e_y_root = top->y() + Fl::e_y;
        Fl::e_keysym = FL_Button + button;
        Fl::e_state = (event == FL_RELEASE ? 0 : FL_BUTTON(button)) | keys;
        Fl::e_is_click = 0;
        Fl::handle(event, top);
    }

    // The display state the window's views share.
    ViewState& Display() { return window->session.display; }

    std::unique_ptr<MainWindow> window;
    std::vector<std::string> errors;
    std::vector<std::string> answers;
    std::vector<std::string> chooserTitles;
};

}  // namespace test
}  // namespace zepris
