// SurfaceSet::Draw into an off-screen OpenGL context (run under xvfb-run):
// a surface of the demo study shows up lit and in the colour of its codes,
// follows a change of codes without a rebuild, takes its slot's opacity,
// and disappears after Clear.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>

#include "OffscreenGl.h"
#include "VoxData/GiplIO.h"
#include "VoxData/LabelVolume.h"
#include "view3d/MeshArrays.h"
#include "view3d/SurfaceSet.h"

using namespace zepris;
using zepris::test::OffscreenGl;

namespace {

const std::string kDemo = ZEPRIS_DEMO_DIR;

// Label `label` of a demo segmentation painted as `code` into a result volume.
std::unique_ptr<LabelVolume> DemoResult(const char* file, int label, uint8_t code)
{
    GreyDialogFields f;
    ReadGiplHeader((kDemo + "/grey.gipl").c_str(), f);
    LabelVolume owner, seg;
    if (seg.ShareGeometry(owner, {f.dimX, f.dimY, f.dimZ}, {f.flipX, f.flipY, f.flipZ}) != 1 ||
        seg.ReadLabels((kDemo + "/" + file).c_str(), GIPL_HEADER_BYTES) != 1)
        return nullptr;
    auto v = std::make_unique<LabelVolume>();
    v->ResizeAsResult(f.dimX, f.dimY, f.dimZ, 0, 0, 0);
    v->NewCodeScalars();
    uint8_t** const* labels = seg.Labels();
    for (int x = 0; x < f.dimX; ++x)
        for (int y = 0; y < f.dimY; ++y)
            for (int z = 0; z < f.dimZ; ++z)
                v->SetCode(x, y, z, labels[x][y][z] == label ? code : 0);
    v->AttachCodeScalars();
    return v;
}

// The 3D view's lighting, and an orthographic box just around the volume.
void SetUpScene(const LabelVolume& v)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const double m = std::max({v.DimX(), v.DimY(), v.DimZ()}) + 10.0;
    glOrtho(-1.0, v.DimX() + 1.0, -1.0, v.DimY() + 1.0, -m, m);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    ApplySurfaceLighting();
}

struct Picture {
    int64_t lit = 0;      // pixels that are not black
    int64_t redMost = 0;  // lit pixels whose red exceeds green and blue
    int64_t greenMost = 0;
    int maxRed = 0, maxGreen = 0;
    size_t redLevels = 0;  // distinct red values: shading, not a flat fill
};

Picture Draw(const OffscreenGl& gl, const SurfaceSet& set, float a1, float a2, float a3)
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    set.Draw(a1, a2, a3);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    const std::vector<uint8_t> rgb = gl.ReadPixels();
    Picture p;
    std::set<int> reds;
    for (size_t i = 0; i < rgb.size(); i += 3) {
        const int r = rgb[i], g = rgb[i + 1], b = rgb[i + 2];
        if (r + g + b == 0)
            continue;
        ++p.lit;
        p.redMost += r > g && r > b;
        p.greenMost += g > r && g > b;
        p.maxRed = std::max(p.maxRed, r);
        p.maxGreen = std::max(p.maxGreen, g);
        reds.insert(r);
    }
    p.redLevels = reds.size();
    return p;
}

class SurfaceDraw : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!gl.Ok())
            GTEST_SKIP() << "no X display with GLX pbuffers (run under xvfb-run)";
    }
    OffscreenGl gl{200, 200};
};

}  // namespace

TEST_F(SurfaceDraw, DemoSurfaceIsLitInTheColourOfItsCodes)
{
    std::unique_ptr<LabelVolume> brain = DemoResult("user1_seg1.gipl", 1, 64);
    ASSERT_TRUE(brain);
    SurfaceSet set;
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(set.Build(*brain, 1, SurfaceOptions()), 1);
    ::testing::internal::GetCapturedStderr();
    SetUpScene(*brain);

    Picture red = Draw(gl, set, 1.0f, 1.0f, 1.0f);
    EXPECT_GT(red.lit, 200 * 200 / 4);
    EXPECT_GT(red.redMost, red.lit * 99 / 100);
    EXPECT_GT(red.redLevels, 20u);
    EXPECT_GT(red.maxRed, 150);

    // New codes, no rebuild: the next draw is green.
    for (int x = 0; x < brain->DimX(); ++x)
        for (int y = 0; y < brain->DimY(); ++y)
            for (int z = 0; z < brain->DimZ(); ++z)
                if (brain->Codes()[x][y][z])
                    brain->SetCode(x, y, z, 128);
    Picture green = Draw(gl, set, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(green.lit, red.lit);
    EXPECT_GT(green.greenMost, green.lit * 99 / 100);
    EXPECT_EQ(green.redMost, 0);
}

TEST_F(SurfaceDraw, EachSlotTakesItsOpacityAndClearDrawsNothing)
{
    std::unique_ptr<LabelVolume> lesion = DemoResult("user1_seg1.gipl", 2, 64);
    ASSERT_TRUE(lesion);
    SurfaceSet set;
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(set.Build(*lesion, 2, SurfaceOptions()), 1);
    ::testing::internal::GetCapturedStderr();
    SetUpScene(*lesion);

    const Picture opaque = Draw(gl, set, 0.0f, 1.0f, 0.0f);
    EXPECT_GT(opaque.lit, 100);
    EXPECT_EQ(Draw(gl, set, 1.0f, 0.0f, 1.0f).lit, 0);  // slot 2 fully transparent
    // Half transparent: same outline, dimmer (layers blend unsorted, so not
    // exactly half).
    const Picture half = Draw(gl, set, 1.0f, 0.5f, 1.0f);
    EXPECT_EQ(half.lit, opaque.lit);
    EXPECT_GT(half.maxRed, 0);
    EXPECT_LT(half.maxRed, opaque.maxRed - 20);

    set.Clear();
    EXPECT_EQ(Draw(gl, set, 1.0f, 1.0f, 1.0f).lit, 0);
}
