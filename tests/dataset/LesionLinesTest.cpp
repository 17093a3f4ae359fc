// The lesion lines of a case held out of memory: lines beyond a few
// megabytes go to a temporary file and come back in order, and once the
// case's block is in the journal they are read from there, a quoted line
// feed inside a line included; lesions.csv is written from them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestUtil.h"
#include "dataset/EvalJournal.h"
#include "dataset/LesionLines.h"
#include "dataset/LesionOutputs.h"

namespace zepris {
namespace {

std::vector<std::string> ReadBack(const LesionLines& lines, std::string& why)
{
    std::vector<std::string> got;
    EXPECT_TRUE(lines.ForEach(
        [&](const std::string& line) {
            got.push_back(line);
            return true;
        },
        why))
        << why;
    return got;
}

TEST(LesionLines, ComeBackInOrderFromMemoryTheTemporaryFileAndTheJournal)
{
    // About 9 MB of lines: two spills to the temporary file and a held rest.
    std::vector<std::string> made;
    for (int i = 0; i < 3000; ++i)
        made.push_back("\"case\n" + std::to_string(i) + "\",1,reference," + std::to_string(i) + "," +
                       std::string(size_t(2000 + i % 977), char('a' + i % 26)) + (i % 7 ? "" : ",\"a \"\"q\"\"\""));
    made.push_back("");  // an empty line stays a line
    LesionLines lines;
    for (const std::string& line : made)
        lines.Add(line);
    EXPECT_EQ(lines.Count(), made.size());
    std::string why;
    EXPECT_EQ(ReadBack(lines, why), made);

    // Through the journal: the block's lesion lines are read from the file.
    test::TempDir dir;
    RunTables run;
    run.measures = {"lesion_tp", "lesion_hd95"};
    CaseResult c;
    c.name = "case\n1";
    c.rows.push_back(LabelRow{"1", "", false, false, "ok", {1.0, 2.0}});
    c.lesionLines = lines;
    run.cases.push_back(c);
    JournalWriter journal;
    ASSERT_TRUE(bool(journal.Start(dir.File("journal.txt"), "# header\n")));
    ASSERT_TRUE(bool(journal.AppendCase(run, run.cases[0])));
    EXPECT_EQ(ReadBack(run.cases[0].lesionLines, why), made);
    EXPECT_EQ(test::ReadText(dir.File("journal.txt")), "# header\n" + JournalBlock(run, c));

    const std::string header = LesionCsvHeader("hd95");
    ASSERT_TRUE(bool(WriteLesionTable(dir.File("lesions.csv"), header, run)));
    std::string expected = header;
    for (const std::string& line : made)
        expected += line + "\n";
    EXPECT_EQ(test::ReadText(dir.File("lesions.csv")), expected);

    // A stretch of the journal that holds no lesion lines is said to be bad.
    LesionLines wrong;
    wrong.Add("x");
    wrong.Journaled(dir.File("journal.txt"), 0, 9);
    EXPECT_FALSE(wrong.ForEach([](const std::string&) { return true; }, why));
    EXPECT_EQ(why, "bad lesion row in the journal " + dir.File("journal.txt"));
}

}  // namespace
}  // namespace zepris
