// SurfaceRenderer into an off-screen OpenGL context (run under xvfb-run):
// its frames show exactly what SurfaceSet::Draw shows, and what the strips
// sent point by point show, also after the codes, an opacity or the surfaces
// change, making the colours again only after a change; the coarse copy for
// drags looks like the surface with far fewer triangles.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "OffscreenGl.h"
#include "VoxData/GiplIO.h"
#include "VoxData/LabelVolume.h"
#include "view3d/MeshArrays.h"
#include "view3d/SurfaceColor.h"
#include "view3d/SurfaceRenderer.h"
#include "view3d/SurfaceSet.h"

using namespace zepris;
using zepris::test::OffscreenGl;

namespace {

const std::string kDemo = ZEPRIS_DEMO_DIR;

// Labels 1 (brain) and 2 (lesion) of user1_seg1 painted as codes 64 and 192.
std::unique_ptr<LabelVolume> DemoResult()
{
    GreyDialogFields f;
    ReadGiplHeader((kDemo + "/grey.gipl").c_str(), f);
    LabelVolume owner, seg;
    if (seg.ShareGeometry(owner, {f.dimX, f.dimY, f.dimZ}, {f.flipX, f.flipY, f.flipZ}) != 1 ||
        seg.ReadLabels((kDemo + "/user1_seg1.gipl").c_str(), GIPL_HEADER_BYTES) != 1)
        return nullptr;
    auto v = std::make_unique<LabelVolume>();
    v->ResizeAsResult(f.dimX, f.dimY, f.dimZ, 0, 0, 0);
    v->NewCodeScalars();
    uint8_t** const* labels = seg.Labels();
    for (int x = 0; x < f.dimX; ++x)
        for (int y = 0; y < f.dimY; ++y)
            for (int z = 0; z < f.dimZ; ++z) {
                const uint8_t l = labels[x][y][z];
                v->SetCode(x, y, z, l == 1 ? 64 : l == 2 ? 192 : 0);
            }
    v->AttachCodeScalars();
    return v;
}

// The view's lights; an orthographic box around the volume, turned so that
// the surface shows several sides.
void SetUpScene(const LabelVolume& v)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const double m = std::max({v.DimX(), v.DimY(), v.DimZ()}) + 10.0;
    glOrtho(-m * 0.1, m * 1.1, -m * 0.1, m * 1.1, -2 * m, 2 * m);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    ApplySurfaceLighting();
    const double c[3] = {v.DimX() / 2.0, v.DimY() / 2.0, v.DimZ() / 2.0};
    glTranslated(c[0], c[1], c[2]);
    glRotatef(35.0f, 1.0f, 0.3f, 0.0f);
    glTranslated(-c[0], -c[1], -c[2]);
}

class SurfaceRendererTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!gl.Ok())
            GTEST_SKIP() << "no X display with GLX pbuffers (run under xvfb-run)";
        volume = DemoResult();
        ASSERT_TRUE(volume);
        ::testing::internal::CaptureStderr();
        ASSERT_EQ(set.Build(*volume, 1, SurfaceOptions()), 1);
        ::testing::internal::GetCapturedStderr();
        SetUpScene(*volume);
    }
    void TearDown() override { list.Release(); }

    std::vector<uint8_t> Immediate(float a1, float a2, float a3)
    {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        set.Draw(a1, a2, a3);
        return gl.ReadPixels();
    }
    // The strips sent point by point, each point with its code's colour.
    std::vector<uint8_t> Strips(float alpha)
    {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        const SurfaceMesh& mesh = set.Slot(1);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        for (size_t s = 0; s + 1 < mesh.stripStarts.size(); ++s) {
            glBegin(GL_TRIANGLE_STRIP);
            for (int64_t i = mesh.stripStarts[s]; i < mesh.stripStarts[s + 1]; ++i) {
                const size_t j = size_t(mesh.stripIndices[size_t(i)]);
                const float* p = &mesh.points[j * 3];
                const float* rgb = set.ColorEntry(VertexCode(*volume, p[0], p[1], p[2]));
                glColor4f(rgb[0], rgb[1], rgb[2], alpha);
                glNormal3fv(&mesh.normals[j * 3]);
                glVertex3fv(p);
            }
            glEnd();
        }
        glDisable(GL_BLEND);
        return gl.ReadPixels();
    }
    std::vector<uint8_t> Listed(uint64_t generation, float a1, float a2, float a3, bool coarse = false)
    {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (coarse)
            list.DrawCoarse(set, generation, a1, a2, a3);
        else
            list.Draw(set, generation, a1, a2, a3);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        return gl.ReadPixels();
    }
    void Recode(uint8_t from, uint8_t to)
    {
        for (int x = 0; x < volume->DimX(); ++x)
            for (int y = 0; y < volume->DimY(); ++y)
                for (int z = 0; z < volume->DimZ(); ++z)
                    if (volume->Codes()[x][y][z] == from)
                        volume->SetCode(x, y, z, to);
    }
    static int64_t Lit(const std::vector<uint8_t>& rgb)
    {
        int64_t lit = 0;
        for (size_t i = 0; i < rgb.size(); i += 3)
            lit += rgb[i] + rgb[i + 1] + rgb[i + 2] != 0;
        return lit;
    }

    OffscreenGl gl{200, 200};
    std::unique_ptr<LabelVolume> volume;
    SurfaceSet set;
    SurfaceRenderer list;
};

}  // namespace

