// "Compare Data": the list of pairs for the automatic comparison, the
// measures it computes, and the buttons that run it and write its tables.
// The pairs live in the session; the work behind "Compute", "Export Data"
// and "Surface Histo" is the caller's, reached through `actions`.
#pragma once

#include <functional>
#include <string>

#include "Session.h"

class Fl_Button;
class Fl_Check_Button;
class Fl_Choice;
class Fl_Round_Button;
class Fl_Text_Buffer;
class Fl_Text_Display;
class Fl_Window;

namespace zepris {

class CompareDataWindow {
public:
    explicit CompareDataWindow(Session& session);
    ~CompareDataWindow();
    CompareDataWindow(const CompareDataWindow&) = delete;
    CompareDataWindow& operator=(const CompareDataWindow&) = delete;

    Session& session;
    // Each gets the chosen file name ("" for "Compute" without "Always Write").
    struct Actions {
        std::function<void(const std::string&)> compute;           // "Compute"
        std::function<void(const std::string&)> exportTable;       // "Export Data"
        std::function<void(const std::string&)> exportHistograms;  // "Surface Histo"
    } actions;

    Fl_Window* window = nullptr;
    Fl_Text_Display* list = nullptr;
    Fl_Text_Buffer* listBuffer = nullptr;
    Fl_Check_Button* overlayCheck = nullptr;
    Fl_Check_Button* hausdorffCheck = nullptr;
    Fl_Check_Button* surfaceDistCheck = nullptr;
    Fl_Check_Button* surfaceHistoCheck = nullptr;  // "Surface Histo."
    Fl_Round_Button* alwaysWriteButton = nullptr;
    Fl_Button* computeButton = nullptr;
    Fl_Button* exportDataButton = nullptr;
    Fl_Button* surfaceHistoButton = nullptr;  // "Surface Histo"
    Fl_Button* clearFieldButton = nullptr;
    Fl_Choice* image1Choice = nullptr;
    Fl_Choice* image2Choice = nullptr;
    Fl_Button* allinvButton = nullptr;
    Fl_Button* allButton = nullptr;
    Fl_Button* addButton = nullptr;

private:
    void AppendPair(int image1, int image2, const char* name1, const char* name2);
    void AddAllPairs(bool reversed);
    void Add();
    void AddAll() { AddAllPairs(false); }
    void AddAllReversed() { AddAllPairs(true); }
    void Clear();
    void Compute();
    void ExportTable();
    void ExportHistograms();
    void HistogramCheckToggled();
};

}  // namespace zepris
