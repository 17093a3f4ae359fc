#include "Surfels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <numeric>
#include <vector>

#include "DistanceTransform.h"
#include "Workers.h"

namespace zepris::evaluation {
namespace {

struct Edge {
    int a, b;  // corner codes (bit dx + 2 dy + 4 dz)
};

// The 12 edges of the cube, by index.
const std::array<Edge, 12>& Edges()
{
    static const std::array<Edge, 12> edges = {
        {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3}, {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}}};
    return edges;
}

int EdgeIndex(int a, int b)
{
    const std::array<Edge, 12>& e = Edges();
    for (int i = 0; i < 12; ++i)
        if ((e[size_t(i)].a == a && e[size_t(i)].b == b) || (e[size_t(i)].a == b && e[size_t(i)].b == a))
            return i;
    return -1;
}

// The corners of each face in order around it.
constexpr int kFaces[6][4] = {
    {0, 2, 6, 4}, {1, 3, 7, 5},  // x = 0, x = 1
    {0, 1, 5, 4}, {2, 3, 7, 6},  // y = 0, y = 1
    {0, 1, 3, 2}, {4, 5, 7, 6},  // z = 0, z = 1
};

struct Vec {
    double x, y, z;
};

Vec Midpoint(int edge, const double s[3])
{
    const Edge& e = Edges()[size_t(edge)];
    auto coordinate = [&](int bit) { return 0.5 * (((e.a >> bit) & 1) + ((e.b >> bit) & 1)); };
    return {coordinate(0) * s[0], coordinate(1) * s[1], coordinate(2) * s[2]};
}

}  // namespace

double SurfelArea(int code, const double spacing[3])
{
    if (code <= 0 || code >= 255)
        return 0.0;
    // The surface between the two sides does not depend on which side is
    // called inside: take the side of at most four voxels.
    int count = 0;
    for (int corner = 0; corner < 8; ++corner)
        count += (code >> corner) & 1;
    if (count > 4)
        code = 255 - code;
    auto inside = [&](int corner) { return (code >> corner) & 1; };
    // Each crossing edge meets two faces, so it has two neighbours along
    // the surface: the patches are the cycles of this graph.
    std::array<std::vector<int>, 12> next;
    for (const auto& face : kFaces) {
        int crossing[4], n = 0;
        for (int k = 0; k < 4; ++k)
            if (inside(face[k]) != inside(face[(k + 1) % 4]))
                crossing[n++] = k;
        auto join = [&](int k0, int k1) {
            const int e0 = EdgeIndex(face[k0], face[(k0 + 1) % 4]);
            const int e1 = EdgeIndex(face[k1], face[(k1 + 1) % 4]);
            next[size_t(e0)].push_back(e1);
            next[size_t(e1)].push_back(e0);
        };
        if (n == 2) {
            join(crossing[0], crossing[1]);
        } else if (n == 4) {
            // Two inside corners on a diagonal: cut each off alone, by the
            // two face edges that meet at it.
            for (int k = 0; k < 4; ++k)
                if (inside(face[k]))
                    join((k + 3) % 4, k);
        }
    }
    double area = 0.0;
    std::array<bool, 12> seen{};
    for (int start = 0; start < 12; ++start) {
        if (seen[size_t(start)] || next[size_t(start)].empty())
            continue;
        // The patch's midpoints in order around it, each with the inside
        // corner of its edge.
        int cycle[12], innerOf[12], n = 0;
        int previous = -1, at = start;
        do {
            seen[size_t(at)] = true;
            const Edge& e = Edges()[size_t(at)];
            innerOf[n] = inside(e.a) ? e.a : e.b;
            cycle[n++] = at;
            const int to = next[size_t(at)][0] != previous ? next[size_t(at)][0] : next[size_t(at)][1];
            previous = at;
            at = to;
        } while (at != start);
        // How many of the patch's inside corners neighbour each one.
        auto neighbours = [&](int corner) {
            int count = 0;
            for (int other = 0; other < 8; ++other)
                if (inside(other) && ((corner ^ other) == 1 || (corner ^ other) == 2 || (corner ^ other) == 4))
                    ++count;
            return count;
        };
        int apex = 0;
        if (n == 5) {
            // Three corners in an L: from a neighbour (along the patch) of
            // the midpoint at the L's middle corner.
            for (int k = 0; k < n; ++k)
                if (neighbours(innerOf[k]) == 2)
                    apex = (k + 1) % n;
        } else if (n == 6) {
            // Four corners: around one corner (flat, any fan will do) or a
            // path along all three axes, fanned from a midpoint at an end
            // of the path on an edge parallel to the path's middle step.
            int middle[2], m = 0;
            for (int corner = 0; corner < 8; ++corner)
                if (inside(corner) && neighbours(corner) == 2 && m < 2)
                    middle[m++] = corner;
            if (m == 2) {
                const int step = middle[0] ^ middle[1];
                for (int k = 0; k < n; ++k) {
                    const Edge& e = Edges()[size_t(cycle[k])];
                    if (neighbours(innerOf[k]) == 1 && (e.a ^ e.b) == step)
                        apex = k;
                }
            }
        }
        // The fan of triangles from the apex.
        const Vec p = Midpoint(cycle[apex], spacing);
        for (int i = 1; i + 1 < n; ++i) {
            const Vec q = Midpoint(cycle[(apex + i) % n], spacing), r = Midpoint(cycle[(apex + i + 1) % n], spacing);
            const Vec u{q.x - p.x, q.y - p.y, q.z - p.z}, v{r.x - p.x, r.y - p.y, r.z - p.z};
            const Vec c{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
            area += 0.5 * std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z);
        }
    }
    return area;
}

