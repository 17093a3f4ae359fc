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
    ASSERT_EQ(grey.ReadGrey(lines[2].c_str(), f.dimX, f.dimY, f.dimZ, f.bytes, 0, 0, f.flipX, f.flipY, f.flipZ,
                            f.headerSize),
              1);

    std::array<int64_t, 4> lesion{};
    for (int i = 0; i < 4; ++i) {
        LabelVolume seg;
        ASSERT_EQ(seg.ShareGeometry(grey, f.dimX, f.dimY, f.dimZ, f.flipX, f.flipY, f.flipZ), 1);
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
    test::RecordedMessages messages;
    StudyVolumes studies[2];
    for (int s = 0; s < 2; ++s) {
        ScriptPlan plan;
        const std::string list = std::string(ZEPRIS_DEMO_DIR) + (s == 0 ? "/study.zpr" : "/nifti/study.zpr");
        ASSERT_EQ(ReadScriptPlan(list.c_str(), plan), 1) << list;
        EXPECT_EQ(plan.imageCount, 5);
        GreyDialogFields fields;
        messages.Clear();
        ASSERT_EQ(LoadScriptPlan(plan, studies[s], fields, LoadHooks()), 1) << list;
        ASSERT_EQ(studies[s].Count(), 4);
    }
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
    auto at = [](const LabelVolume& v, int axis, int k) { return v.Range(axis).start + k * v.Range(axis).step; };
    int64_t differences = 0, labelled = 0;
    for (int slot = 0; slot < 4; ++slot) {
        const LabelVolume& a = *studies[0].volumes[size_t(slot)];
        const LabelVolume& b = *studies[1].volumes[size_t(slot)];
        for (int k = 0; k < dims[2]; ++k)
            for (int j = 0; j < dims[1]; ++j)
                for (int i = 0; i < dims[0]; ++i) {
                    const uint8_t la = a.Labels()[at(a, 0, i)][at(a, 1, j)][at(a, 2, k)];
                    const uint8_t lb = b.Labels()[at(b, 0, i)][at(b, 1, j)][at(b, 2, k)];
                    differences += la != lb;
                    labelled += la != 0;
                    if (slot == 0)
                        differences += a.Grey()[at(a, 0, i)][at(a, 1, j)][at(a, 2, k)] !=
                                       b.Grey()[at(b, 0, i)][at(b, 1, j)][at(b, 2, k)];
                }
    }
    EXPECT_EQ(differences, 0);
    EXPECT_GT(labelled, 0);
    // The GIPL study stores y and z flipped, the NIfTI one in file order: the
    // comparison above is not a comparison of identical grids.
    EXPECT_EQ(gipl0.Range(1).step, -1);
    EXPECT_EQ(nifti0.Range(1).step, 1);
}
