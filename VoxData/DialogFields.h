// The values of the two load dialogs as plain records.  The header readers
// fill the grey record; the dialogs mirror these records into their widgets
// and the loading commands read them back.
#pragma once

#include <string>

#include "RawGeometry.h"

namespace zepris {

struct GreyDialogFields {
    std::string fileName;                                     // "FileName"
    int headerSize = 0;                                       // "Size of header"
    int dimX = 0, dimY = 0, dimZ = 0;                         // "Xdim", "Ydim", "Zdim"
    int bytes = 0;                                            // "# of Bytes:"
    int minVal = 0, maxVal = 0;                               // "Min Val", "MaxVal"
    float spacingX = 1.0f, spacingY = 1.0f, spacingZ = 1.0f;  // "Xspacing", ...
    int flipX = 0, flipY = 1, flipZ = 1;                      // "Origin": left/right, bottom/top, back/front
    bool littleEndian = false;  // 16-bit voxels least significant byte first (as a MetaImage header may say)
};

// The raw-file geometry the grey fields describe.
inline RawGeometry RawGeometryOf(const GreyDialogFields& f)
{
    RawGeometry g;
    g.dims = {f.dimX, f.dimY, f.dimZ};
    g.bytesPerVoxel = f.bytes;
    g.min = f.minVal;
    g.max = f.maxVal;
    g.flips = {f.flipX, f.flipY, f.flipZ};
    g.headerBytes = f.headerSize;
    return g;
}

struct SegDialogFields {
    std::string fileName;  // "FileName"
    int headerSize = 0;    // "Size of header"
};

}  // namespace zepris
