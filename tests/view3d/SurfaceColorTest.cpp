#include "view3d/SurfaceColor.h"

#include <gtest/gtest.h>

#include "VoxData/LabelVolume.h"

using namespace zepris;

TEST(SurfaceColor, TableBlendsRedGreenBlue)
{
    float table[256][3];
    BuildColorTable(table);
    struct Case {
        int code;
        float r, g, b;
    } cases[] = {
        {0, 0.0f, 0.0f, 0.0f},     {32, 0.75f, 0.0f, 0.0f},    {64, 1.0f, 0.0f, 0.0f},
        {96, 0.75f, 0.75f, 0.0f},  {128, 0.0f, 1.0f, 0.0f},    {160, 0.0f, 0.75f, 0.75f},
        {192, 0.0f, 0.0f, 1.0f},   {255, 0.0f, 0.0f, 0.0310059f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(table[c.code][0], c.r, 1e-6) << "code " << c.code;
        EXPECT_NEAR(table[c.code][1], c.g, 1e-6) << "code " << c.code;
        EXPECT_NEAR(table[c.code][2], c.b, 1e-6) << "code " << c.code;
    }
    for (int i = 0; i < 256; ++i)
        for (int a = 0; a < 3; ++a) {
            EXPECT_GE(table[i][a], 0.0f);
            EXPECT_LE(table[i][a], 1.0f);
        }
}

class VertexCodeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(volume.ResizeAsResult(5, 5, 5, 0, 0, 0), 1);
        ASSERT_EQ(volume.NewCodeScalars(), 1);
        volume.AttachCodeScalars();
    }
    LabelVolume volume;
};

TEST_F(VertexCodeTest, VoxelThenSixNeighboursInOrder)
{
    EXPECT_EQ(VertexCode(volume, 2.0f, 2.0f, 2.0f), 0);  // everything 0: black

    // Each neighbour alone colours a vertex on the empty centre voxel.
    const int offsets[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const auto& o : offsets) {
        volume.SetCode(2 + o[0], 2 + o[1], 2 + o[2], 64);
        EXPECT_EQ(VertexCode(volume, 2.0f, 2.0f, 2.0f), 64) << o[0] << o[1] << o[2];
        volume.SetCode(2 + o[0], 2 + o[1], 2 + o[2], 0);
    }
    // A diagonal neighbour does not count.
    volume.SetCode(3, 3, 2, 64);
    EXPECT_EQ(VertexCode(volume, 2.0f, 2.0f, 2.0f), 0);

    // Order: the voxel itself, then x+1, x-1, y+1, y-1, z+1, z-1.
    const int codes[6] = {10, 20, 30, 40, 50, 60};
    for (int i = 0; i < 6; ++i)
        volume.SetCode(2 + offsets[i][0], 2 + offsets[i][1], 2 + offsets[i][2], uint8_t(codes[i]));
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(VertexCode(volume, 2.0f, 2.0f, 2.0f), codes[i]);
        volume.SetCode(2 + offsets[i][0], 2 + offsets[i][1], 2 + offsets[i][2], 0);
    }
    volume.SetCode(2, 2, 2, 192);
    volume.SetCode(3, 2, 2, 64);
    EXPECT_EQ(VertexCode(volume, 2.0f, 2.0f, 2.0f), 192);
}

TEST_F(VertexCodeTest, RoundsToNearestVoxelAndSkipsOutsideNeighbours)
{
    volume.SetCode(2, 1, 4, 128);
    // x 1.49 -> voxel 1 whose x+1 neighbour is the coded voxel; 2.49 -> 2.
    EXPECT_EQ(VertexCode(volume, 1.49f, 1.0f, 4.0f), 128);
    EXPECT_EQ(VertexCode(volume, 2.49f, 1.0f, 4.0f), 128);
    EXPECT_EQ(VertexCode(volume, 3.5f, 1.0f, 4.0f), 0);  // voxel 4: two steps away
    EXPECT_EQ(VertexCode(volume, 0.4f, 1.0f, 4.0f), 0);  // voxel 0; its x-1 neighbour is outside
    // Last z layer: the z+1 neighbour is outside the grid and skipped.
    EXPECT_EQ(VertexCode(volume, 2.0f, 1.0f, 4.4f), 128);
    // A vertex just outside the grid still sees its neighbour inside.
    EXPECT_EQ(VertexCode(volume, 2.0f, 1.0f, 4.6f), 128);
    EXPECT_EQ(VertexCode(volume, 2.0f, 1.0f, 6.0f), 0);
    EXPECT_EQ(VertexCode(volume, 1e30f, 1.0f, 4.0f), 0);

    LabelVolume noCodes;
    EXPECT_EQ(VertexCode(noCodes, 2.0f, 1.0f, 4.0f), 0);
}
