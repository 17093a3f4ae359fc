// The demo study generated at build time loads with the readers and has the
// structure the README describes.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>

#include "TestUtil.h"
#include "VoxData/GiplIO.h"
#include "VoxData/LabelVolume.h"
#include "VoxData/StudyLoader.h"

using namespace zepris;

namespace {

std::vector<std::string> StudyLines()
{
    std::ifstream in(std::string(ZEPRIS_DEMO_DIR) + "/study.zpr", std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

int64_t Count(const LabelVolume& v, int label)
{
    int64_t n = 0;
    const ByteGrid& g = v.LabelGrid();
    for (int64_t i = 0; i < g.Count(); ++i)
        n += g.Data()[i] == label;
    return n;
}

// Loads a study list through the program's loader; false when it fails.
::testing::AssertionResult LoadStudy(const std::string& list, StudyVolumes& study)
{
    test::RecordedMessages messages;
    ScriptPlan plan;
    if (ReadScriptPlan(list.c_str(), plan) != 1)
        return ::testing::AssertionFailure() << "cannot read " << list;
    if (plan.imageCount != 5)
        return ::testing::AssertionFailure() << list << " names " << plan.imageCount << " images";
    GreyDialogFields fields;
    messages.Clear();
    const int loaded = LoadScriptPlan(plan, study, fields, LoadHooks());
    if (loaded != 1 || study.Count() != 4)
        return ::testing::AssertionFailure() << list << " does not load its four segmentations";
    return ::testing::AssertionSuccess();
}

// Voxels (labels of every slot, grey of slot 0) that differ between two
// studies of the same dims, each voxel taken at its place in file order
// (the volumes' index ranges), and the labelled voxels of the first.
void CompareInFileOrder(const StudyVolumes& first, const StudyVolumes& second, int64_t& differences, int64_t& labelled)
{
    auto at = [](const LabelVolume& v, int axis, int k) { return v.Range(axis).start + k * v.Range(axis).step; };
    differences = labelled = 0;
    for (int slot = 0; slot < 4; ++slot) {
        const LabelVolume& a = *first.volumes[size_t(slot)];
        const LabelVolume& b = *second.volumes[size_t(slot)];
        for (int k = 0; k < a.DimZ(); ++k)
            for (int j = 0; j < a.DimY(); ++j)
                for (int i = 0; i < a.DimX(); ++i) {
                    const uint8_t la = a.Labels()[at(a, 0, i)][at(a, 1, j)][at(a, 2, k)];
                    differences += la != b.Labels()[at(b, 0, i)][at(b, 1, j)][at(b, 2, k)];
                    labelled += la != 0;
                    if (slot == 0)
                        differences += a.Grey()[at(a, 0, i)][at(a, 1, j)][at(a, 2, k)] !=
                                       b.Grey()[at(b, 0, i)][at(b, 1, j)][at(b, 2, k)];
                }
    }
}

}  // namespace

TEST(DemoStudy, ListAndVolumesLoad)
{
    const std::vector<std::string> lines = StudyLines();
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], "2");
    EXPECT_EQ(lines[1], "2");
    EXPECT_EQ(lines[2], std::string(ZEPRIS_DEMO_DIR) + "/grey.gipl");
    EXPECT_EQ(lines[7], "");

    GreyDialogFields f;
    ReadGiplHeader(lines[2].c_str(), f);
    EXPECT_EQ(f.bytes, 2);
    EXPECT_EQ(f.dimX, 96);
    EXPECT_EQ(f.dimY, 112);
    EXPECT_EQ(f.dimZ, 80);
    EXPECT_EQ(f.spacingZ, 2.0f);
    LabelVolume grey;
    ASSERT_EQ(grey.ReadGrey(lines[2].c_str(), RawGeometryOf(f)), 1);

    std::array<int64_t, 4> lesion{};
    for (int i = 0; i < 4; ++i) {
        LabelVolume seg;
        ASSERT_EQ(seg.ShareGeometry(grey, {f.dimX, f.dimY, f.dimZ}, {f.flipX, f.flipY, f.flipZ}), 1);
        ASSERT_EQ(seg.ReadLabels(lines[size_t(3 + i)].c_str(), 256), 1);
        for (int label : {1, 2, 3})
            EXPECT_TRUE(seg.Present()[label]) << i << " " << label;
        EXPECT_FALSE(seg.Present()[4]);
        lesion[size_t(i)] = Count(seg, 2);
    }
    // The raters differ the way the study is built: the shifted copy keeps
    // the size, the eroded one is smaller, the dilated one with a missed cap
    // differs from the first.
    EXPECT_NEAR(double(lesion[1]), double(lesion[0]), 0.05 * lesion[0]);
    EXPECT_LT(lesion[2], lesion[0] * 9 / 10);
    EXPECT_NE(lesion[3], lesion[0]);
}

