/*
 * Runs the window in which a reviewer goes through the rows of an evaluation run, opens their
 * cases and records verdicts. The model yields an ordered, filtered list of row numbers, shown_,
 * and the table asks the window for each cell's text by displayed position, so it holds no row
 * data. Opening a run must come first, as it fills the choices and the order that sorting and
 * filtering change before calling Refill. Opening a row hands its files to the main window through
 * the hooks in actions, then fills the lesion list. Outcomes are reported in the status line.
 */
#include "ReviewWindow.h"

#include <FL/Enumerations.H>
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Hold_Browser.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Output.H>
#include <FL/Fl_Table_Row.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Busy.h"
#include "FormWidgets.h"
#include "MeasuresWidgets.h"
#include "UserDialogs.h"
#include "session/LesionStatusColours.h"

namespace zepris {

namespace {

// Columns from this index on are the shown measures, so measure m stands in column m + 5.
// CellText's cases, the widths in Reset and the key mapping in SortBy and ColumnHeading use the
// same layout and must change with it.
const int kFixedColumns = 5;  // case, label, status, verdict, note
const char* const kFixedHeadings[kFixedColumns] = {"case", "label", "status", "verdict", "note"};

int Decimals(const std::string& column)
{
    // Counts (voxels, lesions) are whole numbers; scores get 4 decimals, mm 3.
    for (const char* count : {"_voxels", "_count", "lesion_tp", "lesion_fp", "lesion_fn", "lesion_ignored"})
        if (column.find(count) != std::string::npos)
            return 0;
    // These short names are compared whole, since a substring search for "tp" or "fn" would also
    // hit longer names that merely contain those letters.
    if (column == "tp" || column == "fp" || column == "fn" || column == "tn")
        return 0;
    return WorseDirection(column) < 0 ? 4 : 3;
}

// The reviewer to start with: USER, else LOGNAME, else the account's name.
std::string LoginName()
{
    for (const char* variable : {"USER", "LOGNAME"})
        if (const char* name = std::getenv(variable); name && *name)
            return name;
    // getpwuid returns null when the user id has no account entry; the reviewer field then starts
    // empty.
    const passwd* account = getpwuid(getuid());
    return account && account->pw_name ? account->pw_name : "";
}

bool IsFolder(const std::string& path)
{
    // stat follows symbolic links, so a link to a folder counts as a folder; a path that cannot be
    // read counts as none.
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// The rows of the window in its order; keys and double clicks open rows.
class ReviewTable : public Fl_Table_Row {
public:
    ReviewTable(int x, int y, int w, int h, ReviewWindow& owner) : Fl_Table_Row(x, y, w, h), owner_(owner)
    {
        type(SELECT_SINGLE);
        col_header(1);
        col_header_height(22);
        row_height_all(20);
        // Closes the table as FLTK's current group. Without this, the widgets created after the
        // table would become its children instead of the window's.
        end();
    }

    // Takes the row and column counts anew from the owner, so it has to run after shown_ or the
    // shown measures change; Refill does this. Measure columns all get the width 60.
    void Reset()
    {
        cols(owner_.ColumnCount());
        rows(int(owner_.Shown().size()));
        for (int c = 0; c < cols(); ++c)
            col_width(c, c == 0 ? 75 : c == 1 ? 45 : c == 2 ? 105 : c == 3 ? 70 : c == 4 ? 110 : 60);
        redraw();
    }

protected:
    void draw_cell(TableContext context, int row, int col, int x, int y, int w, int h) override
    {
        switch (context) {
        // FLTK sends this context once before it draws the cells, so the font set here serves the
        // headings and cells that follow.
        case CONTEXT_STARTPAGE: fl_font(FL_HELVETICA, 12); return;
        case CONTEXT_COL_HEADER: {
            fl_push_clip(x, y, w, h);
            fl_draw_box(FL_THIN_UP_BOX, x, y, w, h, FL_BACKGROUND_COLOR);
            fl_color(FL_BLACK);
            // The final 0 turns off FLTK's symbol drawing, so an "@" in the text appears as typed.
            // The cells below do the same, which matters for free text such as notes.
            fl_draw(owner_.ColumnHeading(col).c_str(), x + 3, y, w - 6, h, FL_ALIGN_LEFT, nullptr, 0);
            fl_pop_clip();
            return;
        }
        case CONTEXT_CELL: {
            fl_push_clip(x, y, w, h);
            const bool selected = row_selected(row);
            const bool current = row == owner_.Current();
            // Selected and current are separate states: a click selects a row, while OpenRow makes
            // it current. The selection colour wins when a row is both; the pale blue marks the
            // last opened row once the selection has moved on.
            fl_color(selected ? FL_SELECTION_COLOR : current ? fl_rgb_color(230, 240, 255) : FL_WHITE);
            fl_rectf(x, y, w, h);
            fl_color(selected ? FL_WHITE : FL_BLACK);
            fl_draw(owner_.CellText(row, col).c_str(), x + 3, y, w - 6, h,
                    col < kFixedColumns ? FL_ALIGN_LEFT : FL_ALIGN_RIGHT, nullptr, 0);
            fl_color(FL_LIGHT2);
            fl_rect(x, y, w, h);
            fl_pop_clip();
            return;
        }
        default: return;
        }
    }

    // Keys act while the table has the focus, so digits typed into the note or measures field do
    // not set verdicts. Keys not listed here fall through to the base class, which keeps its own
    // navigation.
    int handle(int event) override
    {
        if (event == FL_KEYBOARD) {
            switch (Fl::event_key()) {
            case FL_Enter:
            case FL_KP_Enter: owner_.OpenSelected(); return 1;
            case 'n': owner_.Next(); return 1;
            case 'p': owner_.Previous(); return 1;
            case '1': owner_.SetVerdict(Verdict::kPass); return 1;
            case '2': owner_.SetVerdict(Verdict::kFail); return 1;
            case '3': owner_.SetVerdict(Verdict::kNeedsEdit); return 1;
            case '0': owner_.SetVerdict(Verdict::kNone); return 1;
            default: break;
            }
        }
        if (event == FL_PUSH) {
            int row = -1, col = -1;
            ResizeFlag flag;
            // The position is found before the base class handles the press. A press on a column
            // border gives a flag other than RESIZE_NONE and is passed on rather than taken as a
            // request to sort.
            const TableContext where = cursor2rowcol(row, col, flag);
            if (where == CONTEXT_COL_HEADER && flag == RESIZE_NONE && Fl::event_button() == FL_LEFT_MOUSE) {
                owner_.SortBy(col);
                return 1;
            }
            // The base class goes first so that the row is selected by the time its note is shown
            // or it is opened. event_clicks() is 0 for a single click and 1 for the second press
            // of a double click.
            const int handled = Fl_Table_Row::handle(event);
            if (where == CONTEXT_CELL)
                owner_.ShowNote(row);
            if (where == CONTEXT_CELL && Fl::event_clicks() > 0)
                owner_.OpenRow(row);
            // Clicking a row brings the keyboard back to the table, so the verdict and navigation
            // keys work straight after it.
            take_focus();
            return handled;
        }
        // Returning 1 accepts the focus; FLTK would otherwise not give this widget the keyboard.
        if (event == FL_FOCUS || event == FL_UNFOCUS)
            return 1;
        return Fl_Table_Row::handle(event);
    }

private:
    ReviewWindow& owner_;
};

namespace {

void ChooseRunCallback(ReviewWindow& w)
{
    w.ChooseRun();
}
void OutlineCallback(ReviewWindow& w, Fl_Widget* button)
{
    // The hooks in actions may be unset, so they are tested before each call. The button's value
    // is already the new state when its callback runs.
    if (w.actions.setOutline)
        w.actions.setOutline(static_cast<Fl_Check_Button*>(button)->value() != 0);
}
void SideBySideCallback(ReviewWindow& w)
{
    if (w.actions.showSideBySide)
        w.actions.showSideBySide();
}
void AddRunCallback(ReviewWindow& w)
{
    w.ChooseOtherRun();
}
void LesionClicked(ReviewWindow& w, Fl_Widget* browser)
{
    // Browser lines count from 1 and value() is 0 when none is selected, so a click on empty space
    // can give -1, which GoToLesion ignores.
    w.GoToLesion(static_cast<Fl_Hold_Browser*>(browser)->value() - 1);
}
void PassCallback(ReviewWindow& w)
{
    w.SetVerdict(Verdict::kPass);
}
void FailCallback(ReviewWindow& w)
{
    w.SetVerdict(Verdict::kFail);
}
void NeedsEditCallback(ReviewWindow& w)
{
    w.SetVerdict(Verdict::kNeedsEdit);
}
void ClearCallback(ReviewWindow& w)
{
    w.SetVerdict(Verdict::kNone);
}

}  // namespace

// Widgets created after the Fl_Window join it as children, so they are all built before EndWindow.
// The choices that depend on a run stay empty until OpenRun fills them.
ReviewWindow::ReviewWindow(Session& session) : SessionWindow(session)
{
    window = new Fl_Window(1130, 560, "Review");
    Button(5, 5, 70, 24, "Open...", OwnedCallback<ChooseRunCallback>);
    runOutput = new Fl_Output(115, 5, 420, 24, "Run");
    reviewerInput = new Fl_Input(610, 5, 120, 24, "Reviewer");
    reviewerInput->value(LoginName().c_str());
    measuresInput = new Fl_Input(70, 35, 260, 24, "Measures");
    measuresInput->tooltip("run columns, comma-separated; Enter applies");
    // Enter applies the list even when the text has not changed; leaving the field does not.
    measuresInput->when(FL_WHEN_ENTER_KEY | FL_WHEN_NOT_CHANGED);
    measuresInput->callback(OwnedCallback<&ReviewWindow::ApplyMeasures>);
    worstChoice = new Fl_Choice(385, 35, 100, 24, "Worst");
    Button(490, 35, 90, 24, "Worst first", OwnedCallback<&ReviewWindow::WorstFirst>);
    predictionChoice = new Fl_Choice(690, 35, 150, 24, "Prediction");
    predictionChoice->tooltip("the run whose prediction a case opens with");
    Button(845, 35, 90, 24, "Add run...", OwnedCallback<AddRunCallback>);
    labelChoice = new Fl_Choice(45, 65, 80, 24, "Label");
    statusChoice = new Fl_Choice(175, 65, 120, 24, "Status");
    verdictChoice = new Fl_Choice(355, 65, 110, 24, "Verdict");
    for (Fl_Choice* c : {labelChoice, statusChoice, verdictChoice})
        c->callback(OwnedCallback<&ReviewWindow::ApplyFilter>);
    // The order of these items is tied to the verdicts array in ApplyFilter, which is indexed by
    // the chosen position.
    for (const char* v : {"any", "none yet", "pass", "fail", "needs-edit"})
        verdictChoice->add(v);
    verdictChoice->value(0);

    table = new ReviewTable(5, 95, 850, 370, *this);
    lesionList = new Fl_Hold_Browser(860, 113, 265, 250, "Lesions (click: go to)");
    lesionList->align(FL_ALIGN_TOP_LEFT);
    lesionList->labelsize(12);
    lesionList->textsize(12);
    lesionList->callback(OwnedCallback<LesionClicked>);
    lesionMapButton = new Fl_Check_Button(860, 366, 265, 20, "Lesion map (slot 3), colours:");
    lesionMapButton->value(1);
    lesionMapButton->callback(OwnedCallback<&ReviewWindow::ToggleLesionMap>);
    lesionMapButton->tooltip("slices and 3D show the case's lesions by status (a run made with --lesion-maps)");
    lesionMapButton->deactivate();
    const std::vector<LesionStatusColour>& palette = LesionStatusPalette();
    // At most five legend lines are made, matching the five entries that OpenRow switches on and
    // off. Lines are 16 pixels apart: for i = 2 the swatch is at y = 420 and its text at 419.
    for (size_t i = 0; i < palette.size() && i < 5; ++i) {
        const LesionStatusColour& c = palette[i];
        Fl_Box* swatch = new Fl_Box(FL_BORDER_BOX, 866, 388 + 16 * int(i), 14, 14, nullptr);
        swatch->color(fl_rgb_color(c.rgb[0], c.rgb[1], c.rgb[2]));
        lesionLegend[i] = new Fl_Box(884, 387 + 16 * int(i), 240, 16);
        // copy_label makes the widget keep its own copy; the joined string is a temporary that is
        // gone after this statement.
        lesionLegend[i]->copy_label((std::string(c.name) + ": " + c.meaning).c_str());
        lesionLegend[i]->align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT);
        lesionLegend[i]->labelsize(11);
        lesionLegend[i]->deactivate();  // until a case with a map opens
    }
    Button(5, 470, 80, 24, "Open case", OwnedCallback<&ReviewWindow::OpenSelected>);
    Button(90, 470, 80, 24, "Previous", OwnedCallback<&ReviewWindow::Previous>);
    Button(175, 470, 80, 24, "Next", OwnedCallback<&ReviewWindow::Next>);
    Button(290, 470, 60, 24, "Pass", OwnedCallback<PassCallback>);
    Button(355, 470, 60, 24, "Fail", OwnedCallback<FailCallback>);
    Button(420, 470, 85, 24, "Needs edit", OwnedCallback<NeedsEditCallback>);
    Button(510, 470, 60, 24, "Clear", OwnedCallback<ClearCallback>);
    outlineButton = new Fl_Check_Button(600, 470, 80, 24, "Outline");
    outlineButton->callback(OwnedCallback<OutlineCallback>);
    outlineButton->tooltip("the slice views draw labels as outlines (O over one view: that view only)");
    Button(685, 470, 100, 24, "Side by side", OwnedCallback<SideBySideCallback>);
    noteInput = new Fl_Input(40, 500, 815, 24, "Note");
    noteInput->tooltip("the note given with the next verdict");
    statusLine = new Fl_Box(5, 530, 1120, 24);
    statusLine->align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT | FL_ALIGN_CLIP);
    statusLine->box(FL_THIN_DOWN_BOX);
    for (Fl_Widget* w : {static_cast<Fl_Widget*>(runOutput), static_cast<Fl_Widget*>(reviewerInput),
                         static_cast<Fl_Widget*>(measuresInput), static_cast<Fl_Widget*>(worstChoice),
                         static_cast<Fl_Widget*>(labelChoice), static_cast<Fl_Widget*>(statusChoice),
                         static_cast<Fl_Widget*>(verdictChoice), static_cast<Fl_Widget*>(noteInput),
                         static_cast<Fl_Widget*>(outlineButton), static_cast<Fl_Widget*>(lesionList),
                         static_cast<Fl_Widget*>(predictionChoice), static_cast<Fl_Widget*>(statusLine),
                         static_cast<Fl_Widget*>(lesionMapButton)})
        w->labelsize(12);
    EndWindow(this);
    // Extra room goes to the table when the window is enlarged.
    window->resizable(table);
    SetStatus("File > Open Evaluation... or Open...: a zepris-eval output folder.");
}

ReviewWindow::~ReviewWindow() = default;

Fl_Widget* ReviewWindow::TableWidget() const
{
    return table;
}

void ReviewWindow::Show()
{
    ShowOrRaiseWindow(window);
}

void ReviewWindow::SetStatus(const std::string& text)
{
    // The text is kept as well as shown, because AddRuns appends the message of the opened run to
    // its own.
    status_ = text;
    statusLine->copy_label(status_.c_str());
    statusLine->redraw();
}

bool ReviewWindow::OpenRun(const std::string& folder, std::string& error)
{
    // Reads into a separate model, so a run that fails to open leaves the present one, its rows
    // and its choices as they were.
    ReviewModel opened;
    const Result<void> read = opened.Open(folder);
    if (!read) {
        error = read.Error();
        SetStatus("Cannot open the run: " + error);
        return false;
    }
    model_ = std::move(opened);
    model_.reviewer = reviewerInput->value() ? reviewerInput->value() : "";
    runOutput->value(folder.c_str());
    // Joined with commas, the form that ApplyMeasures splits again when the reviewer edits the
    // field.
    std::string measures;
    for (const std::string& m : model_.ShownMeasures())
        measures += (measures.empty() ? "" : ",") + m;
    measuresInput->value(measures.c_str());
    labelChoice->clear();
    // "all" has to be item 0: ApplyFilter takes a position above 0 as a filter and 0 as none.
    labelChoice->add("all");
    for (const std::string& l : model_.Labels())
        labelChoice->add(l.c_str());
    labelChoice->value(0);
    statusChoice->clear();
    statusChoice->add("all");
    for (const std::string& s : model_.Statuses())
        statusChoice->add(s.c_str());
    statusChoice->value(0);
    verdictChoice->value(0);
    worstChoice->clear();
    for (const std::string& m : model_.ShownMeasures())
        worstChoice->add(m.c_str());
    worstChoice->value(model_.ShownMeasures().empty() ? -1 : 0);
    predictionChoice->clear();
    // The opened run is item 0, and AddRun appends further ones, so a position in this choice
    // serves as the run index in OpenRow.
    predictionChoice->add(model_.Run().name.c_str());
    predictionChoice->value(0);
    // A new run starts without the filters and sort of the last one, in step with the choices set
    // back to 0 above. With no measures shown there is nothing to rank by, so worst first is off.
    order_ = ReviewOrder();
    order_.worstFirst = !model_.ShownMeasures().empty();
    order_.worstMeasure = order_.worstFirst ? model_.ShownMeasures()[0] : "";
    // Must precede Refill, which would otherwise look up the old position in the old shown_ and
    // carry that row number over into the new run.
    current_ = -1;
    Refill();
    Select(shown_.empty() ? -1 : 0);
    size_t verdicts = 0;
    // The comparison adds 1 for a row that has an entry and 0 for one that has none.
    for (size_t r = 0; r < model_.Rows().size(); ++r)
        verdicts += model_.Entry(r) != nullptr;
    // Enter opens the selected (top) row at once.
    table->take_focus();
    SetStatus(std::to_string(model_.Run().cases.size()) + " cases, " + std::to_string(model_.Rows().size()) +
              " rows, " + std::to_string(verdicts) + " with a verdict" +
              (order_.worstFirst ? "; worst " + order_.worstMeasure + " first" : "") +
              ". Enter or a double click opens a row; N next, P previous; 1 pass, 2 fail, 3 needs edit.");
    return true;
}

bool ReviewWindow::AddRun(const std::string& folder)
{
    std::string error;
    return AddRun(folder, error);
}

// Adds a run for its predictions alone: the table's rows, order and measures are left untouched.
// On failure the reason goes both to the caller and to the status line.
bool ReviewWindow::AddRun(const std::string& folder, std::string& error)
{
    if (!model_.IsOpen()) {
        error = "open a run first";
        SetStatus("Open a run first.");
        return false;
    }
    const Result<void> added = model_.AddRun(folder);
    if (!added) {
        error = added.Error();
        SetStatus("Cannot add the run: " + added.Error());
        return false;
    }
    const std::vector<std::string> names = model_.RunNames();
    predictionChoice->add(names.back().c_str());
    // The new run becomes the one that cases open with. With one run open and one added, names has
    // 2 entries and position 1 is chosen.
    predictionChoice->value(int(names.size()) - 1);
    SetStatus("Cases open with the predictions of " + names.back() + " (\"Prediction\" chooses).");
    return true;
}

// Returns one error text for each folder that failed and goes on with the rest, so one bad folder
// does not keep the others out.
std::vector<std::string> ReviewWindow::AddRuns(const std::vector<std::string>& folders)
{
    std::vector<std::string> failures, failed;
    if (folders.empty())
        return failures;
    // Saved up front because each AddRun below overwrites the status line.
    const std::string opened = status_;  // what opening the run said
    for (const std::string& folder : folders) {
        std::string error;
        if (!AddRun(folder, error)) {
            failures.push_back(error);
            failed.push_back(folder);
        }
    }
    // With no run open every folder has failed and there are no run names to read, so this must
    // come before names[0].
    if (!model_.IsOpen())
        return failures;
    // Each successful AddRun selected its own run; after adding several, the choice goes back to
    // the run that was opened.
    predictionChoice->value(0);
    const std::vector<std::string> names = model_.RunNames();
    std::string text = "Cases open with the prediction of " + names[0];
    if (names.size() > 1) {
        text += ", \"Prediction\" chooses among";
        for (size_t i = 0; i < names.size(); ++i)
            text += std::string(i == 0 ? " " : ", ") + names[i];
    }
    if (!failed.empty()) {
        text += "; not added (not a run of these cases):";
        for (size_t i = 0; i < failed.size(); ++i)
            text += std::string(i == 0 ? " " : ", ") + failed[i];
    }
    SetStatus(text + ". " + opened);
    return failures;
}

namespace {

// The run folder a chosen path names: the path itself when it is a folder,
// else the folder of the file chosen in it (its summary.json).
std::string RunFolderOf(const std::string& path)
{
    if (IsFolder(path))
        return path;
    const size_t slash = path.rfind('/');
    // "/data/run/summary.json" gives "/data/run", a bare "summary.json" gives ".", and
    // "/summary.json" gives "/", since a slash at position 0 must be kept.
    return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace

void ReviewWindow::ChooseOtherRun()
{
    std::string path;
    if (!ChooseFile("Add a run of the same cases (its folder or its summary.json)", "summary.json\tAll Files (*)",
                    path))
        return;
    path = RunFolderOf(path);
    AddRun(path);
}

void ReviewWindow::ChooseRun()
{
    std::string path;
    if (!ChooseFile("Open Evaluation (a zepris-eval output folder or its summary.json)", "summary.json\tAll Files (*)",
                    path))
        return;
    path = RunFolderOf(path);
    std::string error;
    // The window is shown first so that the status line is visible whether or not the run opens;
    // OpenRun writes a failure there, so error is not used further.
    Show();
    OpenRun(path, error);
}

int ReviewWindow::ColumnCount() const
{
    return kFixedColumns + int(model_.ShownMeasures().size());
}

std::string ReviewWindow::ColumnHeading(int column) const
{
    std::string heading =
        column < kFixedColumns ? kFixedHeadings[column] : model_.ShownMeasures()[size_t(column - kFixedColumns)];
    // Turns the sort key back into a column, the reverse of SortBy. Keys 0 to 3 are the same
    // columns, while measures start at key 4 but column 5 because the note has no key. Key 6 thus
    // marks column 7, and -1 puts no arrow anywhere in worst-first order.
    const int sorted = order_.worstFirst ? -1 : order_.column < 4 ? order_.column : order_.column + 1;
    if (column == sorted)
        heading += order_.descending ? " v" : " ^";
    if (order_.worstFirst && column >= kFixedColumns &&
        model_.ShownMeasures()[size_t(column - kFixedColumns)] == order_.worstMeasure)
        heading += " (worst)";
    return heading;
}

std::string ReviewWindow::CellText(int displayed, int column) const
{
    if (displayed < 0 || size_t(displayed) >= shown_.size())
        return "";
    // A displayed position is not a model row number: shown_ translates between them, and the
    // model must be asked with the translated one.
    const size_t r = shown_[size_t(displayed)];
    const ReviewRow& row = model_.Rows()[r];
    const ReviewEntry* e = model_.Entry(r);
    switch (column) {
    case 0: return model_.Run().cases[row.caseIndex].name;
    case 1: return row.label;
    case 2: return row.status;
    case 3: return e ? VerdictName(e->verdict) : "";
    case 4: return e ? e->note : "";
    default: break;
    }
    const size_t m = size_t(column - kFixedColumns);
    // Measure cells stay blank for a row whose row.row is unset, while its case, label and status
    // still show.
    if (m >= model_.ShownMeasures().size() || !row.row)
        return "";
    return CellNumber(model_.Value(r, m), Decimals(model_.ShownMeasures()[m]));
}

// Rebuilds the displayed list and keeps the current mark on the same model row, not the same
// position. If position 2 showed row 7 and row 7 is now at 0, current_ becomes 0; if a filter
// hides it, current_ becomes -1 and Next starts from the top.
void ReviewWindow::Refill()
{
    const size_t keep = current_ >= 0 && size_t(current_) < shown_.size() ? shown_[size_t(current_)] : size_t(-1);
    shown_ = model_.Ordered(order_);
    current_ = -1;
    for (size_t i = 0; i < shown_.size(); ++i)
        if (shown_[i] == keep)
            current_ = int(i);
    table->Reset();
}

// Moves the selection without opening the case or changing current_. A position out of range just
// clears the selection.
void ReviewWindow::Select(int displayed)
{
    table->select_all_rows(0);
    if (displayed < 0 || size_t(displayed) >= shown_.size())
        return;
    table->select_row(displayed, 1);
    // Scrolls only when the row is out of sight, so that a click does not
    // move the row under the mouse.
    int top = 0, bottom = 0, left = 0, right = 0;
    table->visible_cells(top, bottom, left, right);
    // Leaves three rows of context above where possible: row 40 scrolls to 37, row 1 to 0.
    if (displayed < top || displayed >= bottom)
        table->row_position(std::max(0, displayed - 3));
    ShowNote(displayed);
}

void ReviewWindow::ShowNote(int displayed)
{
    const ReviewEntry* e =
        displayed >= 0 && size_t(displayed) < shown_.size() ? model_.Entry(shown_[size_t(displayed)]) : nullptr;
    // A row without an entry empties the field. SetVerdict writes whatever stands here, so a note
    // left over from another row would be saved with this one.
    noteInput->value(e ? e->note.c_str() : "");
}

void ReviewWindow::SortBy(int column)
{
    if (!model_.IsOpen() || column < 0 || column >= ColumnCount())
        return;
    // The note is not a sort key of the model: it sorts with the verdict.
    const int key = column < 4 ? column : column == 4 ? 3 : column - 1;
    // A second click on the same heading reverses the order; a new column, or the first click
    // after worst first, starts ascending. Verdict and note share key 3, so a click on one after
    // the other reverses too.
    order_.descending = !order_.worstFirst && order_.column == key ? !order_.descending : false;
    order_.column = key;
    order_.worstFirst = false;
    Refill();
}

void ReviewWindow::WorstFirst()
{
    // The choice has no selected item when no measure is shown, and text() would then be null.
    if (!model_.IsOpen() || worstChoice->value() < 0)
        return;
    order_.worstFirst = true;
    order_.worstMeasure = worstChoice->text();
    Refill();
    Select(shown_.empty() ? -1 : 0);
}

void ReviewWindow::ApplyFilter()
{
    if (!model_.IsOpen())
        return;
    order_.label = labelChoice->value() > 0 ? labelChoice->text() : "";
    order_.status = statusChoice->value() > 0 ? statusChoice->text() : "";
    order_.verdicts.clear();
    // Indexed by the position in verdictChoice: 1 is "none yet", 3 is fail. Slot 0 is a filler for
    // "any", which leaves the set empty.
    const Verdict verdicts[] = {Verdict::kNone, Verdict::kNone, Verdict::kPass, Verdict::kFail, Verdict::kNeedsEdit};
    if (verdictChoice->value() > 0)
        order_.verdicts.insert(verdicts[verdictChoice->value()]);
    Refill();
}

void ReviewWindow::ApplyMeasures()
{
    if (!model_.IsOpen())
        return;
    std::vector<std::string> columns, unknown;
    std::istringstream in(measuresInput->value() ? measuresInput->value() : "");
    for (std::string c; std::getline(in, c, ',');) {
        // Trims spaces around each name, so " tp ,, fn" yields "tp" and "fn". A part made of
        // spaces alone becomes empty, as erasing up to npos removes it all, and is skipped below.
        c.erase(0, c.find_first_not_of(' '));
        c.erase(c.find_last_not_of(' ') + 1);
        if (c.empty())
            continue;
        (model_.Run().MeasureIndex(c) >= 0 ? columns : unknown).push_back(c);
    }
    model_.SetShownMeasures(columns);
    // The "Worst" choice keeps its measure if that is still shown, else takes the first, or none
    // when the list is empty. This changes the choice alone; order_ takes it over when "Worst
    // first" is pressed.
    const std::string worst = order_.worstMeasure;
    worstChoice->clear();
    for (const std::string& m : model_.ShownMeasures())
        worstChoice->add(m.c_str());
    const auto at = std::find(model_.ShownMeasures().begin(), model_.ShownMeasures().end(), worst);
    worstChoice->value(at == model_.ShownMeasures().end() ? (model_.ShownMeasures().empty() ? -1 : 0)
                                                          : int(at - model_.ShownMeasures().begin()));
    // A sort key past the last measure falls back to the case column. With two measures left, key
    // 6 means index 2, which no longer exists, so it becomes 0.
    if (order_.column >= 4 && size_t(order_.column - 4) >= model_.ShownMeasures().size())
        order_.column = 0;
    Refill();
    std::string text;
    for (const std::string& u : unknown)
        text += (text.empty() ? "" : ", ") + u;
    if (!text.empty())
        SetStatus("Not a measure of this run: " + text);
}

// All ways of opening a case end here. Positions out of range are ignored, which covers Enter,
// Next and Previous on an empty table.
void ReviewWindow::OpenRow(int displayed)
{
    if (displayed < 0 || size_t(displayed) >= shown_.size())
        return;
    Select(displayed);
    // Set before the checks that can stop the opening, so Next and Previous move past a row that
    // cannot be opened instead of sticking to it.
    current_ = displayed;
    table->redraw();
    const size_t r = shown_[size_t(displayed)];
    const ReviewRow& row = model_.Rows()[r];
    const std::string name = model_.Run().cases[row.caseIndex].name;
    // rfind with position 0 tests whether the status starts with "error: "; substr(7) then drops
    // that prefix and leaves the reason.
    if (row.status.rfind("error: ", 0) == 0) {
        SetStatus(name + " was not measured: " + row.status.substr(7));
        return;
    }
    const size_t run = predictionChoice->value() > 0 ? size_t(predictionChoice->value()) : 0;
    const ReviewCaseFiles files = model_.FilesOf(r, run);
    if (!files.problem.empty()) {
        SetStatus("Cannot open " + files.problem);
        return;
    }
    std::string message;
    if (!actions.openCase) {
        SetStatus("Cannot open " + name + ": no main window");
        return;
    }
    const bool opened = actions.openCase(files, row.label, message);
    // Must come before HighlightWorstLesion, which searches the lesions_ filled here. When the
    // case did not open, size_t(-1) empties the list.
    ShowLesions(opened ? r : size_t(-1), run);  // the lesions of the chosen run's prediction
    HighlightWorstLesion(opened ? r : size_t(-1), run);
    caseHasMap_ = opened && !files.lesionMap.empty();
    for (Fl_Widget* w : {static_cast<Fl_Widget*>(lesionMapButton), static_cast<Fl_Widget*>(lesionLegend[0]),
                         static_cast<Fl_Widget*>(lesionLegend[1]), static_cast<Fl_Widget*>(lesionLegend[2]),
                         static_cast<Fl_Widget*>(lesionLegend[3]), static_cast<Fl_Widget*>(lesionLegend[4])})
        if (caseHasMap_)
            w->activate();
        else
            w->deactivate();
    // With "Lesion map" ticked the main window has shown the map.
    const std::string shown = opened && files.lesion && files.lesionMap.empty()
                                  ? "; no lesion map (zepris-eval --lesion-maps writes one)"
                                  : "";
    const std::string with = run > 0 ? " (prediction of " + model_.RunNames()[run] + ")" : "";
    // message serves both outcomes: extra information after a case that opened, the reason after
    // one that did not.
    SetStatus(opened ? name + " label " + row.label + with + (message.empty() ? "" : ": " + message) + shown
                     : "Cannot open " + name + ": " + message);
}

void ReviewWindow::HighlightWorstLesion(size_t row, size_t run)
{
    lesionList->deselect();
    const ReviewLesion* worst = row == size_t(-1) ? nullptr : model_.WorstLesion(row, run);
    // A lesion is matched by kind and id together. Selecting the line from code does not run the
    // browser's callback, so the cursor stays where it is until the reviewer clicks.
    for (size_t i = 0; worst && i < lesions_.size(); ++i)
        if (lesions_[i].kind == worst->kind && lesions_[i].id == worst->id) {
            lesionList->select(int(i) + 1);
            lesionList->middleline(int(i) + 1);
            return;
        }
}

void ReviewWindow::ToggleLesionMap()
{
    // Without a map for the open case the tick has nothing to switch, so the hook is not called.
    if (!caseHasMap_ || !actions.showLesionMap)
        return;
    const bool on = lesionMapButton->value() != 0;
    std::string said;
    actions.showLesionMap(on, said);
    SetStatus(said);
}

// Keeps lesions_ and the browser in step: lesion i is line i + 1, which GoToLesion and
// HighlightWorstLesion rely on.
void ReviewWindow::ShowLesions(size_t row, size_t run)
{
    lesionList->clear();
    lesions_ = row == size_t(-1) ? std::vector<ReviewLesion>() : model_.Lesions(row, run);
    for (const ReviewLesion& l : lesions_)
        lesionList->add(ReviewModel::LesionLine(l).c_str());
}

void ReviewWindow::GoToLesion(int line)
{
    if (line < 0 || size_t(line) >= lesions_.size() || !actions.moveCursor)
        return;
    const ReviewLesion& l = lesions_[size_t(line)];
    // Brings the list in line when the call did not come from a click on that line.
    if (lesionList->value() != line + 1)
        lesionList->select(line + 1);
    // The cursor takes whole numbers, so each coordinate goes to the nearest one: 11.4 becomes 11
    // and 12.5 becomes 13.
    actions.moveCursor(int(std::lround(l.centroid[0])), int(std::lround(l.centroid[1])),
                       int(std::lround(l.centroid[2])));
    SetStatus("At " + ReviewModel::LesionLine(l));
}

void ReviewWindow::OpenSelected()
{
    for (int i = 0; i < int(shown_.size()); ++i)
        if (table->row_selected(i)) {
            OpenRow(i);
            return;
        }
    // With nothing selected, the last opened row is opened again, or the top row if there is none.
    OpenRow(current_ >= 0 ? current_ : 0);
}

void ReviewWindow::Next()
{
    // Stops at the end: with 10 rows and current_ 9, min(10, 9) opens the last row again. With no
    // current row it starts at the top.
    OpenRow(current_ < 0 ? 0 : std::min(current_ + 1, int(shown_.size()) - 1));
}

void ReviewWindow::Previous()
{
    OpenRow(current_ <= 0 ? 0 : current_ - 1);
}

void ReviewWindow::SetVerdict(Verdict verdict)
{
    // A selected row takes precedence over the current one, so a verdict can be given to a row
    // that was clicked but not opened.
    int row = current_;
    for (int i = 0; i < int(shown_.size()); ++i)
        if (table->row_selected(i))
            row = i;
    if (row < 0 || size_t(row) >= shown_.size()) {
        SetStatus("Choose a row first.");
        return;
    }
    // Read anew for each verdict, so a name changed after the run was opened applies from the next
    // verdict on.
    model_.reviewer = reviewerInput->value() ? reviewerInput->value() : "";
    const size_t r = shown_[size_t(row)];
    const std::string name = model_.Run().cases[model_.Rows()[r].caseIndex].name;
    const Result<void> written = model_.SetVerdict(r, verdict, noteInput->value() ? noteInput->value() : "");
    if (!written) {
        SetStatus("The verdict was not written: " + written.Error());
        return;
    }
    SetStatus(name + " label " + model_.Rows()[r].label + ": " +
              (verdict == Verdict::kNone ? std::string("verdict cleared") : VerdictName(verdict)) + ", written to " +
              FolderPath(model_.Run().folder, kReviewFile));
    // Redraws without Refill, so the row keeps its place even if its new verdict no longer fits
    // the filter or sort; the next Refill moves or hides it.
    table->redraw();
}

}  // namespace zepris
