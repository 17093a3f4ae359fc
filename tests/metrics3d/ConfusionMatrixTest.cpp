// The confusion matrix file: its three tables byte for byte, appending, the
// file name rule, and the files it cannot write.
#include <gtest/gtest.h>

#include <vector>

#include "StudyFixtures.h"
#include "TestUtil.h"
#include "VoxData/FileAccess.h"
#include "VoxData/GiplIO.h"
#include "metrics3d/ConfusionMatrix.h"

using namespace zepris;
using namespace zepris::test;

namespace {

// Two segmentations of 4 x 1 x 1 voxels, read from GIPL files as the program
// reads them.
struct Pair {
    LabelVolume grey;
    LabelVolume image1, image2;

    Pair(const TempDir& dir, const std::vector<uint8_t>& labels1, const std::vector<uint8_t>& labels2)
    {
        const int dims[3] = {4, 1, 1};
        const float spacing[3] = {1, 1, 1};
        const std::string greyFile = dir.File("grey.gipl");
        const std::vector<uint8_t> greyValues = {10, 20, 30, 40};
        EXPECT_EQ(WriteGipl(greyFile.c_str(), dims, GIPL_U_CHAR, spacing, greyValues.data()), 1);
        EXPECT_EQ(grey.ReadGrey(greyFile.c_str(), {{4, 1, 1}, 1, 0, 0, {0, 0, 0}, GIPL_HEADER_BYTES}), 1);
        Read(dir, "seg1.gipl", labels1, image1);
        Read(dir, "seg2.gipl", labels2, image2);
    }

    void Read(const TempDir& dir, const char* name, const std::vector<uint8_t>& labels, LabelVolume& v)
    {
        const int dims[3] = {4, 1, 1};
        const float spacing[3] = {1, 1, 1};
        const std::string file = dir.File(name);
        EXPECT_EQ(WriteGipl(file.c_str(), dims, GIPL_U_CHAR, spacing, labels.data()), 1);
        EXPECT_EQ(v.ShareGeometry(grey, {4, 1, 1}, {0, 0, 0}), 1);
        EXPECT_EQ(v.ReadLabels(file.c_str(), GIPL_HEADER_BYTES), 1);
    }
};

}  // namespace

