// The batch comparison: exact export tables and console lines on tiny
// studies whose values are worked out by hand.
#include "metrics3d/StudyComparison.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StudyFixtures.h"
#include "TestUtil.h"

namespace zepris {
namespace {

using test::LabelFunction;
using test::Study;

// The upper bounds are exclusive, so InBox(2, 6, ...) covers 2 to 5, four voxels along that axis.
// Voxels outside the box get label 0.
LabelFunction InBox(int x0, int x1, int y0, int y1, int z0, int z1, int value = 2)
{
    return [=](int x, int y, int z) { return x >= x0 && x < x1 && y >= y0 && y < y1 && z >= z0 && z < z1 ? value : 0; };
}

// Slots and names of a fixture study, with its own working arrays.
struct Batch {
    ComparisonStudy study;
    DistanceMap3D map;
    ByteGrid buffer;
    std::vector<ComparisonRecord> records;

    Batch(Study& s, std::vector<std::string> names, int label = 2)
    {
        // The slots are raw pointers into the fixture study, which keeps ownership and therefore
        // has to outlive the Batch.
        for (auto& v : s.volumes)
            study.slots.push_back(v.get());
        study.names = std::move(names);
        study.label = label;
    }
    ComparisonWork Work() { return ComparisonWork{map, buffer}; }
    // Left out, the histogram sink is an empty TextSink. The records of the run stay in the Batch,
    // so a test can look at them after the table text.
    int Run(const std::vector<SlotPair>& pairs, const ComparisonChecks& checks, const TextSink& table,
            const TextSink& histogram = TextSink(), const ProgressSink& progress = ProgressSink())
    {
        return CompareAll(study, pairs, checks, table, histogram, Work(), records, progress);
    }
};

TextSink StringSink(std::string& out)
{
    // The sink holds a reference to the string, which must outlive it. It appends and reports
    // success each time, so several writes add up in one text.
    return [&out](const std::string& text) {
        out += text;
        return true;
    };
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    // A line counts only when its newline is reached, so text after the last newline is dropped.
    // Tests that care about the ending compare the whole text instead.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            lines.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return lines;
}

// A = box [2,6)^3, B = the same box moved by 3 along y, in a 10 x 12 x 10 grid.
struct ShiftedBoxes : ::testing::Test {
    Study s{10, 12, 10};
    ShiftedBoxes()
    {
        // The two boxes share the single layer y = 5, that is 4 * 1 * 4 = 16 voxels of 64. Both
        // distances are 3 because the boxes differ by a plain shift of 3.
        s.Add(InBox(2, 6, 2, 6, 2, 6));
        s.Add(InBox(2, 6, 5, 9, 2, 6));
    }
};

TEST_F(ShiftedBoxes, OnlyHausdorffWritesItsThreeColumnsAndTwoRunsGiveTwoHeadings)
{
    Batch batch(s, {"A.gipl", "B.gipl"});
    test::TempDir dir;
    const std::string file = dir.File("study.xls");
    ComparisonChecks checks;
    checks.hausdorff = true;
    // Both runs write to the same file name. The sink appends, and each run begins with its own
    // heading, so the file ends up holding the whole block twice.
    for (int run = 0; run < 2; ++run)
        EXPECT_EQ(batch.Run({{0, 1}, {1, 0}}, checks, AppendFileSink(file)), 1);
    // With the surface distance off, the heading and each row end in a tab before the newline.
    const std::string once =
        "Image 1\tImage 2\tHaussdorf 1\tHaussdorf 2\tHaussdorf Distance\t\n"
        "A.gipl\tB.gipl\t3.000000\t3.000000\t3.000000\t\n"
        "B.gipl\tA.gipl\t3.000000\t3.000000\t3.000000\t\n";
    EXPECT_EQ(test::ReadText(file), once + once);
}

TEST_F(ShiftedBoxes, OverlayColumnsHoldTheCountsAverageAndMajor)
{
    Batch batch(s, {"A", "B"});
    std::string table;
    ComparisonChecks checks;
    checks.overlay = true;
    EXPECT_EQ(batch.Run({{0, 1}}, checks, StringSink(table)), 1);
    // 64 voxels each, 16 shared: mean size (48 + 48 + 32) / 2 = 64, Dice 0.25.
    EXPECT_EQ(table,
              "Image 1\tImage 2\tNumber of Pixel 1\tNumber of Pixel 2\tIntersection\tUnion\tAverage\tOverlay Major\t\n"
              "A\tB\t48\t48\t16\t96\t64.000000\t0.250000\t\n");
}

TEST_F(ShiftedBoxes, ConsoleLinesAndProgressOfAFullRun)
{
    test::RecordedMessages messages;
    Batch batch(s, {"A", "B"});
    std::string table, histo;
    ComparisonChecks all{true, true, true, true};
    test::RecordingSink progress;
    // Cleared right before the run, so the exact comparison of console lines sees nothing from
    // building the fixture.
    messages.Clear();
    EXPECT_EQ(batch.Run({{0, 1}}, all, StringSink(table), StringSink(histo), progress.sink), 1);
    const std::string console = messages.Console();
    // The order of the lines fixes the order of the measures: overlay, surface distance, then the
    // two Hausdorff maps, and the file last. There is no reverse surface pass, so the 56 points
    // are one box's boundary: 64 voxels less the 8 inner ones.
    const std::vector<std::string> expected = {"nb compare1",
                                               "0<->1",
                                               "Overlay result Image #1 finished",
                                               "Computing Surface...",
                                               "starting forward scan",
                                               "starting backward scan",
                                               "step 1",
                                               "computing....",
                                               "Nb point: 56",
                                               "Starting HaussDorf...",
                                               "starting forward scan",
                                               "starting backward scan",
                                               "Starting Danielsson 2...",
                                               "starting forward scan",
                                               "starting backward scan",
                                               "Write File #1",
                                               "That's finished !!!!"};
    EXPECT_EQ(Lines(console), expected);
    // The two sizes passed are those of x and z. The y size, 12, plays no part in the number of
    // steps.
    EXPECT_EQ(progress.begun, CompareAllSteps(1, all, 10, 10));
    EXPECT_EQ(progress.steps, progress.begun);
    EXPECT_EQ(progress.ended, 1);
    // With "Surface Dist." on, the histogram holds B's boundary against A
    // only: B's layer y = 5 lies on A's face (16 at -0), the rims of layers 6
    // and 7 are 1 and 2 away (12 each), its face y = 8 is 3 away (16).
    EXPECT_EQ(histo, "Image 1\tImage 2\t-0.000000\t1.000000\t2.000000\t3.000000\t\nA\tB\t16\t12\t12\t16\t\n");
    // One heading line and one row, the row's last cell without a tab.
    const std::vector<std::string> rows = Lines(table);
    ASSERT_EQ(rows.size(), 2u);
    // Both kinds of row end occur: a row that ends with the surface distance columns has no
    // closing tab, the others do.
    EXPECT_NE(rows[1].back(), '\t');
}

// B = box [3,7)^3 inside A = box [1,9)^3: every boundary voxel of B is inside
// A, 2 from A's boundary.
TEST(StudyComparison, OnlySurfaceDistanceEndsWithoutATab)
{
    Study s(10, 10, 10);
    s.Add(InBox(1, 9, 1, 9, 1, 9));
    s.Add(InBox(3, 7, 3, 7, 3, 7));
    Batch batch(s, {"outer", "inner"});
    std::string table;
    ComparisonChecks checks;
    checks.surfaceDist = true;
    EXPECT_EQ(batch.Run({{0, 1}}, checks, StringSink(table)), 1);
    // The distances are taken from the second image's boundary to the first's. The inner box has
    // 56 boundary voxels, each 2 inside the outer boundary, so the sum is 112 and the average 2.
    // Nothing lies outside, and those averages print as 0 although their count is 0.
    EXPECT_EQ(table,
              "Image 1\tImage 2\tDistance outside\tNb pixel Outside\tAverage outside\tDistance inside\t"
              "Nb pixel inside\tAverage inside\tDistance\tNb boundary pixel\tAverage\n"
              "outer\tinner\t0.000000\t0\t0.000000\t112.000000\t56\t2.000000\t112.000000\t56\t2.000000\n");
    // The same distances, as the fixed-step histogram counts them: 56 under "-2.0".
    EXPECT_EQ(batch.records[0].histogram[8], 56);
}

// Label 2 in a cube [3,7)^3; in A a slab of label 1 lies against its x = 3
// face.  Under the label-0 rule that face's 4 inner voxels are not on A's
// boundary; under the "Surface distance" rule they are.
struct LabelledNeighbour : ::testing::Test {
    Study s{10, 10, 10};
    LabelledNeighbour()
    {
        // The slab touches the whole 4 x 4 face, but the 12 voxels on that face's rim still have a
        // label 0 neighbour on another side. Only the 2 x 2 in the middle loses its place on the
        // boundary, leaving 52 of 56.
        s.Add([](int x, int y, int z) {
            if (x >= 3 && x < 7 && y >= 3 && y < 7 && z >= 3 && z < 7)
                return 2;
            return x >= 1 && x < 3 && y >= 3 && y < 7 && z >= 3 && z < 7 ? 1 : 0;
        });
        s.Add(InBox(3, 7, 3, 7, 3, 7));
    }
};

TEST_F(LabelledNeighbour, CompareUsesTheLabelZeroRuleForBothBoundaries)
{
    test::RecordedMessages messages;
    Batch batch(s, {"A", "B"});
    std::string table, histo;
    ComparisonChecks checks;
    checks.surfaceDist = true;
    EXPECT_EQ(batch.Run({{0, 1}}, checks, StringSink(table)), 1);
    // B keeps all 56 boundary voxels. Four of them face the slab, where A has no boundary under
    // this rule, and lie 1 from the nearest rim voxel: sum 4, average 4 / 56 = 0.071429. Voxels at
    // distance 0 count as inside.
    EXPECT_EQ(Lines(table).at(1), "A\tB\t0.000000\t0\t0.000000\t4.000000\t56\t0.071429\t4.000000\t56\t0.071429");

    // Histogram alone: B against A (4 at -1, 52 at -0) and A's 52 label-0
    // boundary voxels against B (all at -0).
    checks = ComparisonChecks();
    // With the distance columns off, the histogram takes both directions. That is why the reverse
    // pass shows up in the console below and the point count is 56 + 52 = 108, not 56.
    checks.surfaceHisto = true;
    messages.Clear();
    EXPECT_EQ(batch.Run({{0, 1}}, checks, StringSink(table), StringSink(histo)), 1);
    const std::string console = messages.Console();
    // The zeros of both directions fall into one entry: 52 from B and 52 from A make 104.
    EXPECT_EQ(histo, "Image 1\tImage 2\t-1.000000\t-0.000000\t\nA\tB\t4\t104\t\n");
    const std::vector<std::string> expected = {"nb compare1",
                                               "0<->1",
                                               "Computing Surface...",
                                               "starting forward scan",
                                               "starting backward scan",
                                               "computing....",
                                               "Computing Surface reverse...",
                                               "starting forward scan",
                                               "starting backward scan",
                                               "computing....",
                                               "Nb point: 108",
                                               "Write File #1",
                                               "That's finished !!!!"};
    EXPECT_EQ(Lines(console), expected);
}

TEST_F(LabelledNeighbour, SurfaceHistogramExportUsesTheSurfaceDistanceRuleForTheMappedBoundary)
{
    test::RecordedMessages messages;
    Batch batch(s, {"A", "B"});
    test::TempDir dir;
    messages.Clear();
    // The file name is given without an ending, and the table is read back from histo.xls.
    EXPECT_EQ(ExportSurfaceHistograms(batch.study, {{0, 1}}, dir.File("histo"), batch.Work(), batch.records,
                                      ProgressSink()),
              1);
    const std::string console = messages.Console();
    // Every measured voxel lies on the other boundary: 56 + 52 values of -0.
    EXPECT_EQ(test::ReadText(dir.File("histo.xls")), "Image 1\tImage 2\t-0.000000\t\nA\tB\t108\t\n");
    const std::vector<std::string> expected = {"0<->1",
                                               "Computing Surface...",
                                               "starting forward scan",
                                               "starting backward scan",
                                               "computing....",
                                               "Computing Surface reverse...",
                                               "starting forward scan",
                                               "starting backward scan",
                                               "computing....",
                                               "Nb point along the surface : 108",
                                               "Number of list point: 0",
                                               "Write File #1",
                                               "dist_offset: 0",
                                               "Surface histogramme finished"};
    EXPECT_EQ(Lines(console), expected);
    // Column 12 is the last of the negative half. The 0 of a voxel on the boundary carries a minus
    // sign and must not land in column 13, "0.0".
    EXPECT_EQ(batch.records[0].histogram[12], 108);  // all under "-0.0"
    EXPECT_EQ(batch.records[0].name1, "A");
}

TEST(StudyComparison, EqualSegmentationsGiveOneNegativeZeroEntry)
{
    Study s(10, 10, 10);
    s.Add(InBox(3, 7, 3, 7, 3, 7));
    Batch batch(s, {"same"});
    std::string table, histo;
    ComparisonChecks checks;
    checks.surfaceHisto = true;
    // The pair names the same slot twice, which is allowed. Both directions give 56 zeros, joined
    // into the one entry of 112, and with no other measure on, the table row holds just the two
    // names.
    EXPECT_EQ(batch.Run({{0, 0}}, checks, StringSink(table), StringSink(histo)), 1);
    EXPECT_EQ(histo, "Image 1\tImage 2\t-0.000000\t\nsame\tsame\t112\t\n");
    EXPECT_EQ(table, "Image 1\tImage 2\t\nsame\tsame\t\n");
}

TEST(StudyComparison, DistinctValueHistogramLines)
{
    // Equal values share one entry, so four values make three entries. Last() is the index of the
    // last one, 2 here and -1 when there are no values.
    const DistinctHistogram h = BuildDistinctHistogram({-1.0f, -1.0f, 0.0f, 2.5f});
    EXPECT_EQ(h.Last(), 2);
    EXPECT_EQ(DistinctHistogramLines("P", "Q", h),
              "Image 1\tImage 2\t-1.000000\t0.000000\t2.500000\t\nP\tQ\t2\t1\t1\t\n");
    EXPECT_EQ(BuildDistinctHistogram({}).Last(), -1);
    EXPECT_EQ(DistinctHistogramLines("P", "Q", DistinctHistogram()), "Image 1\tImage 2\t\nP\tQ\t\n");
}

TEST(StudyComparison, HalfUnitColumns)
{
    // The distance is rounded to the nearest half: 2.4 * 2 = 4.8 goes to 5, column 13 + 5 = 18,
    // and -0.3 * 2 = -0.6 goes to -1, column 12 - 1 = 11. The sign of zero picks between columns
    // 12 and 13, and distances past 6 on either side go into the end columns.
    struct Case {
        float distance;
        int column;
        const char* heading;
    } cases[] = {
        {-0.0f, 12, "-0.0"}, {-0.2f, 12, "-0.0"}, {-0.3f, 11, "-0.5"}, {-1.0f, 10, "-1"}, {-5.9f, 0, "-6.0"},
        {-6.0f, 0, "-6.0"},  {-40.0f, 0, "-6.0"}, {0.0f, 13, "0.0"},   {0.2f, 13, "0.0"}, {0.25f, 14, "0.5"},
        {1.0f, 15, "1"},     {2.4f, 18, "2.5"},   {6.0f, 25, "6.0"},   {1e9f, 25, "6.0"},
    };
    const std::vector<std::string> headings = [] {
        std::vector<std::string> cells;
        std::string line = HalfUnitHeading(), cell;
        // The closing newline is replaced by a tab, so that the last heading is finished by the
        // same rule as the others.
        for (char c : line.substr(0, line.size() - 1) + "\t") {
            if (c == '\t') {
                cells.push_back(cell);
                cell.clear();
            } else {
                cell += c;
            }
        }
        // The first two cells are the image names, so they are skipped and the index of a heading
        // equals its column number.
        return std::vector<std::string>(cells.begin() + 2, cells.end());
    }();
    ASSERT_EQ(headings.size(), size_t(kHalfUnitColumns));
    for (const Case& c : cases) {
        EXPECT_EQ(HalfUnitColumn(c.distance), c.column) << c.distance;
        EXPECT_EQ(headings[size_t(c.column)], c.heading) << c.distance;
    }
    const auto counts = HalfUnitCounts({-1.0f, -1.0f, 0.0f, 2.5f});
    EXPECT_EQ(counts[10], 2);
    EXPECT_EQ(counts[13], 1);
    EXPECT_EQ(counts[18], 1);
}

TEST(StudyComparison, ExportFileNames)
{
    EXPECT_EQ(ExportFileName("study"), "study.xls");
    EXPECT_EQ(ExportFileName("study.xls"), "study.xls");
    // The ending is not simply tested at the end of the name: .xls in the middle is enough here
    // for the name to stay as it is.
    EXPECT_EQ(ExportFileName("study.xls.txt"), "study.xls.txt");
}

TEST(StudyComparison, ExportDataCreatesBothTablesFromTheRecords)
{
    test::RecordedMessages messages;
    // The values fit together as a real pair would give them: 48 + 40 = 88, mean size (48 + 40 +
    // 32) / 2 = 60, 10.5 + 2 = 12.5 and 7 + 4 = 11. Each column can thus be traced to its field.
    ComparisonRecord r;
    r.name1 = "u1.gipl";
    r.name2 = "u2.gipl";
    r.onlyA = 48;
    r.onlyB = 40;
    r.symmetricDifference = 88;
    r.intersection = 16;
    r.meanSize = 60.0f;
    r.dice = 16.0f / 60.0f;
    r.fromAtoB = 3.0f;
    r.fromBtoA = 2.5f;
    r.hausdorff = 3.0f;
    r.sumOutside = 10.5f;
    r.countOutside = 7;
    r.averageOutside = 1.5f;
    r.sumInside = 2.0f;
    r.countInside = 4;
    r.averageInside = 0.5f;
    r.sumAll = 12.5f;
    r.countAll = 11;
    r.averageAll = 12.5f / 11.0f;
    r.histogram[12] = 4;
    r.histogram[16] = 7;
    test::TempDir dir;
    const std::string table = dir.File("table"), histo = dir.File("histo.xls");
    // Unlike the batch run, which appends, the export replaces the file, so this text must be gone
    // afterwards.
    test::WriteText(table + ".xls", "old contents\n");
    messages.Clear();
    // Two rows are asked for but one record is given. The second row is written with empty names
    // and zeros in both tables.
    EXPECT_EQ(ExportComparison({r}, 2, true, histo, table), 1);
    EXPECT_EQ(Lines(messages.Console()),
              (std::vector<std::string>{"Write File #1", "Write File #2", "File correctly exported"}));
    const std::string zeros =
        "\t0\t0\t0\t0\t0.000000\t0.000000\t0.000000\t0.000000\t0.000000\t0.000000\t0\t0.000000"
        "\t0.000000\t0\t0.000000\t0.000000\t0\t0.000000\n";
    EXPECT_EQ(test::ReadText(table + ".xls"),
              ExportHeading() +
                  "u1.gipl\tu2.gipl\t48\t40\t16\t88\t60.000000\t0.266667\t3.000000\t2.500000\t3.000000\t10.500000"
                  "\t7\t1.500000\t2.000000\t4\t0.500000\t12.500000\t11\t1.136364\n"
                  "\t" +
                  zeros);
    EXPECT_EQ(ExportHeading(),
              "Image 1\tImage 2\tNumber of Pixel 1\tNumber of Pixel 2\tIntersection\tUnion\tAverage\tOverlay Major\t"
              "Haussdorf 1\tHaussdorf 2\tHaussdorf Distance\tDistance outside\tNb pixel Outside\tAverage outside\t"
              "Distance inside\tNb pixel inside\tAverage inside\tDistance\tNb boundary pixel\tAverage\n");
    // Column 12 is "-0.0" and column 16 is "1.5", so the 4 and the 7 stand under those headings.
    EXPECT_EQ(test::ReadText(histo),
              "Image 1\tImage 2\t-6.0\t-5.5\t-5.0\t-4.5\t-4\t-3.5\t-3.0\t-2.5\t-2.0\t-1.5\t-1\t-0.5\t-0.0\t0.0\t0.5"
              "\t1\t1.5\t2\t2.5\t3.0\t3.5\t4.0\t4.5\t5.0\t5.5\t6.0\n"
              "u1.gipl\tu2.gipl\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t4\t0\t0\t0\t7\t0\t0\t0\t0\t0\t0\t0\t0\t0\n"
              "\t\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\n");

    // Without "Surface Histo." the histogram file is left alone; with it but
    // no file chosen, the console says so and only the table is written.
    test::WriteText(histo, "kept");
    // With 0 rows the table file is still emptied, and not even the heading is written.
    EXPECT_EQ(ExportComparison({r}, 0, false, histo, table), 1);
    EXPECT_EQ(test::ReadText(histo), "kept");
    EXPECT_EQ(test::ReadText(table + ".xls"), "");
    messages.Clear();
    EXPECT_EQ(ExportComparison({r}, 1, true, "", table), 1);
    EXPECT_EQ(Lines(messages.Console()),
              (std::vector<std::string>{"No surface histogram file chosen: the surface histogram table is not written",
                                        "Write File #1", "File correctly exported"}));
}

TEST(StudyComparison, UnopenableFilesGetOneLineAndNothingElse)
{
    test::RecordedMessages messages;
    Study s(6, 6, 6);
    s.Add(InBox(1, 4, 1, 4, 1, 4));
    s.Add(InBox(2, 5, 1, 4, 1, 4));
    Batch batch(s, {"A", "B"});
    const std::string bad = "/nonexistent-zepris-dir/out";
    ComparisonChecks checks;
    checks.overlay = true;
    checks.surfaceHisto = true;
    // Cleared after the batch is built. The path names a directory that is expected not to exist,
    // so opening either file fails.
    messages.Clear();
    EXPECT_EQ(batch.Run({{0, 1}, {1, 0}, {0, 1}}, checks, AppendFileSink(bad + ".xls"),
                        AppendFileSink(bad + "-histo.xls")),
              -1);
    std::string console = messages.Console();
    std::vector<std::string> notAble;
    // rfind with position 0 matches only at the start of the line, which makes it a prefix test.
    for (const std::string& line : Lines(console))
        if (line.rfind("Not able", 0) == 0)
            notAble.push_back(line);
    // One line per file, however many pairs try to write to it.
    EXPECT_EQ(notAble, (std::vector<std::string>{"Not able to create the file /nonexistent-zepris-dir/out-histo.xls !",
                                                 "Not able to create the file /nonexistent-zepris-dir/out.xls !"}));
    EXPECT_EQ(batch.records.size(), 3u);  // the measures still ran
    // Record 1 belongs to the swapped pair (1, 0). The boxes are one apart in x, so each has one 3
    // x 3 layer of its own, 9 voxels.
    EXPECT_EQ(batch.records[1].onlyA, 9);

    messages.Clear();
    // The export takes the records that the failed run left behind. It must report the failure by
    // its return value and must not print the success line.
    EXPECT_EQ(ExportComparison(batch.records, 3, false, "", bad), -1);
    console = messages.Console();
    EXPECT_NE(console.find("Not able to create the file /nonexistent-zepris-dir/out.xls !\n"), std::string::npos);
    EXPECT_EQ(console.find("File correctly exported"), std::string::npos);

    // "Surface Histo." with no histogram file: said once, the table still written.
    std::string table;
    messages.Clear();
    // An empty histogram sink is no failure: the run returns 1 and mentions it once for both
    // pairs. The table has the heading and two rows.
    EXPECT_EQ(batch.Run({{0, 1}, {1, 0}}, checks, StringSink(table), TextSink()), 1);
    console = messages.Console();
    size_t said = 0;
    for (const std::string& line : Lines(console))
        said += line == "No surface histogram file chosen: the surface histogram table is not written";
    EXPECT_EQ(said, 1u);
    EXPECT_EQ(Lines(table).size(), 3u);
}

TEST(StudyComparison, ManyPairsAndLongNamesAreKeptWhole)
{
    Study s(4, 4, 4);
    s.Add(InBox(1, 3, 1, 3, 1, 3));
    s.Add(InBox(1, 3, 1, 3, 1, 2));
    const std::string longName(80, 'n');
    Batch batch(s, {longName + "1", longName + "2"});
    // The same pair 250 times, with names of 81 characters, shows that neither the number of rows
    // nor the length of a name is cut short.
    std::vector<SlotPair> pairs(250, SlotPair{0, 1});
    std::string table;
    ComparisonChecks checks;
    checks.overlay = true;
    EXPECT_EQ(batch.Run(pairs, checks, StringSink(table)), 1);
    const std::vector<std::string> lines = Lines(table);
    ASSERT_EQ(lines.size(), 251u);
    // The first box has 8 voxels and the second is its lower half of 4, so the counts are 4, 0 and
    // 4, the mean size (4 + 0 + 8) / 2 = 6 and the ratio 4 / 6.
    EXPECT_EQ(lines[250], longName + "1\t" + longName + "2\t4\t0\t4\t4\t6.000000\t0.666667\t");
    EXPECT_EQ(batch.records.size(), 250u);
}

TEST(StudyComparison, PairsOutsideTheStudyAreSkipped)
{
    test::RecordedMessages messages;
    Study s(4, 4, 4);
    s.Add(InBox(1, 3, 1, 3, 1, 3));
    s.Add(InBox(1, 3, 1, 3, 1, 2));
    Batch batch(s, {"A", "B"});
    std::string table;
    ComparisonChecks checks;
    checks.overlay = true;
    messages.Clear();
    // Slot 5 does not exist in a study of two. The bad pair turns the return value to -1 but does
    // not stop the run, so the valid pair after it still gets its row.
    EXPECT_EQ(batch.Run({{0, 5}, {0, 1}}, checks, StringSink(table)), -1);
    // The message counts pairs from 1 but names the slots from 0.
    EXPECT_EQ(messages.Errors(), "CompareAll: pair 1 (0<->5) does not name two segmentations of one grid: skipped\n");
    EXPECT_EQ(table, ComparisonHeading(checks) + "A\tB\t4\t0\t4\t4\t6.000000\t0.666667\t\n");
}

}  // namespace
}  // namespace zepris
