// The program's file chooser under a virtual X server, driven by key events
// sent through the toolkit's dispatch as a user types them: a name typed over
// the pre-filled folder, into an emptied field, as an absolute path or through
// "../" comes back as that file in the folder the chooser shows.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/Enumerations.H>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "TestUtil.h"
#include "app/UserDialogs.h"

namespace zepris {
namespace {

struct Key {
    int keysym;
    std::string text;
    int state;
};

std::vector<Key> Typed(const std::string& text)
{
    std::vector<Key> keys;
    for (char c : text)
        keys.push_back({static_cast<unsigned char>(c), std::string(1, c), 0});
    return keys;
}

const Key kSelectAll{'a', "\001", FL_CTRL};
const Key kBackSpace{FL_BackSpace, "\b", 0};
const Key kEnter{FL_Enter, "\r", 0};
const Key kEscape{FL_Escape, "\033", 0};

// What the pending timeout types into the chooser titled `title`.
struct Script {
    std::string title;
    std::vector<Key> keys;
    bool typed = false;
    bool leftOpen = false;
};

Fl_Window* WindowTitled(const std::string& title)
{
    for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w))
        if (w->shown() && w->label() && title == w->label())
            return w;
    return nullptr;
}

void TypeIntoChooser(void* data)
{
    Script& script = *static_cast<Script*>(data);
    Fl_Window* chooser = WindowTitled(script.title);
    if (!chooser) {
        Fl::repeat_timeout(0.05, TypeIntoChooser, data);
        return;
    }
    for (const Key& key : script.keys) {
        Fl::e_keysym = key.keysym;
        Fl::e_text = const_cast<char*>(key.text.c_str());
        Fl::e_length = static_cast<int>(key.text.size());
        Fl::e_state = key.state;
        Fl::handle(FL_KEYBOARD, chooser);
        Fl::e_state = 0;
        Fl::check();
    }
    script.typed = true;
}

// A chooser still open long after the keys were typed is closed, so that a
// failing case cannot hang the run.
void CloseLeftOpenChooser(void* data)
{
    Script& script = *static_cast<Script*>(data);
    if (Fl_Window* chooser = WindowTitled(script.title)) {
        script.leftOpen = true;
        chooser->hide();
    }
}

class FileChooserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseToolkitDialogs();
        char cwd[PATH_MAX];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        previousDir = cwd;
        // The chooser opens first in the current folder.
        ASSERT_EQ(chdir(dir.Path().c_str()), 0);
        ASSERT_EQ(mkdir(dir.File("sub").c_str(), 0755), 0);
        test::WriteText(dir.File("sub/kept.zpr"), "1\n1\n");
    }
    void TearDown() override
    {
        EXPECT_EQ(chdir(previousDir.c_str()), 0);
        Fl::e_keysym = 0;
        Fl::e_state = 0;
    }

    // Opens the chooser, types `keys` into it and returns what it gave.
    bool Choose(const std::vector<Key>& keys, std::string& path)
    {
        Script script{"Select the export file name", keys};
        Fl::add_timeout(0.1, TypeIntoChooser, &script);
        Fl::add_timeout(10.0, CloseLeftOpenChooser, &script);
        const bool chosen = ChooseFile(script.title.c_str(), nullptr, path);
        Fl::remove_timeout(TypeIntoChooser, &script);
        Fl::remove_timeout(CloseLeftOpenChooser, &script);
        EXPECT_TRUE(script.typed);
        EXPECT_FALSE(script.leftOpen);
        return chosen;
    }

    test::TempDir dir;
    std::string previousDir;
};

TEST_F(FileChooserTest, TypedNamesComeBackAsTyped)
{
    // The temporary folder as the chooser names it (no symbolic links on the way).
    char real[PATH_MAX];
    ASSERT_NE(realpath(dir.Path().c_str(), real), nullptr);
    const std::string root = real;

    struct Case {
        const char* what;
        std::vector<Key> keys;
        std::string expected;
    };
    auto join = [](std::vector<Key> a, const std::vector<Key>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::vector<Case> cases = {
        {"over the pre-filled field", join(Typed("confusion"), {kEnter}), root + "/confusion"},
        {"into an emptied field", join(join({kSelectAll, kBackSpace}, Typed("confusion2")), {kEnter}),
         root + "/confusion2"},
        {"a folder, then a name", join(join({kSelectAll, kBackSpace}, Typed("sub/table.xls")), {kEnter}),
         root + "/sub/table.xls"},
        {"back up one folder", join(Typed("../histo.xls"), {kEnter}), root + "/histo.xls"},
        {"an absolute path from an emptied field",
         join(join({kSelectAll, kBackSpace}, Typed(root + "/sub/matrix.xls")), {kEnter}), root + "/sub/matrix.xls"},
    };
    for (const Case& c : cases) {
        std::string path;
        EXPECT_TRUE(Choose(c.keys, path)) << c.what;
        EXPECT_EQ(path, c.expected) << c.what;
    }

    std::string path;
    EXPECT_FALSE(Choose({kEscape}, path));
}

}  // namespace
}  // namespace zepris
