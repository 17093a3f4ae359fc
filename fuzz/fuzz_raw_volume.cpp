// Raw grey and label readers: the first bytes choose the geometry (small
// dimensions, bytes per voxel, range, flips, header size), the rest is the
// file.  Every read must either fail cleanly or place every voxel as a plain
// voxel-by-voxel reading of the file would.
#include <algorithm>
#include <cstring>

#include "FuzzFile.h"
#include "VoxData/LabelVolume.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zepris::fuzz::SilenceOutput();
    if (size < 8)
        return 0;
    // z reaches past 64 so that whole blocks of slices (the vector paths) are read too.
    const int dimX = data[0] % 20 - 1, dimY = data[1] % 20 - 1, dimZ = data[2] % 81 - 1;
    const int bytes = data[3] % 4;
    const int flips = data[4];
    const int min = data[5] & 0x0f, max = data[5] >> 4;
    const int header = int(data[6]) - 16;
    const bool labelsFromSameFile = data[7] & 1;
    static const std::string name = zepris::fuzz::ScratchName(".raw");
    if (!zepris::fuzz::WriteScratch(name, data + 8, size - 8))
        return 0;

    zepris::LabelVolume grey, geometry;
    zepris::RawGeometry raw;
    raw.dims = {dimX, dimY, dimZ};
    raw.bytesPerVoxel = bytes;
    raw.min = min;
    raw.max = max;
    raw.flips = {flips & 1, (flips >> 1) & 1, (flips >> 2) & 1};
    raw.headerBytes = header;
    const int result = grey.ReadGrey(name.c_str(), raw);
    // The geometry-only read makes the same checks.
    if (geometry.ReadGreyGeometry(name.c_str(), raw) != result)
        __builtin_trap();
    if (result != 1)
        return 0;
    zepris::LabelVolume seg;
    const bool mirror = !(data[7] & 2);
    seg.KeepMirror(mirror);
    if (seg.ShareGeometry(data[7] & 4 ? geometry : grey, raw.dims, raw.flips) != 1)
        __builtin_trap();
    if (labelsFromSameFile && seg.ReadLabels(name.c_str(), header) != 1)
        __builtin_trap();
    // Every voxel holds what the file says, computed here the plain way:
    // value k of the file (x fastest) at its flipped place, rescaled over the
    // given range or else the observed one; voxels past the end read as 0.
    const uint8_t* file = data + 8;
    const size_t fileSize = size - 8, skip = header > 0 ? size_t(header) : 0;
    const int64_t n = int64_t(dimX) * dimY * dimZ;
    auto available = [&](int64_t k, int b) { return skip + size_t(k + 1) * size_t(b) <= fileSize; };
    auto value = [&](int64_t k) {
        const uint8_t* p = file + skip + size_t(k) * size_t(bytes);
        return bytes == 1 ? int(p[0]) : int(p[0]) << 8 | int(p[1]);
    };
    int lo = min, hi = max;
    if (min == 0 && max == 0) {
        int seenMin = 65536, seenMax = -1;
        for (int64_t k = 0; k < n && available(k, bytes); ++k) {
            seenMin = std::min(seenMin, value(k));
            seenMax = std::max(seenMax, value(k));
        }
        if (seenMax >= 0) {
            lo = seenMin;
            hi = seenMax;
        }
    }
    const double range = double(hi) - double(lo);
    const double scale = range == 0.0 ? 0.0 : 65535.0 / range;
    int64_t k = 0;
    for (int zk = 0; zk < dimZ; ++zk)
        for (int yk = 0; yk < dimY; ++yk)
            for (int xk = 0; xk < dimX; ++xk, ++k) {
                const int x = flips & 1 ? dimX - 1 - xk : xk, y = flips & 2 ? dimY - 1 - yk : yk,
                          z = flips & 4 ? dimZ - 1 - zk : zk;
                uint16_t g = 0;
                grey.GetGrey(x, y, z, &g);
                const uint16_t expected =
                    available(k, bytes) ? uint16_t(int64_t(scale * (double(value(k)) - double(lo)))) : 0;
                if (g != expected)
                    __builtin_trap();
                if (labelsFromSameFile) {
                    uint8_t l = 0;
                    seg.GetLabel(x, y, z, &l);
                    if (l != (available(k, 1) ? file[skip + size_t(k)] : 0) || !seg.Present()[l])
                        __builtin_trap();
                    const auto& scalars = seg.GetImageData()->scalars;
                    if ((scalars != nullptr) != mirror ||
                        (mirror && scalars->values[size_t(x) + (size_t(y) + size_t(z) * dimY) * dimX] != (l ? 255 : 0)))
                        __builtin_trap();
                }
            }
    int voxel[3];
    seg.PickAlongRay(-1.0 - data[0], data[1] * 0.3, data[2] * 0.7, 1.0, (data[3] & 7) * 0.1, 0.2, voxel);
    // Every voxel is readable through the accessors.
    uint16_t g;
    uint8_t l;
    for (int x = 0; x < dimX; ++x)
        for (int y = 0; y < dimY; ++y)
            for (int z = 0; z < dimZ; ++z)
                if (grey.GetGrey(x, y, z, &g) != 1 || seg.GetLabel(x, y, z, &l) != 1)
                    __builtin_trap();
    return 0;
}
