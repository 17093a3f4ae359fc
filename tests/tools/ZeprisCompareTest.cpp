// zepris-compare through its main-like function: usage errors and unreadable
// or unwritable files give their exit status and one line; on the demo study
// the table is the one the comparison core writes for the program's pairs.
#include "zepris_compare_cli.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "TestUtil.h"
#include "VoxData/ImageFile.h"
#include "VoxData/StudyLoader.h"
#include "metrics3d/Averages.h"
#include "metrics3d/ProbabilityMap.h"
#include "metrics3d/StudyComparison.h"

namespace zepris {
namespace {

const std::string kDemo = std::string(ZEPRIS_DEMO_DIR) + "/study.zpr";

// The demo study as the program loads it (its console lines are left in the
// captured standard output, which the caller takes back).
::testing::AssertionResult LoadDemo(ScriptPlan& plan, StudyVolumes& study)
{
    GreyDialogFields fields;
    if (ReadScriptPlan(kDemo.c_str(), plan) != 1 || LoadScriptPlan(plan, study, fields, LoadHooks()) != 1)
        return ::testing::AssertionFailure() << "the demo study does not load";
    return ::testing::AssertionSuccess();
}

struct Outcome {
    int status = -1;
    std::string table;
    std::string messages;
};

std::string Drain(FILE* f)
{
    std::string text;
    std::rewind(f);
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, n);
    std::fclose(f);
    return text;
}

Outcome RunCli(const std::vector<std::string>& args, CliProgress progress = CliProgress::kNone)
{
    const test::RecordedMessages console;  // the console lines of loading and measures
    FILE* table = std::tmpfile();
    FILE* messages = std::tmpfile();
    Outcome o;
    o.status = RunCompareCli(args, table, messages, progress);
    o.table = Drain(table);
    o.messages = Drain(messages);
    return o;
}

TEST(ZeprisCompare, UsageErrorsExitWithTwoAndSayWhy)
{
    const struct {
        std::vector<std::string> args;
        std::string line;
    } cases[] = {
        {{}, "zepris-compare: no study list given"},
        {{"--frobnicate", kDemo}, "zepris-compare: unknown option --frobnicate"},
        {{"-m", "overlap,volume", kDemo},
         "zepris-compare: unknown measure \"volume\" (overlap, hausdorff, surface, histogram or all)"},
        {{"--label", "256", kDemo}, "zepris-compare: bad label \"256\" (a value from 0 to 255)"},
        {{"--label"}, "zepris-compare: option --label needs a value"},
        {{"-p", "0-1", kDemo}, "zepris-compare: bad pair \"0-1\" (expected two slot numbers such as 0:1)"},
        {{"-m", "all", kDemo}, "zepris-compare: the histogram measure needs a file: --histogram FILE"},
        {{"-H", "h.xls", kDemo},
         "zepris-compare: --histogram is given but the histogram measure is off (add it to --measures)"},
        {{kDemo, "other.zpr"}, "zepris-compare: more than one study list (" + kDemo + ", other.zpr)"},
        {{"-p", "0:1,3:4", kDemo}, "zepris-compare: pair 3:4 names a slot the study does not have (slots 0 to 3)"},
    };
    for (const auto& c : cases) {
        const Outcome o = RunCli(c.args);
        EXPECT_EQ(o.status, kCliUsage) << c.line;
        EXPECT_EQ(o.messages.substr(0, o.messages.find('\n')), c.line);
        EXPECT_EQ(o.table, "");
    }
    const Outcome help = RunCli({"--help"});
    EXPECT_EQ(help.status, kCliOk);
    EXPECT_EQ(help.table, CompareCliHelp());
    EXPECT_NE(help.table.find("Exit status: 0 success; 2 usage error; 1 a file"), std::string::npos);
}

TEST(ZeprisCompare, UnreadableAndUnwritableFilesExitWithOne)
{
    test::TempDir dir;
    const std::string missing = dir.File("missing.zpr");
    Outcome o = RunCli({missing});
    EXPECT_EQ(o.status, kCliFileError);
    EXPECT_EQ(o.messages, "zepris-compare: cannot read the study list " + missing + ": No such file or directory\n");

    const std::string list = dir.File("list.zpr");
    const std::string gone = dir.File("gone.gipl");
    test::WriteText(list, "1\n1\n" + std::string(ZEPRIS_DEMO_DIR) + "/grey.gipl\n" + gone + "\n\n");
    o = RunCli({list});
    EXPECT_EQ(o.status, kCliFileError);
    EXPECT_EQ(o.messages,
              "zepris-compare: cannot read " + gone + " (named in " + list + "): No such file or directory\n");

    o = RunCli({kDemo, "-o", dir.File("no/such/folder/table")});
    EXPECT_EQ(o.status, kCliFileError);
    EXPECT_EQ(o.messages,
              "zepris-compare: cannot write " + dir.File("no/such/folder/table.xls") + ": No such file or directory\n");
}

// The table is written exactly as the comparison core writes it for the study
// loaded with the program's rules, label 1 (the first present), pairs "All".
TEST(ZeprisCompare, DemoTableMatchesTheCoreRunAndAppendsLikeCompute)
{
    test::RecordedMessages messages;
    test::TempDir dir;
    const Outcome o =
        RunCli({kDemo, "-m", "all", "-H", dir.File("histo"), "-o", dir.File("table")}, CliProgress::kLines);
    ASSERT_EQ(o.status, kCliOk) << o.messages;
    EXPECT_EQ(o.table, "");
    EXPECT_NE(o.messages.find("zepris-compare: comparing 100%\n"), std::string::npos);

    ScriptPlan plan;
    StudyVolumes study;
    messages.Clear();
    ASSERT_TRUE(LoadDemo(plan, study));
    ComparisonStudy input;
    for (auto& v : study.volumes)
        input.slots.push_back(v.get());
    input.names = study.names;
    input.label = PresentLabels(study.labelPresence).front();
    study.volumes[0]->GetSpacing(input.spacing);
    DistanceMap3D map;
    ByteGrid buffer;
    std::vector<ComparisonRecord> records;
    std::string table, histo;
    const ComparisonChecks all{true, true, true, true};
    const std::vector<SlotPair> pairs = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
    auto into = [](std::string& s) {
        return [&s](const std::string& t) {
            s += t;
            return true;
        };
    };
    ASSERT_EQ(CompareAll(input, pairs, all, into(table), into(histo), ComparisonWork{map, buffer}, records,
                         ProgressSink()),
              1);
    EXPECT_EQ(input.label, 1);
    EXPECT_EQ(test::ReadText(dir.File("table.xls")), table);
    EXPECT_EQ(test::ReadText(dir.File("histo.xls")), histo);
    ASSERT_EQ(std::count(table.begin(), table.end(), '\n'), 7);
    EXPECT_EQ(table.rfind("user2_seg1.gipl\tuser2_seg2.gipl\t", std::string::npos),
              table.rfind('\n', table.size() - 2) + 1);

    // A second run appends a second heading, as "Compute" does; the same
    // pairs on the standard output give the same text.
    ASSERT_EQ(RunCli({kDemo, "-m", "all", "-H", dir.File("histo"), "-o", dir.File("table")}).status, kCliOk);
    EXPECT_EQ(test::ReadText(dir.File("table.xls")), table + table);
    const Outcome toStdout = RunCli({kDemo, "-m", "overlap,hausdorff,surface,histogram", "-H", dir.File("h2")});
    EXPECT_EQ(toStdout.status, kCliOk);
    EXPECT_EQ(toStdout.table, table);

    // Explicit and reversed pairs, another label.
    const Outcome inv = RunCli({kDemo, "-m", "overlap", "-p", "allinv", "-l", "2"});
    EXPECT_EQ(inv.status, kCliOk);
    const Outcome listed = RunCli({kDemo, "-m", "overlap", "-p", "1:0,2:0,3:0,2:1,3:1,3:2", "--label=2"});
    EXPECT_EQ(listed.table, inv.table);
    EXPECT_EQ(inv.table.substr(inv.table.find('\n') + 1, 32), "user1_seg2.gipl\tuser1_seg1.gipl\t");
}

// The voxels of a saved uint8 map, in file order.
std::vector<uint8_t> MapVoxels(const std::string& path, const LabelVolume& original)
{
    ImageFile image;
    std::string error;
    EXPECT_TRUE(ReadImageFile(path, image, error)) << error;
    EXPECT_EQ(image.type, VoxelType::kUInt8);
    EXPECT_EQ(image.dims[0], original.DimX());
    EXPECT_EQ(image.dims[1], original.DimY());
    EXPECT_EQ(image.dims[2], original.DimZ());
    if (!image.voxels || image.type != VoxelType::kUInt8)
        return {};
    return std::vector<uint8_t>(image.Data<uint8_t>(), image.Data<uint8_t>() + image.VoxelTotal());
}

// The same voxels from a grid of the study, in file order: the volume's
// index ranges say where file voxel (i, j, k) sits in the grid.
std::vector<uint8_t> GridVoxels(const ByteGrid& grid, const LabelVolume& v)
{
    const IndexRange r[3] = {v.Range(0), v.Range(1), v.Range(2)};
    std::vector<uint8_t> out;
    for (int k = 0; k < v.DimZ(); ++k)
        for (int j = 0; j < v.DimY(); ++j)
            for (int i = 0; i < v.DimX(); ++i)
                out.push_back(grid[r[0].start + i * r[0].step][r[1].start + j * r[1].step][r[2].start + k * r[2].step]);
    return out;
}

TEST(ZeprisCompare, WritesTheProbabilityMapAndAveragesTheMeasuresMake)
{
    test::RecordedMessages messages;
    test::TempDir dir;
    const Outcome o = RunCli({kDemo, "-m", "overlap", "-l", "2", "--probability", dir.File("proba"), "--averages",
                              dir.File("averages")});
    ASSERT_EQ(o.status, kCliOk) << o.messages;

    ScriptPlan plan;
    StudyVolumes study;
    messages.Clear();
    ASSERT_TRUE(LoadDemo(plan, study));
    const LabelVolume& original = *study.volumes[0];
    LabelVolume result;
    ASSERT_EQ(result.ResizeAsResult(original.DimX(), original.DimY(), original.DimZ(), 0, 0, 0), 1);
    ProbabilityMapResult proba;
    const SlotList slots = LoadedSlots(study.volumes, study.Count());
    ASSERT_EQ(ProbabilityMap3D(slots, plan.userCount, plan.segsPerUser, 2, result, ProgressSink(), proba), 1);
    int counter = 0;
    std::vector<AverageVolume> averages;
    ASSERT_EQ(CreateAverages(slots, plan.userCount, plan.segsPerUser, 2, counter, ProgressSink(), averages), 1);

    // ".nii.gz" was added to the name; the codes are the program's, and
    // some voxels carry each of them (a map of zeros would prove nothing).
    const std::vector<uint8_t> map = MapVoxels(dir.File("proba.nii.gz"), original);
    EXPECT_EQ(map, GridVoxels(result.CodeGrid(), original));
    for (uint8_t code : {0, 64, 107, 150, 192})
        EXPECT_NE(std::find(map.begin(), map.end(), code), map.end()) << int(code);
    ASSERT_EQ(averages.size(), 2u);
    for (size_t u = 0; u < averages.size(); ++u) {
        const std::vector<uint8_t> labels =
            MapVoxels(dir.File("averages/average" + std::to_string(u + 1) + ".nii.gz"), original);
        EXPECT_EQ(labels, GridVoxels(averages[u].volume->LabelGrid(), original)) << u;
        EXPECT_NE(std::find(labels.begin(), labels.end(), 2), labels.end());
    }

    // A folder name that is a file: exit 1, one line, and the table file is
    // not appended to.
    test::WriteText(dir.File("plain"), "x");
    const Outcome bad = RunCli({kDemo, "-m", "overlap", "-o", dir.File("table"), "--averages", dir.File("plain")});
    EXPECT_EQ(bad.status, kCliFileError);
    EXPECT_EQ(bad.messages, "zepris-compare: " + dir.File("plain") + " exists and is not a folder\n");
    EXPECT_NE(access(dir.File("table.xls").c_str(), F_OK), 0);
}

}  // namespace
}  // namespace zepris