TEST(ConfusionMatrix, TablesByteForByte)
{
    test::RecordedMessages messages;
    struct Case {
        const char* name;
        std::vector<uint8_t> labels1, labels2;
        const char* expected;
    };
    const Case cases[] = {
        // Labels {0, 1} against {0, 2}: columns 0 and 1, rows 0 and 2.
        {"labels 0 1 against 0 2",
         {0, 1, 1, 1},
         {0, 0, 2, 2},
         "seg2.gipl - seg1.gipl\n"
         "\t0\t1\n"
         "0\t1\t1\n"
         "2\t0\t2\n"
         "\n\n"
         "seg1.gipl probaility\n"
         "\t0\t1\n"
         "0\t1.000000\t0.333333\n"
         "2\t0.000000\t0.666667\n"
         "\n\n"
         "seg2.gipl probaility\n"
         "\t0\t1\n"
         "0\t0.500000\t0.500000\n"
         "2\t0.000000\t1.000000\n"},
        // Image 1 without label 0: column 0 is still listed, over its own
        // cells, and its shares have no voxel to divide by.
        {"image 1 without label 0",
         {1, 1, 2, 2},
         {0, 2, 2, 0},
         "seg2.gipl - seg1.gipl\n"
         "\t0\t1\t2\n"
         "0\t0\t1\t1\n"
         "2\t0\t1\t1\n"
         "\n\n"
         "seg1.gipl probaility\n"
         "\t0\t1\t2\n"
         "0\t0.000000\t0.500000\t0.500000\n"
         "2\t0.000000\t0.500000\t0.500000\n"
         "\n\n"
         "seg2.gipl probaility\n"
         "\t0\t1\t2\n"
         "0\t0.000000\t0.500000\t0.500000\n"
         "2\t0.000000\t0.500000\t0.500000\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        Pair pair(dir, c.labels1, c.labels2);
        // The path gets ".xls"; a second run appends a second set of tables.
        const std::string path = dir.File("confusion");
        messages.Clear();
        EXPECT_EQ(ExportConfusionMatrix(pair.image1, pair.image2, "seg1.gipl", "seg2.gipl", path), 1);
        EXPECT_EQ(ReadText(path + ".xls"), c.expected);
        EXPECT_EQ(ExportConfusionMatrix(pair.image1, pair.image2, "seg1.gipl", "seg2.gipl", path), 1);
        EXPECT_EQ(messages.Console(), "");
        EXPECT_EQ(ReadText(path + ".xls"), std::string(c.expected) + c.expected);
        EXPECT_FALSE(Exists(path));
    }
}

TEST(ConfusionMatrix, CountsEveryPairOfValues)
{
    // Values well past the first few, in both images, with a brute-force
    // count beside.
    Study study(6, 5, 7);
    auto& a = study.Add([](int x, int y, int z) { return (x * 7 + y * 3 + z) % 5 * 60; });
    auto& b = study.Add([](int x, int y, int z) { return (x + y * 5 + z * 2) % 4 == 0 ? 255 : (x + z) % 3; });
    ConfusionCounts counts;
    ASSERT_EQ(CountConfusion(a, b, counts), 1);
    std::vector<int64_t> joint(256 * 256, 0);
    for (int x = 0; x < 6; ++x)
        for (int y = 0; y < 5; ++y)
            for (int z = 0; z < 7; ++z)
                ++joint[size_t(a.Labels()[x][y][z]) * 256 + b.Labels()[x][y][z]];
    EXPECT_EQ(counts.joint, joint);
    int64_t total = 0;
    for (int v = 0; v < 256; ++v)
        total += counts.countA[v];
    EXPECT_EQ(total, 6 * 5 * 7);
    EXPECT_GT(counts.Joint(240, 255), 0);
    // The heading lists exactly the values met, 0 first.
    const std::string text = FormatConfusionTables(counts, "A", "B");
    EXPECT_EQ(text.substr(0, text.find('\n', 6) + 1), "B - A\n\t0\t60\t120\t180\t240\n");
    // Long names are written whole in all three titles.
    const std::string long1(300, 'a'), long2 = std::string(200, 'b') + " %d";
    const std::string named = FormatConfusionTables(counts, long1, long2);
    EXPECT_EQ(named.substr(0, named.find('\n') + 1), long2 + " - " + long1 + "\n");
    EXPECT_NE(named.find("\n" + long1 + " probaility\n"), std::string::npos);
    EXPECT_NE(named.find("\n" + long2 + " probaility\n"), std::string::npos);
}

TEST(ConfusionMatrix, FileNameRule)
{
    EXPECT_EQ(ExportFileName("study"), "study.xls");
    EXPECT_EQ(ExportFileName("study.xls"), "study.xls");
    EXPECT_EQ(ExportFileName("study.xls.txt"), "study.xls.txt");
}

TEST(ConfusionMatrix, NothingWrittenWhenItCannotBe)
{
    test::RecordedMessages messages;
    TempDir dir;
    Pair pair(dir, {0, 1, 1, 1}, {0, 0, 2, 2});
    // A folder that does not exist: one console line, no file.
    const std::string missing = dir.File("no-such-folder/confusion");
    messages.Clear();
    EXPECT_EQ(ExportConfusionMatrix(pair.image1, pair.image2, "seg1", "seg2", missing), -1);
    EXPECT_EQ(messages.Console(), "Not able to create the file !\n");
    EXPECT_FALSE(Exists(dir.File("no-such-folder")));

    // Segmentations of two grids are not compared, and no file is touched.
    Study other(4, 1, 2);
    other.Add([](int, int, int) { return 1; });
    const std::string path = dir.File("confusion.xls");
    messages.Clear();
    EXPECT_EQ(ExportConfusionMatrix(pair.image1, *other.volumes[0], "seg1", "other", path), -1);
    EXPECT_EQ(messages.Errors(), "ExportConfusionMatrix: the volumes do not share one grid\n");
    EXPECT_FALSE(Exists(path));
}
