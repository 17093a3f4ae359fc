// The program's command line: `zepris FILE...` opens the same study as the
// menus and dialogs would (slots, voxels, names, menus, fields), a file that
// cannot be read leaves an empty, usable window with the load command's
// message, and --help / --version answer without a display.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Output.H>
#include <FL/Fl_Slider.H>
#include <FL/Fl_Value_Output.H>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "TestUtil.h"
#include "app/MainWindow.h"
#include "app/ProgramArguments.h"
#include "app/ShownMainWindow.h"
#include "views/Window2D.h"

extern char** environ;

namespace zepris {
namespace {

const std::string kDemo = std::string(ZEPRIS_DEMO_DIR);

std::vector<std::string> Entries(const Fl_Choice* choice)
{
    std::vector<std::string> texts;
    for (int i = 0; i + 1 < choice->size(); ++i)
        texts.push_back(choice->text(i) ? choice->text(i) : "");
    return texts;
}

// FNV-1a over every voxel of a grid, read through the volume's accessors.
uint64_t VoxelHash(const LabelVolume& volume, bool grey)
{
    uint64_t hash = 1469598103934665603ull;
    for (int z = 0; z < volume.DimZ(); ++z)
        for (int y = 0; y < volume.DimY(); ++y)
            for (int x = 0; x < volume.DimX(); ++x) {
                uint16_t value = 0;
                if (grey) {
                    volume.GetGrey(x, y, z, &value);
                } else {
                    uint8_t label = 0;
                    volume.GetLabel(x, y, z, &label);
                    value = label;
                }
                hash = (hash ^ value) * 1099511628211ull;
            }
    return hash;
}

// What the window holds and shows of a study, other than the cursor.
struct Shown {
    std::vector<std::string> names, files, image1, image2, labels;
    std::vector<uint64_t> voxels;  // grey of slot 0, then the labels of every slot
    int image1Value = 0, image2Value = 0, labelValue = 0, label = 0, selector = 0, selectorMax = 0;
    std::vector<double> voxelSizes;
    std::string users, segs, imageName, status;
    std::vector<int> dims;
};

void ExpectSame(const Shown& a, const Shown& b)
{
    EXPECT_EQ(a.names, b.names);
    EXPECT_EQ(a.files, b.files);
    EXPECT_EQ(a.voxels, b.voxels);
    EXPECT_EQ(a.image1, b.image1);
    EXPECT_EQ(a.image2, b.image2);
    EXPECT_EQ(a.labels, b.labels);
    EXPECT_EQ(a.image1Value, b.image1Value);
    EXPECT_EQ(a.image2Value, b.image2Value);
    EXPECT_EQ(a.labelValue, b.labelValue);
    EXPECT_EQ(a.label, b.label);
    EXPECT_EQ(a.selector, b.selector);
    EXPECT_EQ(a.selectorMax, b.selectorMax);
    EXPECT_EQ(a.voxelSizes, b.voxelSizes);
    EXPECT_EQ(a.users, b.users);
    EXPECT_EQ(a.segs, b.segs);
    EXPECT_EQ(a.imageName, b.imageName);
    EXPECT_EQ(a.status, b.status);
    EXPECT_EQ(a.dims, b.dims);
}

Shown Snapshot(const MainWindow& m)
{
    Shown s;
    s.names = m.session.study.names;
    s.files = m.session.study.files;
    if (!m.session.volumes.empty())
        s.voxels.push_back(VoxelHash(*m.session.volumes[0], true));
    for (const auto& volume : m.session.volumes)
        s.voxels.push_back(VoxelHash(*volume, false));
    s.image1 = Entries(m.image1Choice);
    s.image2 = Entries(m.image2Choice);
    s.labels = Entries(m.colorLabelChoice);
    s.image1Value = m.image1Choice->value();
    s.image2Value = m.image2Choice->value();
    s.labelValue = m.colorLabelChoice->value();
    s.label = m.session.selection.label;
    s.selector = int(m.imageSelector->value());
    s.selectorMax = int(m.imageSelector->maximum());
    for (const Fl_Value_Output* output : m.voxelSizeOutputs)
        s.voxelSizes.push_back(output->value());
    s.users = m.userCountOutput->value();
    s.segs = m.segsPerUserOutput->value();
    s.imageName = m.imageNameOutput->value() ? m.imageNameOutput->value() : "";
    s.status = m.statusOutput->value() ? m.statusOutput->value() : "";
    s.dims.assign(m.session.viewDims, m.session.viewDims + 3);
    return s;
}

class OpenFilesTest : public test::ShownMainWindow {
protected:
    void Press(Fl_Widget* widget)
    {
        Fl::e_keysym = FL_Button + FL_LEFT_MOUSE;
        widget->do_callback();
        Fl::check();
    }
    // A fresh program window, as the next start of the program builds it.
    void Restart()
    {
        window.reset();
        window = std::make_unique<MainWindow>();
        window->ShowAll();
        Fl::check();
    }
    void Open(const std::vector<std::string>& files, int label = -1)
    {
        testing::internal::CaptureStdout();
        window->OpenFiles(files, label);
        testing::internal::GetCapturedStdout();
        Fl::check();
    }
};

TEST_F(OpenFilesTest, StudyListOpensAsFromTheMenu)
{
    testing::internal::CaptureStdout();
    answers = {kDemo + "/study.zpr"};
    const Fl_Menu_Item* item = window->menuBar->find_item("File/Load/Selection File");
    ASSERT_NE(item, nullptr);
    item->do_callback(window->menuBar);
    testing::internal::GetCapturedStdout();
    const Shown menu = Snapshot(*window);
    ASSERT_EQ(menu.names.size(), 4u);

    Restart();
    Open({kDemo + "/study.zpr"});
    ExpectSame(Snapshot(*window), menu);
    EXPECT_EQ(window->session.userCount, 2);
    EXPECT_EQ(window->session.segsPerUser, 2);
    EXPECT_EQ(window->session.studyListPath, kDemo + "/study.zpr");
    // The views show the middle of the volume, where the head is.
    int cursor[3];
    window->session.display.GetCursor(cursor);
    for (int a = 0; a < 3; ++a)
        EXPECT_EQ(cursor[a], window->session.viewDims[a] / 2) << a;
    EXPECT_TRUE(window->sliceViews[VIEW_XY]->Initialised());
}

TEST_F(OpenFilesTest, GreyAndSegmentationsOpenAsFromTheDialogs)
{
    const std::string grey = kDemo + "/nifti/grey.nii.gz";
    const std::vector<std::string> segs = {kDemo + "/nifti/user1_seg1.nii.gz", kDemo + "/nifti/user2_seg2.nii.gz"};
    testing::internal::CaptureStdout();
    answers = {grey};
    Press(window->greyDialog->selectButton);
    Press(window->greyDialog->loadButton);
    for (const std::string& seg : segs) {
        answers = {seg};
        Press(window->segDialog->selectButton);
        Press(window->segDialog->loadButton);
    }
    testing::internal::GetCapturedStdout();
    const Shown dialogs = Snapshot(*window);
    ASSERT_EQ(dialogs.names, (std::vector<std::string>{"user1_seg1.nii.gz", "user2_seg2.nii.gz"}));
    ASSERT_EQ(dialogs.status, "Loading Successful");

    Restart();
    Open({grey, segs[0], segs[1]});
    ExpectSame(Snapshot(*window), dialogs);

    // --label picks the label; one that no segmentation holds says so and
    // keeps the first.
    Restart();
    Open({grey, segs[0], segs[1]}, 3);
    EXPECT_EQ(window->session.selection.label, 3);
    EXPECT_STREQ(window->colorLabelChoice->text(window->colorLabelChoice->value()), "Lablel 3");
    Restart();
    testing::internal::CaptureStderr();
    Open({grey, segs[0]}, 200);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "--label 200: no loaded segmentation holds label 200\n");
    EXPECT_EQ(window->session.selection.label, dialogs.label);
    EXPECT_STREQ(window->statusOutput->value(), "Label 200: no loaded segmentation holds it");
}

// A grey image or study list that cannot be read: the program stays open
// and empty, with the load command's message on the error stream and in the
// status line; the menus then load as usual.  A segmentation that cannot be
// read keeps its message in the status line over the loads after it.
TEST_F(OpenFilesTest, UnreadableFilesLeaveAnEmptyUsableWindow)
{
    test::TempDir dir;
    const std::string missingGrey = dir.File("missing.nii.gz");
    const std::string missingList = dir.File("missing.zpr");
    struct Case {
        std::vector<std::string> files;
        std::string console, status;
    } cases[] = {
        {{missingGrey, kDemo + "/nifti/user1_seg1.nii.gz"},
         missingGrey + ": cannot open: No such file or directory\n",
         "Loading failed: " + missingGrey + ": cannot open: No such file or directory"},
        {{missingList},
         "ERROR: Cannot open file " + missingList + " with permission \"rb\"\n",
         "Loading failed: cannot read " + missingList},
    };
    for (const Case& c : cases) {
        Restart();
        testing::internal::CaptureStderr();
        Open(c.files);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.console);
        EXPECT_EQ(std::string(window->statusOutput->value()), c.status);
        EXPECT_EQ(window->session.volumeCount, 0);
        EXPECT_EQ(window->image1Choice->size(), 0);
        EXPECT_FALSE(window->sliceViews[VIEW_XY]->Initialised());
        EXPECT_EQ(window->voxelSizeOutputs[0]->value(), 0.0);
    }
    testing::internal::CaptureStdout();
    window->LoadScriptFile(kDemo + "/study.zpr");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(window->session.volumeCount, 4);

