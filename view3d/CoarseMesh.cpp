/*
 * Thins a surface made of triangle strips into an indexed triangle list by merging the points that
 * share a grid cell. ClusterMesh numbers the occupied cells, averages the points and normals of
 * each, then rewrites the strip triangles with cluster numbers as vertex indices. StripTriangles
 * gives the triangle count of the full mesh, which lets a caller decide whether thinning is
 * worthwhile.
 */
#include "view3d/CoarseMesh.h"

#include <algorithm>
#include <cmath>

namespace zepris {

void CoarseMesh::Clear()
{
    points.clear();
    normals.clear();
    triangles.clear();
}

int64_t StripTriangles(const SurfaceMesh& mesh)
{
    int64_t total = 0;
    // Strip s runs from stripStarts[s] up to stripStarts[s + 1]. Five indices make 3 triangles; a
    // strip with fewer than 3 counts as 0, not as a negative number.
    for (size_t s = 0; s + 1 < mesh.stripStarts.size(); ++s)
        total += std::max<int64_t>(0, mesh.stripStarts[s + 1] - mesh.stripStarts[s] - 2);
    return total;
}

void ClusterMesh(const SurfaceMesh& mesh, float cell, CoarseMesh& out)
{
    out.Clear();
    const size_t n = size_t(mesh.PointCount());
    if (n == 0 || mesh.Empty())
        return;
    const double size = cell >= 1.0f ? double(cell) : 1.0;

    // The cells over the bounding box of the points, numbered x fastest.
    double low[3], high[3];
    for (int a = 0; a < 3; ++a)
        low[a] = high[a] = mesh.points[size_t(a)];
    for (size_t i = 0; i < n; ++i)
        for (int a = 0; a < 3; ++a) {
            low[a] = std::min(low[a], double(mesh.points[i * 3 + a]));
            high[a] = std::max(high[a], double(mesh.points[i * 3 + a]));
        }
    int64_t cells[3];
    // The added 1 gives the highest point a cell of its own range: an extent of 8 with size 4
    // needs cells 0, 1 and 2.
    for (int a = 0; a < 3; ++a)
        cells[a] = int64_t(std::floor((high[a] - low[a]) / size)) + 1;
    auto cellOf = [&](size_t i) {
        int64_t c[3];
        for (int a = 0; a < 3; ++a)
            c[a] = std::min(cells[a] - 1, int64_t(std::floor((mesh.points[i * 3 + a] - low[a]) / size)));
        return c[0] + cells[0] * (c[1] + cells[1] * c[2]);
    };

    // Cluster number of each point: the points sorted by cell, numbered per
    // cell (memory in proportion to the points, not to the box).
    std::vector<std::pair<int64_t, int32_t>> keyed(n);
    for (size_t i = 0; i < n; ++i)
        keyed[i] = {cellOf(i), int32_t(i)};
    // Sorting brings equal cells together, so a change of key starts a new cluster: keys 4, 4, 9,
    // 12 become clusters 0, 0, 1, 2. The numbers have no gaps, so k is the last one plus 1 and no
    // count is 0 in the division below.
    std::sort(keyed.begin(), keyed.end());
    std::vector<int32_t> cluster(n);
    int32_t clusters = 0;
    for (size_t j = 0; j < n; ++j) {
        if (j > 0 && keyed[j].first != keyed[j - 1].first)
            ++clusters;
        cluster[size_t(keyed[j].second)] = clusters;
    }
    const size_t k = size_t(clusters) + 1;
    std::vector<double> sums(k * 3, 0.0), normals(k * 3, 0.0);
    std::vector<int32_t> counts(k, 0);
    const bool haveNormals = mesh.normals.size() == n * 3;
    for (size_t i = 0; i < n; ++i) {
        const size_t c = size_t(cluster[i]);
        ++counts[c];
        for (int a = 0; a < 3; ++a) {
            sums[c * 3 + a] += mesh.points[i * 3 + a];
            if (haveNormals)
                normals[c * 3 + a] += mesh.normals[i * 3 + a];
        }
    }

    out.points.resize(k * 3);
    out.normals.resize(k * 3);
    for (size_t c = 0; c < k; ++c) {
        const double* s = &sums[c * 3];
        const double* v = &normals[c * 3];
        const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        for (int a = 0; a < 3; ++a) {
            out.points[c * 3 + a] = float(s[a] / counts[c]);
            // Without input normals, or when those of a cell cancel out, the sum has no direction
            // and (0, 0, 1) stands in.
            out.normals[c * 3 + a] = length > 0.0 ? float(v[a] / length) : (a == 2 ? 1.0f : 0.0f);
        }
    }

    for (size_t s = 0; s + 1 < mesh.stripStarts.size(); ++s)
        for (int64_t i = mesh.stripStarts[s] + 2; i < mesh.stripStarts[s + 1]; ++i) {
            const int32_t a = cluster[size_t(mesh.stripIndices[size_t(i - 2)])];
            const int32_t b = cluster[size_t(mesh.stripIndices[size_t(i - 1)])];
            const int32_t c = cluster[size_t(mesh.stripIndices[size_t(i)])];
            // When every triangle collapses, the points remain but the list is empty, and Empty()
            // reports the mesh as empty.
            if (a == b || b == c || a == c)
                continue;
            out.triangles.push_back(a);
            out.triangles.push_back(b);
            out.triangles.push_back(c);
        }
}

}  // namespace zepris
