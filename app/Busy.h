// The busy flag: set while a command runs.  Input events to the program's
// own windows are dropped meanwhile (they still repaint), and every callback
// tests the flag first.
#pragma once

#include "Session.h"

class Fl_Widget;

namespace zepris {

class MainWindow;

// Holds the session's busy flag for a scope and gives back the value it
// found, so that a command run from a callback (which holds the flag
// already) does not clear it early.
class BusyGuard {
public:
    explicit BusyGuard(Session& session) : session_(session), before_(session.busy) { session_.busy = true; }
    ~BusyGuard() { session_.busy = before_; }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

private:
    Session& session_;
    bool before_;
};

// Installs the event filter that drops input to `owner`'s windows while its
// session is busy (once per process; the latest MainWindow is the one
// filtered).
void InstallBusyFilter(MainWindow* owner);

// Shows a window, or raises it when it is already shown.
void ShowOrRaiseWindow(Fl_Widget* window);

}  // namespace zepris