    Restart();
    const std::string missingSeg = dir.File("gone.nii.gz");
    testing::internal::CaptureStderr();
    Open({kDemo + "/nifti/grey.nii.gz", missingSeg, kDemo + "/nifti/user1_seg1.nii.gz"});
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::string(window->statusOutput->value()),
              "Loading failed: " + missingSeg + ": cannot open: No such file or directory");
    EXPECT_EQ(Entries(window->image1Choice), (std::vector<std::string>{"gone.nii.gz", "user1_seg1.nii.gz"}));
}

TEST(ProgramArguments, ReadsFormsAndRefusesWhatItCannotUse)
{
    struct Case {
        std::vector<const char*> args;
        bool ok;
        int label;
        std::vector<std::string> files;
        std::string error;
        std::vector<std::string> runs = {};
    } cases[] = {
        {{}, true, -1, {}, ""},
        {{"study.zpr"}, true, -1, {"study.zpr"}, ""},
        {{"--label", "3", "g.nii", "s.nii"}, true, 3, {"g.nii", "s.nii"}, ""},
        {{"g.nii", "--label=255", "--", "--s.nii"}, true, 255, {"g.nii", "--s.nii"}, ""},
        {{"--label", "0"}, false, -1, {}, "--label \"0\": not a label value (an integer from 1 to 255)"},
        {{"--label", "2x"}, false, -1, {}, "--label \"2x\": not a label value (an integer from 1 to 255)"},
        {{"--label"}, false, -1, {}, "--label needs a label value (1 to 255)"},
        {{"--review", "run/"}, true, -1, {}, "", {"run/"}},
        {{"--review", "a/", "b/", "--label", "2", "c/"}, true, 2, {}, "", {"a/", "b/", "c/"}},
        {{"--review=a/", "b/"}, true, -1, {}, "", {"a/", "b/"}},
        {{"--review"}, false, -1, {}, "--review needs a zepris-eval output folder"},
        {{"--review="}, false, -1, {}, "--review needs a zepris-eval output folder"},
        {{"g.nii", "--review", "run/"}, false, -1, {}, "--review opens runs alone: give it without files"},
        {{"--reviews", "run/"}, false, -1, {}, "unknown option \"--reviews\" (see zepris --help)"},
        {{"a.zpr", "s.nii"}, false, -1, {}, "a study list (a.zpr) opens alone: give it without other files"},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv = {"zepris"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        ProgramArguments arguments;
        std::string error;
        const bool ok = ParseProgramArguments(int(argv.size()), argv.data(), arguments, error);
        const std::string name = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(ok, c.ok) << name;
        EXPECT_EQ(error, c.error) << name;
        if (ok) {
            EXPECT_EQ(arguments.label, c.label) << name;
            EXPECT_EQ(arguments.files, c.files) << name;
            EXPECT_EQ(arguments.review, c.runs) << name;
        }
    }
}

// The real program, without DISPLAY: --help and --version answer and exit 0;
// a bad option exits 2 with one line.
TEST(ProgramArguments, HelpAndVersionNeedNoDisplay)
{
    test::TempDir dir;
    struct Case {
        const char* option;
        int status;
        const char* firstLine;
        bool onError;
    } cases[] = {
        {"--help", 0, "usage: zepris [--label N] [FILE...]\n", false},
        {"--version", 0, "ZEPRIS version 1.0\n", false},
        {"--label=x", 2, "zepris: --label \"x\": not a label value (an integer from 1 to 255)\n", true},
    };
    for (const Case& c : cases) {
        const std::string out = dir.File("out"), err = dir.File("err");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const char* argv[] = {ZEPRIS_EXE, c.option, nullptr};
        std::vector<char*> env;
        for (char** e = environ; *e; ++e)
            if (std::string(*e).rfind("DISPLAY=", 0) != 0)
                env.push_back(*e);
        env.push_back(nullptr);
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, ZEPRIS_EXE, &actions, nullptr, const_cast<char**>(argv), env.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status)) << c.option;
        EXPECT_EQ(WEXITSTATUS(status), c.status) << c.option;
        const std::string text = test::ReadText(c.onError ? err : out);
        EXPECT_EQ(text.substr(0, text.find('\n') + 1), c.firstLine) << c.option;
        EXPECT_EQ(test::ReadText(c.onError ? out : err), "") << c.option;
    }
}

}  // namespace
}  // namespace zepris
