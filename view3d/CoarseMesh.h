// A coarse copy of a surface for drawing while the scene is being turned,
// moved or zoomed: the vertices are merged per cubic cell of a grid (vertex
// clustering), so a large surface is drawn with a fraction of its triangles
// during a drag, and in full again when the mouse is released.
//
// Each occupied cell becomes one vertex at the mean position of the cell's
// vertices, with the normalised sum of their normals.  A triangle of the
// strips is kept when its three vertices fall into three different cells;
// the others collapse and are dropped.  Positions are in voxel units, as the
// surfaces' are, so the coarse vertex is coloured from the result codes like
// any other vertex.  No OpenGL here.
#pragma once

#include <cstdint>
#include <vector>

#include "view3d/SurfaceSet.h"

namespace zepris {

struct CoarseMesh {
    std::vector<float> points;       // x, y, z per vertex
    std::vector<float> normals;      // unit normals, x, y, z per vertex
    std::vector<int32_t> triangles;  // three vertex indices per triangle

    bool Empty() const { return triangles.empty(); }
    int64_t PointCount() const { return int64_t(points.size() / 3); }
    int64_t TriangleCount() const { return int64_t(triangles.size() / 3); }
    void Clear();
};

// The coarse copy of `mesh` with cells of `cell` voxels (a cell below one
// voxel counts as one).  An empty mesh gives an empty copy.
void ClusterMesh(const SurfaceMesh& mesh, float cell, CoarseMesh& out);

// Triangles of the strips of a mesh: the sum of (length - 2).
int64_t StripTriangles(const SurfaceMesh& mesh);

}  // namespace zepris
