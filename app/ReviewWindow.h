// "Review": a zepris-eval run folder as a queue of cases (one row per case
// and label with its status, the chosen measures and the verdict), sorted
// by a heading click or worst first by a measure, filtered by label, status
// or verdict.  Opening a row (double click, Enter, N next, P previous)
// asks the main window to load the case and show where it disagrees most
// (`actions.openCase`); a case that cannot be opened gives one line in the
// window and the queue stays as it was.  Verdicts (buttons, or the keys 1
// pass, 2 fail, 3 needs edit, 0 clear) with the note go to review.csv at
// once (ReviewModel).  Nothing here measures: the rows are the run's tables.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "AuxWindow.h"
#include "session/ReviewModel.h"

class Fl_Box;
class Fl_Button;
class Fl_Check_Button;
class Fl_Choice;
class Fl_Hold_Browser;
class Fl_Input;
class Fl_Output;
class Fl_Widget;

namespace zepris {

class ReviewTable;

class ReviewWindow : public SessionWindow {
public:
    explicit ReviewWindow(Session& session);
    ~ReviewWindow();

    struct Actions {
        // Loads the case's files and places the cursor for the label (and,
        // with "Lesion map" ticked and a map, shows it); false, with one
        // line in `message`, when it cannot; `message` may also say
        // something about a case that opened (a neutral grey image).
        std::function<bool(const ReviewCaseFiles& files, const std::string& label, std::string& message)> openCase;
        // The slice views' outline mode, all of them.
        std::function<void(bool)> setOutline;
        std::function<void()> showSideBySide;
        // Moves the cursor of every view to this voxel.
        std::function<void(int x, int y, int z)> moveCursor;
        // The case's lesion status map in its colours (on) or the
        // prediction (off); false, with one line, when there is no map.
        std::function<bool(bool on, std::string& message)> showLesionMap;
    } actions;

    // Reads the run folder and shows its rows worst first by the first
    // shown measure; false (with the reason on the status line and in
    // `error`) when it cannot be read, the previous run staying.
    bool OpenRun(const std::string& folder, std::string& error);
    // Asks for a folder and opens it.
    void ChooseRun();
    // Another run of the same cases: its predictions can be chosen in
    // "Prediction" (false, with the reason on the status line, when it
    // cannot be read).
    bool AddRun(const std::string& folder);
    bool AddRun(const std::string& folder, std::string& error);
    // The other runs of the command line, added in turn; the prediction
    // stays this run's.  One line per run that cannot be added (naming it)
    // in the result, and one status line naming the runs.
    std::vector<std::string> AddRuns(const std::vector<std::string>& folders);
    void ChooseOtherRun();
    void Show();

    // The commands behind the controls and keys (displayed row numbers).
    void OpenRow(int displayed);
    void OpenSelected();
    void Next();
    void Previous();
    void SetVerdict(Verdict verdict);
    // The note field shows the row's note (empty without a verdict).
    void ShowNote(int displayed);
    void SortBy(int column);
    // A line of the lesion list chosen (from 0): the line is highlighted and
    // the cursor goes to its centroid, so that the views show its slices.
    void GoToLesion(int line);
    // "Lesion map" toggled: the case opened last shows its status map or
    // its prediction (and later cases open so).
    void ToggleLesionMap();
    void WorstFirst();
    void ApplyFilter();
    void ApplyMeasures();

    const ReviewModel& Model() const { return model_; }
    // The model's rows in the order shown.
    const std::vector<size_t>& Shown() const { return shown_; }
    int Current() const { return current_; }  // displayed row opened last, -1 for none
    std::string StatusText() const { return status_; }
    // The text of a cell as it is drawn (displayed row order).
    std::string CellText(int displayed, int column) const;
    int ColumnCount() const;
    std::string ColumnHeading(int column) const;

    Fl_Output* runOutput = nullptr;
    Fl_Input* reviewerInput = nullptr;
    Fl_Input* measuresInput = nullptr;
    Fl_Choice* labelChoice = nullptr;
    Fl_Choice* statusChoice = nullptr;
    Fl_Choice* verdictChoice = nullptr;
    Fl_Choice* worstChoice = nullptr;
    Fl_Choice* predictionChoice = nullptr;  // the run whose prediction a case opens with
    Fl_Input* noteInput = nullptr;
    Fl_Check_Button* outlineButton = nullptr;
    Fl_Hold_Browser* lesionList = nullptr;  // the lesions of the row opened last
    // On (the default): a case with a status map opens showing it.
    Fl_Check_Button* lesionMapButton = nullptr;
    Fl_Box* lesionLegend[5] = {};  // the status colours, in the palette's order
    ReviewTable* table = nullptr;
    Fl_Widget* TableWidget() const;  // the table, for focus and keys

private:
    void SetStatus(const std::string& text);
    void Refill();  // the filter and order applied, the table redrawn
    void Select(int displayed);

    // The lesions of a row as run `run` measured them (none for size_t(-1)).
    void ShowLesions(size_t row, size_t run);
    // Selects the list line of the row's worst lesion (none: no line).
    void HighlightWorstLesion(size_t row, size_t run);
    bool caseHasMap_ = false;  // the case opened last has a status map

    ReviewModel model_;
    std::vector<ReviewLesion> lesions_;  // of the lesion list
    ReviewOrder order_;
    std::vector<size_t> shown_;
    int current_ = -1;
    std::string status_;
    Fl_Box* statusLine = nullptr;
    friend class ReviewTable;
};

}  // namespace zepris
