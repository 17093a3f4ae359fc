// The "Compare Data" window on the demo study through the real MainWindow:
// "All", the check buttons, "Compute" with "Always Write", "Export Data" and
// "Surface Histo", and the command-line program's table against the
// program's.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Output.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Text_Buffer.H>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "TestUtil.h"
#include "app/MainWindow.h"
#include "app/ProgressPanel.h"
#include "app/ShownMainWindow.h"
#include "app/UserDialogs.h"
#include "metrics3d/StudyComparison.h"
#include "views/ViewState.h"

// POSIX leaves it to the program to declare this variable; it hands the test's own environment to
// the child.
extern char** environ;

namespace zepris {
namespace {

const std::string kDemo = std::string(ZEPRIS_DEMO_DIR) + "/study.zpr";

// Counts line feeds, so a last line without one would not be counted and a heading counts as a
// line.
size_t LineCount(const std::string& text)
{
    return size_t(std::count(text.begin(), text.end(), '\n'));
}

// Runs zepris-compare with `args`, its standard streams to /dev/null; the exit status.
int RunProgram(const std::vector<std::string>& args)
{
    std::vector<std::string> all{ZEPRIS_COMPARE_EXE};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers refer into the strings of all, which must not be changed or resized until the
    // program has been started.
    for (std::string& a : all)
        argv.push_back(&a[0]);
    // posix_spawn finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // posix_spawn returns an error number directly, so any value but 0 means that there is no
    // child to wait for.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal has no exit status; -1 cannot be mistaken for one, since those run
    // from 0 to 255.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Starts each test with the demo study loaded in a shown window. Tests queue file chooser replies
// in answers and read what was asked from chooserTitles.
class CompareCommandsTest : public test::ShownMainWindow {
protected:
    void SetUp() override
    {
        // The base class has to run first, since the lines below already use window.
        ShownMainWindow::SetUp();
        Fl::check();
        testing::internal::CaptureStdout();
        window->LoadScriptFile(kDemo);
        testing::internal::GetCapturedStdout();
        // The pair counts in the tests depend on these four volumes, so a failed load ends the
        // test here.
        ASSERT_EQ(window->session.volumeCount, 4);
    }
    // Runs the callback without a mouse event, so a check button does not change its value by
    // itself and has to be set beforehand. console holds the output of the latest press only.
    void Press(Fl_Widget* w)
    {
        testing::internal::CaptureStdout();
        w->do_callback();
        console = testing::internal::GetCapturedStdout();
    }

    test::TempDir dir;
    std::string console;
};

TEST_F(CompareCommandsTest, ComputeExportAndHistogramButtonsWriteTheirTables)
{
    MainWindow& w = *window;
    Press(w.compareData->allButton);
    // Four segmentations give 4 x 3 / 2 = 6 pairs.
    ASSERT_EQ(w.session.comparisonPairCount, 6);
    for (Fl_Check_Button* check :
         {w.compareData->overlayCheck, w.compareData->hausdorffCheck, w.compareData->surfaceDistCheck})
        check->value(1);
    // The reply has no extension; the path checked below shows that ".xls" is added.
    answers = {dir.File("histo")};
    w.compareData->surfaceHistoCheck->value(1);
    Press(w.compareData->surfaceHistoCheck);
    EXPECT_EQ(w.session.histogramPath, dir.File("histo.xls"));

    answers = {dir.File("table")};
    Press(w.compareData->computeButton);
    EXPECT_EQ(chooserTitles.back(), "Select the export file name");
    EXPECT_FALSE(w.session.busy);
    EXPECT_FALSE(w.progress->group->visible());
    EXPECT_NE(console.find("nb compare6\n"), std::string::npos);
    EXPECT_NE(console.find("That's finished !!!!\n"), std::string::npos);
    const std::string table = test::ReadText(dir.File("table.xls"));
    // One heading and one row for each of the 6 pairs.
    ASSERT_EQ(LineCount(table), 7u);
    EXPECT_EQ(table.substr(0, table.find('\n') + 1), ComparisonHeading(ComparisonChecks{true, true, true, false}));
    // Two names of 15 characters, each followed by a tab, make 32.
    EXPECT_EQ(table.substr(table.find('\n') + 1, 32), "user1_seg1.gipl\tuser1_seg2.gipl\t");
    // Two lines for each of the 6 pairs, without a heading.
    EXPECT_EQ(LineCount(test::ReadText(dir.File("histo.xls"))), 12u);
    EXPECT_EQ(w.session.comparisonRecords.size(), 6u);

    // The command-line program on the same study, measures and pairs writes
    // the same bytes.
    ASSERT_EQ(RunProgram({kDemo, "-m", "all", "-H", dir.File("cli-histo"), "-o", dir.File("cli-table")}), 0);
    EXPECT_EQ(test::ReadText(dir.File("cli-table.xls")), table);
    // Has to be compared before "Export Data" is pressed, because that rewrites histo.xls.
    EXPECT_EQ(test::ReadText(dir.File("cli-histo.xls")), test::ReadText(dir.File("histo.xls")));

    // "Export Data": the full table of the kept records, the path copied
    // into the grey dialog's "FileName".
    answers = {dir.File("export.xls")};
    Press(w.compareData->exportDataButton);
    EXPECT_STREQ(w.greyDialog->fileName->value(), dir.File("export.xls").c_str());
    const std::string exported = test::ReadText(dir.File("export.xls"));
    ASSERT_EQ(LineCount(exported), 7u);
    EXPECT_EQ(exported.substr(0, exported.find('\n') + 1), ExportHeading());
    EXPECT_EQ(LineCount(test::ReadText(dir.File("histo.xls"))), 7u);  // recreated as the fixed-step table
    EXPECT_NE(console.find("File correctly exported\n"), std::string::npos);

    // "Surface Histo" (button): two lines per pair appended.
    answers = {dir.File("surface")};
    Press(w.compareData->surfaceHistoButton);
    EXPECT_EQ(LineCount(test::ReadText(dir.File("surface.xls"))), 12u);
    EXPECT_NE(console.find("Surface histogramme finished\n"), std::string::npos);
    EXPECT_FALSE(w.session.busy);

    // "Always Write" off: no chooser, nothing written, the records renewed.
    w.compareData->alwaysWriteButton->value(0);
    // The number of choosers so far; if it is unchanged after the press, no file name was asked
    // for.
    const size_t asked = chooserTitles.size();
    Press(w.compareData->computeButton);
    EXPECT_EQ(chooserTitles.size(), asked);
    EXPECT_EQ(test::ReadText(dir.File("table.xls")), table);

    // A label that no compared segmentation holds: rows of empty objects,
    // said on the error stream and in the status line.
    for (Fl_Check_Button* check :
         {w.compareData->hausdorffCheck, w.compareData->surfaceDistCheck, w.compareData->surfaceHistoCheck})
        check->value(0);
    const std::string warning =
        "Warning: label 9 occurs in no compared segmentation: its rows are those of empty objects";
    w.session.selection.label = 9;
    // Standard error is captured separately from standard output, so this capture can enclose the
    // one inside Press.
    testing::internal::CaptureStderr();
    Press(w.compareData->computeButton);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), warning + "\n");
    EXPECT_EQ(std::string(w.statusOutput->value()), warning);
    EXPECT_EQ(w.session.comparisonRecords[0].onlyA + w.session.comparisonRecords[0].onlyB, 0);
    // Emptied by hand, so that the check after the next press shows that a label which does occur
    // brings no warning back.
    w.statusOutput->value("");
    w.session.selection.label = 2;
    Press(w.compareData->computeButton);
    EXPECT_STREQ(w.statusOutput->value(), "");
    EXPECT_GT(w.session.comparisonRecords[0].intersection, 0);
}

TEST_F(CompareCommandsTest, CancelledChoosersAndUnwritableFilesWriteNothing)
{
    MainWindow& w = *window;
    Press(w.compareData->addButton);
    ASSERT_EQ(w.session.comparisonPairCount, 1);
    w.compareData->overlayCheck->value(1);
    // No reply has been queued. The empty console and record list show that the command ends
    // before any pair is computed.
    Press(w.compareData->computeButton);  // chooser cancelled
    EXPECT_EQ(console, "");
    EXPECT_TRUE(w.session.comparisonRecords.empty());

    // The folder "missing" does not exist, so the table cannot be created.
    answers = {dir.File("missing/table")};
    Press(w.compareData->computeButton);
    EXPECT_NE(console.find("Not able to create the file " + dir.File("missing/table.xls") + " !\n"), std::string::npos);
    // The pair is computed and its record kept even though the table could not be written.
    EXPECT_EQ(w.session.comparisonRecords.size(), 1u);
    // The busy flag has to be cleared on the failure path too, or the window would stay marked as
    // working.
    EXPECT_FALSE(w.session.busy);
    EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace zepris
