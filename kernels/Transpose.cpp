/*
 * Transposes a byte matrix of any size by tiling it with fixed blocks.
 */
#include "Transpose.h"

namespace zepris {
namespace kernels {

void TransposeBytes(const uint8_t* src, size_t srcStride, int rows, int cols, uint8_t* dst, size_t dstStride)
{
    const int rows16 = rows & ~15, cols16 = cols & ~15;
    for (int r = 0; r < rows16; r += 16)
        for (int c = 0; c < cols16; c += 16)
            Transpose16(src + r * srcStride + c, srcStride, dst + c * dstStride + r, dstStride);
    for (int r = 0; r < rows; ++r) {
        // Rows inside the tiled area lack only their right edge; the rows below it are copied
        // whole. For 20 x 35, rows 0 to 15 start at column 32.
        const int c0 = r < rows16 ? cols16 : 0;
        for (int c = c0; c < cols; ++c)
            dst[c * dstStride + r] = src[r * srcStride + c];
    }
}

}  // namespace kernels
}  // namespace zepris