namespace {

// Marks the voxels of {v in labels} in the box with `bit` in `grid`, laid
// out x fastest over the box grown by one voxel on every side.
template <class T, class In>
void ReadBox(const LabelView& v, In in, uint8_t bit, const VoxelBox& box, const int g[3], std::vector<uint8_t>& grid)
{
    const T* data = static_cast<const T*>(v.data);
    for (int z = box.lo[2]; z < box.hi[2]; ++z)
        for (int y = box.lo[1]; y < box.hi[1]; ++y) {
            uint8_t* row = grid.data() +
                           (size_t(z - box.lo[2] + 1) * size_t(g[1]) + size_t(y - box.lo[1] + 1)) * size_t(g[0]) + 1 -
                           size_t(box.lo[0]);
            const T* values = data + v.Offset(0, y, z);
            for (int x = box.lo[0]; x < box.hi[0]; ++x)
                if (in(int64_t(values[x * v.strides[0]])))
                    row[x] |= bit;
        }
}

void Read(const LabelView& v, const LabelSet& labels, uint8_t bit, const VoxelBox& box, const int g[3],
          std::vector<uint8_t>& grid)
{
    WithLabelType(v.type, [&](auto zero) {
        using T = decltype(zero);
        if (labels.size() == 1)
            ReadBox<T>(v, OneLabel{labels[0]}, bit, box, g, grid);
        else
            ReadBox<T>(v, AnyLabel{&labels}, bit, box, g, grid);
    });
}

// The areas of the 256 codes at `spacing`, kept per thread for the last
// spacing asked (the pairs of a lesion-wise evaluation share one).
const double* AreaTable(const double spacing[3])
{
    thread_local double table[256];
    thread_local double tableSpacing[3] = {0, 0, 0};
    if (spacing[0] != tableSpacing[0] || spacing[1] != tableSpacing[1] || spacing[2] != tableSpacing[2]) {
        for (int code = 0; code < 256; ++code)
            table[code] = SurfelArea(code, spacing);
        for (int k = 0; k < 3; ++k)
            tableSpacing[k] = spacing[k];
    }
    return table;
}

void Sorted(std::vector<double>& distances, std::vector<double>& areas)
{
    std::vector<size_t> order(distances.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return distances[a] != distances[b] ? distances[a] < distances[b] : areas[a] < areas[b];
    });
    std::vector<double> d(order.size()), w(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        d[i] = distances[order[i]];
        w[i] = areas[order[i]];
    }
    distances.swap(d);
    areas.swap(w);
}

}  // namespace

