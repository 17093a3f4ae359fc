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

namespace {

// The lookup over the codes block (z fastest, then y, then x).
struct CodeLookup {
    const uint8_t* codes = nullptr;
    int dx = 0, dy = 0, dz = 0;

    explicit CodeLookup(const LabelVolume& volume)
    {
        // The codes grid may have been resized since the surface was built:
        // its own extent bounds the lookup.
        const ByteGrid& grid = volume.CodeGrid();
        if (volume.Codes()) {
            codes = grid.Data();
            dx = grid.Dim(0);
            dy = grid.Dim(1);
            dz = grid.Dim(2);
        }
    }

    uint8_t At(int i, int j, int k) const
    {
        if (i < 0 || j < 0 || k < 0 || i >= dx || j >= dy || k >= dz)
            return 0;
        return codes[(size_t(i) * size_t(dy) + size_t(j)) * size_t(dz) + size_t(k)];
    }

    uint8_t operator()(float x, float y, float z) const
    {
        if (!codes)
            return 0;
        // Truncation toward zero, as the vertex-to-voxel rule says.
        const float fx = x + 0.5f, fy = y + 0.5f, fz = z + 0.5f;
        if (!(fx > -2.0f && fy > -2.0f && fz > -2.0f && fx < dx + 2.0f && fy < dy + 2.0f && fz < dz + 2.0f))
            return 0;  // far outside (or NaN): neither the voxel nor a neighbour is in the grid
        const int X = int(fx), Y = int(fy), Z = int(fz);
        if (X >= 1 && Y >= 1 && Z >= 1 && X < dx - 1 && Y < dy - 1 && Z < dz - 1) {
            // Inside, away from the faces: every neighbour exists.
            const size_t sx = size_t(dy) * size_t(dz), sy = size_t(dz);
            const uint8_t* c = codes + size_t(X) * sx + size_t(Y) * sy + size_t(Z);
            if (c[0])
                return c[0];
            const ptrdiff_t order[6] = {ptrdiff_t(sx), -ptrdiff_t(sx), ptrdiff_t(sy), -ptrdiff_t(sy), 1, -1};
            for (ptrdiff_t o : order)
                if (c[o])
                    return c[o];
            return 0;
        }
        const int order[7][3] = {{0, 0, 0}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
        for (const auto& o : order) {
            const uint8_t c = At(X + o[0], Y + o[1], Z + o[2]);
            if (c)
                return c;
        }
        return 0;
    }
};

}  // namespace

uint8_t VertexCode(const LabelVolume& volume, float x, float y, float z)
{
    return CodeLookup(volume)(x, y, z);
}

void VertexCodes(const LabelVolume& volume, const float* points, size_t n, uint8_t* codes)
{
    const CodeLookup lookup(volume);
    for (size_t i = 0; i < n; ++i)
        codes[i] = lookup(points[i * 3], points[i * 3 + 1], points[i * 3 + 2]);
}

void VertexColours(const float table[256][3], const uint8_t* codes, size_t n, float alpha, float* rgba)
{
    for (size_t j = 0; j < n; ++j) {
        const float* rgb = table[codes[j]];
        float* out = rgba + j * 4;
        out[0] = rgb[0];
        out[1] = rgb[1];
        out[2] = rgb[2];
        out[3] = alpha;
    }
}

}  // namespace zepris
