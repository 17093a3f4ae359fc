// The subject of the surface benchmarks: the brain of the large demo study
// (label 1 of user1_seg1, 256 x 256 x 200 voxels) painted as code 64 into a
// result volume, as a metric paints one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "VoxData/GiplIO.h"
#include "VoxData/LabelVolume.h"

namespace zepris {

// Read once; null when the study cannot be read.
inline LabelVolume* DemoBrain()
{
    static std::unique_ptr<LabelVolume> result;
    if (result)
        return result.get();
    const std::string dir = ZEPRIS_DEMO_LARGE_DIR;
    GreyDialogFields f;
    ReadGiplHeader((dir + "/grey.gipl").c_str(), f);
    LabelVolume owner, seg;
    if (seg.ShareGeometry(owner, {f.dimX, f.dimY, f.dimZ}, {f.flipX, f.flipY, f.flipZ}) != 1 ||
        seg.ReadLabels((dir + "/user1_seg1.gipl").c_str(), GIPL_HEADER_BYTES) != 1)
        return nullptr;
    auto v = std::make_unique<LabelVolume>();
    if (v->ResizeAsResult(f.dimX, f.dimY, f.dimZ, 0, 0, 0) != 1 || v->NewCodeScalars() != 1)
        return nullptr;
    uint8_t** const* labels = seg.Labels();
    for (int x = 0; x < f.dimX; ++x)
        for (int y = 0; y < f.dimY; ++y)
            for (int z = 0; z < f.dimZ; ++z)
                v->SetCode(x, y, z, labels[x][y][z] == 1 ? 64 : 0);
    v->AttachCodeScalars();
    result = std::move(v);
    return result.get();
}

}  // namespace zepris
