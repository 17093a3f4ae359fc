#include "view3d/SurfaceColor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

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
        {0, 0.0f, 0.0f, 0.0f},   {32, 0.75f, 0.0f, 0.0f},   {64, 1.0f, 0.0f, 0.0f},  {96, 0.75f, 0.75f, 0.0f},
        {128, 0.0f, 1.0f, 0.0f}, {160, 0.0f, 0.75f, 0.75f}, {192, 0.0f, 0.0f, 1.0f}, {255, 0.0f, 0.0f, 0.0310059f},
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

// Every position in and around a small grid of random codes, against a
// plain reference of the rule; the batch lookup gives the same codes.
TEST(VertexCode, MatchesTheRuleEverywhereAndInBatch)
{
    const int d[3] = {6, 5, 7};
    LabelVolume volume;
    ASSERT_EQ(volume.ResizeAsResult(d[0], d[1], d[2], 0, 0, 0), 1);
    uint32_t seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    for (int x = 0; x < d[0]; ++x)
        for (int y = 0; y < d[1]; ++y)
            for (int z = 0; z < d[2]; ++z)
                volume.SetCode(x, y, z, next() % 3 == 0 ? uint8_t(1 + next() % 255) : 0);

    auto reference = [&](float px, float py, float pz) -> int {
        const int v[3] = {int(px + 0.5f), int(py + 0.5f), int(pz + 0.5f)};
        const int order[7][3] = {{0, 0, 0}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
        for (const auto& o : order) {
            const int i = v[0] + o[0], j = v[1] + o[1], k = v[2] + o[2];
            if (i < 0 || j < 0 || k < 0 || i >= d[0] || j >= d[1] || k >= d[2])
                continue;
            if (volume.Codes()[i][j][k])
                return volume.Codes()[i][j][k];
        }
        return 0;
    };
    std::vector<float> points;
    for (float x = -1.25f; x <= d[0] + 0.5f; x += 0.5f)
        for (float y = -1.25f; y <= d[1] + 0.5f; y += 0.5f)
            for (float z = -1.25f; z <= d[2] + 0.5f; z += 0.5f)
                points.insert(points.end(), {x, y, z});
    const size_t n = points.size() / 3;
    std::vector<uint8_t> batch(n);
    VertexCodes(volume, points.data(), n, batch.data());
    int coloured = 0;
    for (size_t i = 0; i < n; ++i) {
        const float* p = &points[i * 3];
        const int expected = reference(p[0], p[1], p[2]);
        ASSERT_EQ(VertexCode(volume, p[0], p[1], p[2]), expected) << p[0] << ", " << p[1] << ", " << p[2];
        ASSERT_EQ(batch[i], expected);
        coloured += expected != 0;
    }
    EXPECT_GT(coloured, int(n) / 2);  // the comparison saw codes, not just zeros
}
