#include "view3d/SurfaceColor.h"

#include "VoxData/LabelVolume.h"

namespace zepris {

namespace {

double Bump(double t)
{
    const double v = t / 32.0 - t * t / 4096.0;
    return v < 0.0 ? 0.0 : v;
}

}  // namespace

void BuildColorTable(float table[256][3])
{
    for (int i = 0; i < 256; ++i) {
        table[i][0] = float(Bump(i));
        table[i][1] = float(Bump(i - 64));
        table[i][2] = float(Bump(i - 128));
    }
}

uint8_t VertexCode(const LabelVolume& volume, float x, float y, float z)
{
    uint8_t** const* codes = volume.Codes();
    if (!codes)
        return 0;
    // The codes grid may have been resized since the surface was built: its
    // own extent is what bounds the lookup.
    const ByteGrid& grid = volume.CodeGrid();
    const int dx = grid.Dim(0), dy = grid.Dim(1), dz = grid.Dim(2);
    // Truncation toward zero, as the vertex-to-voxel rule says; -0.7 + 0.5
    // truncates to 0, a coordinate of -1.5 or less to a voxel outside.
    const float fx = x + 0.5f, fy = y + 0.5f, fz = z + 0.5f;
    if (!(fx > -2.0f && fy > -2.0f && fz > -2.0f && fx < dx + 2.0f && fy < dy + 2.0f && fz < dz + 2.0f))
        return 0;  // far outside (or NaN): neither the voxel nor a neighbour is in the grid
    const int X = int(fx), Y = int(fy), Z = int(fz);
    auto at = [&](int i, int j, int k) -> uint8_t {
        if (i < 0 || j < 0 || k < 0 || i >= dx || j >= dy || k >= dz)
            return 0;
        return codes[i][j][k];
    };
    const int order[7][3] = {{0, 0, 0}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const auto& o : order) {
        const uint8_t c = at(X + o[0], Y + o[1], Z + o[2]);
        if (c)
            return c;
    }
    return 0;
}

}  // namespace zepris
