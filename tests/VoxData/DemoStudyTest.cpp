// The demo study generated at build time loads with the readers and has the
// structure the README describes.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>

#include "TestUtil.h"
#include "VoxData/GiplIO.h"
#include "VoxData/LabelVolume.h"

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