bool ComputeSurfelDistances(const LabelView& ref, const LabelView& test, const LabelSet& labels, const VoxelBox& box,
                            int workers, SurfaceDistances& out, const std::atomic<bool>* cancel)
{
    out = SurfaceDistances();
    if (box.Empty())
        return true;
    try {
        // Voxels of the box with one voxel of outside around it (x fastest),
        // then one cube per corner shared by 8 of them.
        const int g[3] = {box.hi[0] - box.lo[0] + 2, box.hi[1] - box.lo[1] + 2, box.hi[2] - box.lo[2] + 2};
        const int c[3] = {g[0] - 1, g[1] - 1, g[2] - 1};
        std::vector<uint8_t> grid(size_t(g[0]) * size_t(g[1]) * size_t(g[2]), 0);
        Read(ref, labels, 1, box, g, grid);
        Read(test, labels, 2, box, g, grid);
        if (Cancelled(cancel))
            return false;
        const double* areaOf = AreaTable(ref.spacing);
        const size_t cubes = size_t(c[0]) * size_t(c[1]) * size_t(c[2]);
        std::vector<uint8_t> surfels(cubes, 0);
        std::vector<int64_t> at[2];
        std::vector<double> areas[2];
        // Cubes in the grid's order (x fastest); the cube mask the transform
        // reads is laid out z fastest.
        const size_t gx = size_t(g[0]), gxy = size_t(g[0]) * size_t(g[1]);
        for (int z = 0; z < c[2]; ++z) {
            if (Cancelled(cancel))
                return false;
            for (int y = 0; y < c[1]; ++y) {
                const uint8_t* r00 = grid.data() + size_t(z) * gxy + size_t(y) * gx;
                const uint8_t *r10 = r00 + gx, *r01 = r00 + gxy, *r11 = r01 + gx;
                for (int x = 0; x < c[0]; ++x) {
                    const uint8_t v[8] = {r00[x], r00[x + 1], r10[x], r10[x + 1],
                                          r01[x], r01[x + 1], r11[x], r11[x + 1]};
                    if ((v[0] | v[1] | v[2] | v[3] | v[4] | v[5] | v[6] | v[7]) == 0)
                        continue;
                    int code[2] = {0, 0};
                    for (int corner = 0; corner < 8; ++corner) {
                        code[0] |= (v[corner] & 1) << corner;
                        code[1] |= ((v[corner] >> 1) & 1) << corner;
                    }
                    const int64_t index = (int64_t(x) * c[1] + y) * c[2] + z;
                    for (int m = 0; m < 2; ++m)
                        if (code[m] != 0 && code[m] != 255) {
                            surfels[size_t(index)] |= uint8_t(1 << m);
                            at[m].push_back(index);
                            areas[m].push_back(areaOf[code[m]]);
                        }
                }
            }
        }
        grid.clear();
        grid.shrink_to_fit();
        out.boxVoxels = int64_t(cubes);
        std::vector<double>* distances[2] = {&out.referenceToTest, &out.testToReference};
        for (int m = 0; m < 2; ++m) {
            std::vector<double>& d = *distances[m];
            d.assign(at[m].size(), 0.0);
            if (!at[m].empty() && !SquaredDistancesAt(surfels.data(), c, ref.spacing, uint8_t(2 >> m), at[m].data(),
                                                      at[m].size(), d.data(), workers, cancel))
                return false;
            for (double& v : d)
                v = std::sqrt(v);
        }
        out.referenceAreas = std::move(areas[0]);
        out.testAreas = std::move(areas[1]);
        Sorted(out.referenceToTest, out.referenceAreas);
        Sorted(out.testToReference, out.testAreas);
    } catch (const std::bad_alloc&) {
        out = SurfaceDistances();
        return false;
    }
    return !Cancelled(cancel);
}

}  // namespace zepris::evaluation
