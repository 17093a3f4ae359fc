#include "VoxData/ScriptFile.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <iterator>

#include "BoundedRun.h"
#include "TestUtil.h"

using namespace zepris;
using zepris::test::ReadText;
using zepris::test::TempDir;
using zepris::test::WriteText;

// A list saved the way "Save List" saves it reads back into the same fields,
// and its bytes are exactly the documented format.
TEST(ScriptFile, SaveThenLoadListRoundTrip)
{
    TempDir dir;
    const std::string path = dir.File("study.zpr");
    const std::string list =
        ScriptListText({"/s/a1.gipl", "/s/a2.gipl", "/s/a3.gipl", "/s/b1.gipl", "/s/b2.gipl", "/s/b3.gipl"});
    ASSERT_EQ(WriteScriptFile(path.c_str(), 2, 3, "/data/orig.gipl", list), 1);
    EXPECT_EQ(ReadText(path),
              "2\n3\n/data/orig.gipl\n/s/a1.gipl\n/s/a2.gipl\n/s/a3.gipl\n/s/b1.gipl\n/s/b2.gipl\n/s/b3.gipl\n\n");

    ScriptListFields fields;
    ASSERT_EQ(ReadScriptList(path.c_str(), fields), 1);
    EXPECT_EQ(fields.users, 2);
    EXPECT_EQ(fields.segsPerUser, 3);
    EXPECT_EQ(fields.original, "/data/orig.gipl");
    EXPECT_EQ(fields.listText, list);

    // Saving what was loaded gives the same bytes again.
    const std::string again = dir.File("again.zpr");
    ASSERT_EQ(WriteScriptFile(again.c_str(), fields.users, fields.segsPerUser, fields.original, fields.listText), 1);
    EXPECT_EQ(ReadText(again), ReadText(path));

    EXPECT_EQ(WriteScriptFile("/nonexistent/dir/x.zpr", 1, 1, "a", ""), -1);
    EXPECT_EQ(ReadScriptList("/nonexistent/x.zpr", fields), -1);
}

TEST(ScriptFile, NamesLinesAndIntegers)
{
    EXPECT_EQ(ScriptFileName("/tmp/study"), "/tmp/study.zpr");
    EXPECT_EQ(ScriptFileName("/tmp/a.zpr.old"), "/tmp/a.zpr.old");
    EXPECT_EQ(ScriptFileName("x.zpr"), "x.zpr");

    struct Case {
        const char* text;
        int value;
    } cases[] = {{"3", 3}, {" 12abc", 12}, {"-4", -4}, {"abc", 0}, {"", 0}, {"99999999999999999999", 2147483647}};
    for (const auto& c : cases)
        EXPECT_EQ(ScriptInteger(c.text), c.value) << c.text;

    // A last line without a line feed is not used by "Load List".
    TempDir dir;
    WriteText(dir.File("cut.zpr"), "1\n2\norig.gipl\nseg1.gipl\nseg2.gipl");
    ScriptListFields fields;
    ASSERT_EQ(ReadScriptList(dir.File("cut.zpr").c_str(), fields), 1);
    EXPECT_EQ(fields.listText, "seg1.gipl");

    FILE* f = std::fopen(dir.File("cut.zpr").c_str(), "rb");
    std::string line;
    bool complete = true;
    std::vector<std::string> lines;
    while (ReadScriptLine(f, line, &complete))
        lines.push_back(line);
    std::fclose(f);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[4], "seg2.gipl");
    EXPECT_FALSE(complete);
}

// "Save List" replaces a list as a whole: a write that fails part-way (here
// the file size limit, in a child process) leaves the old list exactly as it
// was and no temporary file beside it; a link keeps pointing at the list.
TEST(ScriptFile, FailedSaveKeepsTheOldList)
{
    TempDir dir;
    const std::string path = dir.File("study.zpr");
    ASSERT_EQ(WriteScriptFile(path.c_str(), 1, 1, "/old/orig.gipl", "/old/seg.gipl\n"), 1);
    const std::string old = ReadText(path);
    const zepris::test::BoundedOutcome o = zepris::test::RunBounded([&] {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{20, 20};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::string why;
        const int result = WriteScriptFile(path.c_str(), 2, 2, "/new/a/much/longer/original.gipl",
                                           "/new/seg1.gipl\n/new/seg2.gipl\n", &why);
        return result == -1 && why == "File too large" ? 0 : 1;
    });
    EXPECT_EQ(o.status, 0) << o.output;
    EXPECT_EQ(ReadText(path), old);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()), 1);

    std::filesystem::create_symlink(path, dir.File("link.zpr"));
    ASSERT_EQ(WriteScriptFile(dir.File("link.zpr").c_str(), 3, 1, "/o.gipl", ""), 1);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link.zpr")));
    EXPECT_EQ(ReadText(path), "3\n1\n/o.gipl\n\n");
}

// Lists from other systems and things that are not lists.
TEST(ScriptFile, CarriageReturnsAndHostileLists)
{
    TempDir dir;
    WriteText(dir.File("crlf.zpr"), "2\r\n1\r\n/o.gipl\r\n/a.gipl\r\n/b.gipl\r\n\r\n");
    ScriptListFields fields;
    ASSERT_EQ(ReadScriptList(dir.File("crlf.zpr").c_str(), fields), 1);
    EXPECT_EQ(fields.original, "/o.gipl");
    EXPECT_EQ(fields.listText, "/a.gipl\n/b.gipl\n");

    // A carriage return elsewhere stays part of the line.
    WriteText(dir.File("cr.zpr"), "1\n1\n/o\r.gipl\n");
    ASSERT_EQ(ReadScriptList(dir.File("cr.zpr").c_str(), fields), 1);
    EXPECT_EQ(fields.original, "/o\r.gipl");

    // A line no path can be as long as, a device and a folder: refused at once.
    WriteText(dir.File("long.zpr"), "1\n1\n" + std::string(MAX_PATH_LINE + 1, 'a') + "\n");
    WriteText(dir.File("ok.zpr"), "1\n1\n" + std::string(MAX_PATH_LINE, 'a') + "\n");
    const zepris::test::BoundedOutcome o = zepris::test::RunBounded([&] {
        ScriptListFields f;
        return (ReadScriptList(dir.File("long.zpr").c_str(), f) == -1) + 2 * (ReadScriptList("/dev/zero", f) == -1) +
               4 * (ReadScriptList(dir.Path().c_str(), f) == -1) +
               8 * (ReadScriptList(dir.File("ok.zpr").c_str(), f) == 1);
    });
    EXPECT_EQ(o.status, 15) << o.output;
}