// The NIfTI twin of the demo study loads, through the same loader, the same
// voxels in file order as the GIPL study, and carries an orientation.
TEST(DemoStudy, NiftiTwinLoadsTheSameVoxels)
{
    StudyVolumes studies[2];
    ASSERT_TRUE(LoadStudy(std::string(ZEPRIS_DEMO_DIR) + "/study.zpr", studies[0]));
    ASSERT_TRUE(LoadStudy(std::string(ZEPRIS_DEMO_DIR) + "/nifti/study.zpr", studies[1]));
    const LabelVolume& gipl0 = *studies[0].volumes[0];
    const LabelVolume& nifti0 = *studies[1].volumes[0];
    int dims[3];
    gipl0.GetDims(dims);
    EXPECT_EQ(nifti0.DimX(), dims[0]);
    EXPECT_EQ(nifti0.DimY(), dims[1]);
    EXPECT_EQ(nifti0.DimZ(), dims[2]);
    EXPECT_EQ(gipl0.Scale(), nifti0.Scale());
    EXPECT_FALSE(gipl0.Geometry().oriented);
    EXPECT_TRUE(nifti0.Geometry().oriented);
    EXPECT_EQ(float(nifti0.Geometry().spacing[2]), 2.0f);
    int64_t differences, labelled;
    CompareInFileOrder(studies[0], studies[1], differences, labelled);
    EXPECT_EQ(differences, 0);
    EXPECT_GT(labelled, 0);
    // The GIPL study stores y and z flipped, the NIfTI one in file order: the
    // comparison above is not a comparison of identical grids.
    EXPECT_EQ(gipl0.Range(1).step, -1);
    EXPECT_EQ(nifti0.Range(1).step, 1);
}

// A study list naming MetaImage volumes loads, through the same loader, the
// voxels of the GIPL study: the original's header names the GIPL file as its
// data file (the header size is what precedes the voxels), the
// segmentations carry their voxels after their own header.  A segmentation
// on other dimensions is refused with a line naming both files.
TEST(DemoStudy, MetaImageStudyListLoadsTheSameVoxels)
{
    test::RecordedMessages messages;
    const std::vector<std::string> lines = StudyLines();
    ASSERT_EQ(lines.size(), 8u);
    test::TempDir dir;
    auto header = [](int dimZ, const char* type, const std::string& data) {
        return "NDims = 3\nDimSize = 96 112 " + std::to_string(dimZ) +
               "\nElementSize = 1.5 1.5 2\nElementType = " + type +
               "\nElementByteOrderMSB = True\nElementDataFile = " + data + "\n";
    };
    test::WriteText(dir.File("grey.mha"), header(80, "MET_USHORT", lines[2]));
    std::string list = "2\n2\n" + dir.File("grey.mha") + "\n";
    for (int i = 0; i < 4; ++i) {
        const std::string gipl = test::ReadText(lines[size_t(3 + i)]);
        ASSERT_EQ(gipl.size(), 256u + 96 * 112 * 80);
        const std::string name = dir.File("seg" + std::to_string(i) + ".mha");
        test::WriteText(name, header(80, "MET_UCHAR", "LOCAL") + gipl.substr(256));
        list += name + "\n";
    }
    test::WriteText(dir.File("study.zpr"), list);

    StudyVolumes studies[2];
    ASSERT_TRUE(LoadStudy(std::string(ZEPRIS_DEMO_DIR) + "/study.zpr", studies[0]));
    ASSERT_TRUE(LoadStudy(dir.File("study.zpr"), studies[1]));
    ASSERT_EQ(studies[1].volumes[0]->DimZ(), 80);
    int64_t differences, labelled;
    CompareInFileOrder(studies[0], studies[1], differences, labelled);
    EXPECT_EQ(differences, 0);
    EXPECT_GT(labelled, 0);
    EXPECT_EQ(studies[1].names[1], "seg1.mha");

    // A segmentation one slice short: refused, naming both files.
    test::WriteText(dir.File("short.mha"), header(79, "MET_UCHAR", "LOCAL") + std::string(96 * 112 * 79, '\0'));
    test::WriteText(dir.File("bad.zpr"), "1\n1\n" + dir.File("grey.mha") + "\n" + dir.File("short.mha") + "\n");
    ScriptPlan plan;
    ASSERT_EQ(ReadScriptPlan(dir.File("bad.zpr").c_str(), plan), 1);
    StudyVolumes bad;
    GreyDialogFields fields;
    messages.Clear();
    EXPECT_NE(LoadScriptPlan(plan, bad, fields, LoadHooks()), 1);
    const std::string errors = messages.Errors();
    EXPECT_NE(errors.find(dir.File("short.mha") + " does not lie on the grid of " + dir.File("grey.mha") +
                          ": dimensions 96 x 112 x 79 vs 96 x 112 x 80\n"),
              std::string::npos)
        << errors;
}
