#include "VoxData/ScriptFile.h"

#include <gtest/gtest.h>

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
    const std::string list = ScriptListText({"/s/a1.gipl", "/s/a2.gipl", "/s/a3.gipl", "/s/b1.gipl", "/s/b2.gipl",
                                             "/s/b3.gipl"});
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
