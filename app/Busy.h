// The busy flag: set while a command runs.  Input events to the program's
// own windows are dropped meanwhile (they still repaint), and every callback
// tests the flag first.
#pragma once

#include "MainWindow.h"

class Fl_Widget;

namespace zepris {

class BusyScope {
public:
    explicit BusyScope(MainWindow& owner) : owner_(owner) { owner_.busy = true; }
    ~BusyScope() { owner_.busy = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    MainWindow& owner_;
};

// Installs the event filter that drops input to `owner`'s windows while it
// is busy (once per process; the latest MainWindow is the one filtered).
void InstallBusyFilter(MainWindow* owner);

// Shows a window, or raises it when it is already shown.
void ShowOrRaiseWindow(Fl_Widget* window);

}  // namespace zepris