TEST_F(SurfaceRendererTest, DrawsExactlyWhatTheSurfacesDrawAndFollowsEveryChange)
{
    const std::vector<uint8_t> first = Immediate(1, 1, 1);
    ASSERT_GT(Lit(first), 200 * 200 / 8);
    EXPECT_EQ(Strips(1.0f), first);
    EXPECT_EQ(Strips(0.5f), Immediate(0.5f, 1, 1));
    // The colours are made at the first frame and kept while nothing changes.
    EXPECT_EQ(Listed(1, 1, 1, 1), first);
    EXPECT_EQ(list.ColourRebuilds(), 1u);
    EXPECT_EQ(Listed(1, 1, 1, 1), first);
    EXPECT_EQ(Listed(1, 1, 1, 1), first);
    EXPECT_EQ(list.ColourRebuilds(), 1u);

    // New codes: the same picture as a direct draw of the new codes, at once.
    Recode(64, 128);
    const std::vector<uint8_t> green = Immediate(1, 1, 1);
    ASSERT_NE(green, first);
    EXPECT_EQ(Listed(1, 1, 1, 1), green);
    EXPECT_EQ(Listed(1, 1, 1, 1), green);
    EXPECT_EQ(list.ColourRebuilds(), 2u);

    // The surface in slot 2, its opacity changing at every frame (a roller
    // being dragged): new colours at every frame, none once it stops.
    ::testing::internal::CaptureStderr();
    set.Clear();
    ASSERT_EQ(set.Build(*volume, 2, SurfaceOptions()), 1);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(Listed(2, 1, 0.3f, 1), Immediate(1, 0.3f, 1));
    EXPECT_EQ(Listed(2, 1, 0.6f, 1), Immediate(1, 0.6f, 1));
    EXPECT_EQ(Listed(2, 1, 0.9f, 1), Immediate(1, 0.9f, 1));
    EXPECT_EQ(list.ColourRebuilds(), 5u);
    EXPECT_EQ(Listed(2, 1, 0.9f, 1), Immediate(1, 0.9f, 1));
    EXPECT_EQ(list.ColourRebuilds(), 5u);

    // Cleared: nothing drawn.
    set.Clear();
    EXPECT_EQ(Lit(Listed(3, 1, 1, 1)), 0);
    EXPECT_EQ(Lit(Listed(3, 1, 1, 1)), 0);

    // A new context: Forget, and the frames start over.
    list.Forget();
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(set.Build(*volume, 1, SurfaceOptions()), 1);
    ::testing::internal::GetCapturedStderr();
    const std::vector<uint8_t> rebuilt = Immediate(1, 1, 1);
    EXPECT_EQ(Listed(4, 1, 1, 1), rebuilt);
    EXPECT_EQ(Listed(4, 1, 1, 1), rebuilt);
    EXPECT_EQ(Listed(4, 1, 1, 1), rebuilt);
}

TEST_F(SurfaceRendererTest, CoarseCopyForDragsOnlyAboveTheThreshold)
{
    const std::vector<uint8_t> full = Immediate(1, 1, 1);
    // The demo surface is small: drawn in full during drags as well.
    EXPECT_EQ(Listed(1, 1, 1, 1, true), full);
    EXPECT_EQ(Listed(1, 1, 1, 1, true), full);
    EXPECT_TRUE(list.Coarse(1).Empty());

    // Above the threshold: a quarter of the triangles or less, the same
    // outline within a few per cent, the same colours.
    list.SetCoarseAbove(0);
    const std::vector<uint8_t> coarse = Listed(2, 1, 1, 1, true);
    ASSERT_FALSE(list.Coarse(1).Empty());
    EXPECT_EQ(Listed(2, 1, 1, 1, true), coarse);  // from the colours kept
    EXPECT_LT(list.Coarse(1).TriangleCount(), StripTriangles(set.Slot(1)) / 3);
    EXPECT_NEAR(double(Lit(coarse)), double(Lit(full)), Lit(full) * 0.03);
    int64_t redMost = 0;
    for (size_t i = 0; i < coarse.size(); i += 3)
        redMost += coarse[i] > coarse[i + 1] && coarse[i] > coarse[i + 2];
    EXPECT_GT(redMost, Lit(coarse) * 95 / 100);
    // Its colours follow the codes too.
    Recode(64, 128);
    const std::vector<uint8_t> green = Listed(2, 1, 1, 1, true);
    int64_t greenMost = 0;
    for (size_t i = 0; i < green.size(); i += 3)
        greenMost += green[i + 1] > green[i] && green[i + 1] > green[i + 2];
    EXPECT_GT(greenMost, Lit(green) * 95 / 100);
}
