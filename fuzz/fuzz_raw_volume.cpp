// Raw grey and label readers: the first bytes choose the geometry (small
// dimensions, bytes per voxel, range, flips, header size), the rest is the
// file.  Every read must either fail cleanly or place all voxels in range.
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

    zepris::LabelVolume grey;
    const int result = grey.ReadGrey(name.c_str(), dimX, dimY, dimZ, bytes, min, max, flips & 1, (flips >> 1) & 1,
                                     (flips >> 2) & 1, header);
    if (result != 1)
        return 0;
    zepris::LabelVolume seg;
    if (seg.ShareGeometry(grey, dimX, dimY, dimZ, flips & 1, (flips >> 1) & 1, (flips >> 2) & 1) != 1)
        __builtin_trap();
    if (labelsFromSameFile && seg.ReadLabels(name.c_str(), header) != 1)
        __builtin_trap();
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
