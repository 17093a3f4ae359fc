// The coarse copy of a surface: vertex clustering of a strip mesh.
#include <gtest/gtest.h>

#include <cmath>

#include "view3d/CoarseMesh.h"

namespace zepris {
namespace {

// An n x n grid of vertices at integer (x, y), z = 0, normal +z, made of
// n - 1 strips that zigzag between rows y and y + 1.
SurfaceMesh Plane(int n)
{
    SurfaceMesh mesh;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            mesh.points.insert(mesh.points.end(), {float(x), float(y), 0.0f});
            mesh.normals.insert(mesh.normals.end(), {0.0f, 0.0f, 1.0f});
        }
    mesh.stripStarts.push_back(0);
    for (int y = 0; y + 1 < n; ++y) {
        for (int x = 0; x < n; ++x) {
            mesh.stripIndices.push_back(y * n + x);
            mesh.stripIndices.push_back((y + 1) * n + x);
        }
        mesh.stripStarts.push_back(int64_t(mesh.stripIndices.size()));
    }
    return mesh;
}

TEST(CoarseMesh, CellsOfOneVoxelKeepAUnitGridAsItIs)
{
    const SurfaceMesh plane = Plane(20);
    ASSERT_EQ(StripTriangles(plane), 19 * 38);
    CoarseMesh coarse;
    ClusterMesh(plane, 1.0f, coarse);
    EXPECT_EQ(coarse.PointCount(), 400);
    EXPECT_EQ(coarse.TriangleCount(), 19 * 38);
    // Cluster numbers follow the cells, which follow the points here.
    for (size_t i = 0; i < plane.points.size(); ++i)
        EXPECT_FLOAT_EQ(coarse.points[i], plane.points[i]) << i;
}

TEST(CoarseMesh, CellsOfTwoVoxelsMergeFourVerticesAndDropCollapsedTriangles)
{
    const SurfaceMesh plane = Plane(20);
    CoarseMesh coarse;
    ClusterMesh(plane, 2.0f, coarse);
    // 10 x 10 cells, each the mean of a 2 x 2 block: (2i + 0.5, 2j + 0.5).
    ASSERT_EQ(coarse.PointCount(), 100);
    for (int64_t c = 0; c < coarse.PointCount(); ++c) {
        const float* p = &coarse.points[size_t(c) * 3];
        EXPECT_FLOAT_EQ(std::fmod(p[0], 2.0f), 0.5f) << c;
        EXPECT_FLOAT_EQ(std::fmod(p[1], 2.0f), 0.5f) << c;
        EXPECT_FLOAT_EQ(p[2], 0.0f);
        EXPECT_FLOAT_EQ(coarse.normals[size_t(c) * 3 + 2], 1.0f);
    }
    // Every kept triangle joins three different cells, and the 9 x 9 cell
    // quads of the coarse grid are still covered: about a quarter remains.
    EXPECT_GE(coarse.TriangleCount(), 2 * 9 * 9);
    EXPECT_LT(coarse.TriangleCount(), StripTriangles(plane) / 3);
    for (size_t t = 0; t < coarse.triangles.size(); t += 3) {
        const int32_t a = coarse.triangles[t], b = coarse.triangles[t + 1], c = coarse.triangles[t + 2];
        ASSERT_TRUE(a != b && b != c && a != c) << t;
        for (int32_t v : {a, b, c})
            ASSERT_TRUE(v >= 0 && v < 100);
    }
}

TEST(CoarseMesh, EmptyMeshGivesAnEmptyCopy)
{
    CoarseMesh coarse;
    coarse.triangles = {0, 1, 2};
    ClusterMesh(SurfaceMesh(), 2.0f, coarse);
    EXPECT_TRUE(coarse.Empty());
    EXPECT_EQ(coarse.PointCount(), 0);
}

}  // namespace
}  // namespace zepris
