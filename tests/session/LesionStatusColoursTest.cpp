// The lesion status palette: its colours stay apart for colour-blind
// readers, reach a map's label table, and the 3D view's surfaces get the
// map's codes of their status.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "metrics3d/VolumeFixtures.h"
#include "session/LesionStatusColours.h"

namespace zepris {
namespace {

// sRGB (0..255) seen with a dichromacy, by the full-severity matrices of
// Machado, Oliveira and Fernandes (2009) applied in linear RGB.
void Simulate(const double m[3][3], const unsigned char in[3], double out[3])
{
    double lin[3];
    for (int k = 0; k < 3; ++k) {
        const double c = in[k] / 255.0;
        lin[k] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    }
    for (int r = 0; r < 3; ++r) {
        double l = m[r][0] * lin[0] + m[r][1] * lin[1] + m[r][2] * lin[2];
        l = std::min(1.0, std::max(0.0, l));
        out[r] = 255.0 * (l <= 0.0031308 ? 12.92 * l : 1.055 * std::pow(l, 1 / 2.4) - 0.055);
    }
}

TEST(LesionStatusColours, StayApartForEveryKindOfColourVision)
{
    const double kVision[4][3][3] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}},
        {{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}},
        {{1.255528, -0.076749, -0.178779}, {-0.078411, 0.930809, 0.147602}, {0.004733, 0.691367, 0.303900}},
    };
    const char* kNames[4] = {"normal", "protanopia", "deuteranopia", "tritanopia"};
    const auto& palette = LesionStatusPalette();
    ASSERT_EQ(palette.size(), 5u);
    for (int v = 0; v < 4; ++v)
        for (size_t i = 0; i < palette.size(); ++i)
            for (size_t j = i + 1; j < palette.size(); ++j) {
                double a[3], b[3];
                Simulate(kVision[v], palette[i].rgb, a);
                Simulate(kVision[v], palette[j].rgb, b);
                const double d = std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
                EXPECT_GT(d, 40.0) << kNames[v] << ": " << palette[i].name << " and " << palette[j].name;
            }
    // A red and a green of the same lightness, as a negative control: the
    // simulation must bring such a pair together.
    const unsigned char red[3] = {200, 80, 60}, green[3] = {110, 140, 60};
    double a[3], b[3];
    Simulate(kVision[2], red, a);
    Simulate(kVision[2], green, b);
    EXPECT_LT(std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]), 40.0);
}

TEST(LesionStatusColours, GoIntoTheMapsLabelTableAndTheSurfaceTable)
{
    auto map = test::MakeLabels(2, 2, 2, [](int, int, int) { return 0; });
    ApplyLesionStatusColours(*map);
    float table[256][3];
    LesionStatusSurfaceTable(table);
    for (const LesionStatusColour& c : LesionStatusPalette()) {
        unsigned char rgb[3];
        char name[201];
        ASSERT_EQ(map->GetLabelEntry(c.code, rgb, name), 1);
        EXPECT_EQ(std::memcmp(rgb, c.rgb, 3), 0) << c.name;
        EXPECT_EQ(std::string(name).rfind(c.name, 0), 0u) << name;
        for (int k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(table[c.code][k], c.rgb[k] / 255.0f);
    }
    unsigned char six[3];
    char name[201];
    ASSERT_EQ(map->GetLabelEntry(6, six, name), 1);
    EXPECT_EQ(six[0], 255);  // the default table's label 6 (magenta) is left alone
    EXPECT_EQ(six[1], 0);
}

TEST(LesionStatusColours, EachSurfaceHoldsTheVoxelsOfItsStatus)
{
    // Along x: codes 0..5, then 1 again.
    const int codes[7] = {0, 1, 2, 3, 4, 5, 1};
    auto map = test::MakeLabels(7, 2, 3, [&](int x, int, int) { return codes[x]; });
    auto result = test::MakeResult(7, 2, 3);
    const struct {
        int slot;
        std::vector<int> onAlongX;
    } cases[] = {{1, {1, 4, 6}}, {2, {2}}, {3, {3}}};
    for (const auto& c : cases) {
        EXPECT_EQ(PaintLesionStatus(*map, LesionSurfaceCodes(c.slot), *result), int64_t(c.onAlongX.size()) * 6)
            << c.slot;
        for (int x = 0; x < 7; ++x) {
            const bool on = std::find(c.onAlongX.begin(), c.onAlongX.end(), x) != c.onAlongX.end();
            EXPECT_EQ(result->Codes()[x][1][2], on ? codes[x] : 0) << c.slot << " " << x;
            EXPECT_EQ(test::ScalarAt(*result, x, 1, 2), on ? 255 : 0) << c.slot << " " << x;
        }
        EXPECT_EQ(result->GetImageData()->scalars, result->CodeScalars());
    }
    EXPECT_TRUE(LesionSurfaceCodes(4).empty());
    auto other = test::MakeResult(7, 2, 4);
    EXPECT_EQ(PaintLesionStatus(*map, LesionSurfaceCodes(1), *other), -1);
}

}  // namespace
}  // namespace zepris
