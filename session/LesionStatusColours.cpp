#include "LesionStatusColours.h"

#include <cstdio>
#include <cstring>

#include "VoxData/LabelVolume.h"
#include "evaluation/Lesions.h"

namespace zepris {

const std::vector<LesionStatusColour>& LesionStatusPalette()
{
    static const std::vector<LesionStatusColour> palette = {
        {evaluation::kMapDetected, {0, 158, 115}, "TP", "detected reference lesion"},
        {evaluation::kMapMissed, {213, 94, 0}, "FN", "missed reference lesion"},
        {evaluation::kMapFalsePositive, {240, 228, 66}, "FP", "false-positive component"},
        {evaluation::kMapMatchingPrediction, {86, 180, 233}, "matched", "prediction outside the reference"},
        {evaluation::kMapIgnored, {204, 121, 167}, "ignored", "under the minimum size"},
    };
    return palette;
}

void ApplyLesionStatusColours(LabelVolume& map)
{
    for (const LesionStatusColour& c : LesionStatusPalette()) {
        char name[201];
        std::snprintf(name, sizeof name, "%s %s", c.name, c.meaning);
        map.SetLabelEntry(c.code, c.rgb, name);
    }
}

void LesionStatusSurfaceTable(float table[256][3])
{
    for (int i = 0; i < 256; ++i)
        table[i][0] = table[i][1] = table[i][2] = 0.5f;
    for (const LesionStatusColour& c : LesionStatusPalette())
        for (int k = 0; k < 3; ++k)
            table[c.code][k] = c.rgb[k] / 255.0f;
}

std::vector<uint8_t> LesionSurfaceCodes(int slot)
{
    switch (slot) {
    case 1: return {evaluation::kMapDetected, evaluation::kMapMatchingPrediction};
    case 2: return {evaluation::kMapMissed};
    case 3: return {evaluation::kMapFalsePositive};
    default: return {};
    }
}

int64_t PaintLesionStatus(const LabelVolume& map, const std::vector<uint8_t>& codes, LabelVolume& result)
{
    const int dimX = map.DimX(), dimY = map.DimY(), dimZ = map.DimZ();
    if (!map.Labels() || !result.Codes() || result.DimX() != dimX || result.DimY() != dimY || result.DimZ() != dimZ)
        return -1;
    if (result.NewCodeScalars() != 1)
        return -1;
    bool wanted[256] = {};
    for (uint8_t c : codes)
        wanted[c] = c != 0;
    // The grids keep z fastest, the mirror x: one y slab at a time, so
    // that both are written in order.
    uint8_t* mirror = result.CodeScalars()->values.get();
    const size_t plane = size_t(dimX) * size_t(dimY);
    std::vector<uint8_t> slab(size_t(dimX) * size_t(dimZ));
    int64_t painted = 0;
    for (int y = 0; y < dimY; ++y) {
        for (int x = 0; x < dimX; ++x) {
            const uint8_t* in = map.Labels()[x][y];
            uint8_t* out = result.Codes()[x][y];
            for (int z = 0; z < dimZ; ++z) {
                const bool on = wanted[in[z]];
                out[z] = on ? in[z] : 0;
                slab[size_t(z) * size_t(dimX) + size_t(x)] = on ? 255 : 0;
                painted += on;
            }
        }
        for (int z = 0; z < dimZ; ++z)
            std::memcpy(mirror + size_t(z) * plane + size_t(y) * size_t(dimX), slab.data() + size_t(z) * size_t(dimX),
                        size_t(dimX));
    }
    result.AttachCodeScalars();
    return painted;
}

}  // namespace zepris
