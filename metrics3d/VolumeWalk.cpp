#include "VolumeWalk.h"

#include <cmath>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "DistanceMap3D.h"

namespace zepris {
namespace walk {

namespace {

// Transposes a 16 x 16 block of bytes: dst[c * dstStride + r] =
// src[r * srcStride + c].
inline void Transpose16(const uint8_t* src, size_t srcStride, uint8_t* dst, size_t dstStride)
{
#ifdef __SSE2__
    __m128i a[16], b[16];
    for (int r = 0; r < 16; ++r)
        a[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + r * srcStride));
    // Four rounds of interleaving double the width of the units each time.
    for (int r = 0; r < 8; ++r) {
        b[2 * r] = _mm_unpacklo_epi8(a[2 * r], a[2 * r + 1]);
        b[2 * r + 1] = _mm_unpackhi_epi8(a[2 * r], a[2 * r + 1]);
    }
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 2; ++k) {
            a[4 * r + 2 * k] = _mm_unpacklo_epi16(b[4 * r + k], b[4 * r + k + 2]);
            a[4 * r + 2 * k + 1] = _mm_unpackhi_epi16(b[4 * r + k], b[4 * r + k + 2]);
        }
    for (int r = 0; r < 2; ++r)
        for (int k = 0; k < 4; ++k) {
            b[8 * r + 2 * k] = _mm_unpacklo_epi32(a[8 * r + k], a[8 * r + k + 4]);
            b[8 * r + 2 * k + 1] = _mm_unpackhi_epi32(a[8 * r + k], a[8 * r + k + 4]);
        }
    for (int k = 0; k < 8; ++k) {
        a[2 * k] = _mm_unpacklo_epi64(b[k], b[k + 8]);
        a[2 * k + 1] = _mm_unpackhi_epi64(b[k], b[k + 8]);
    }
    for (int c = 0; c < 16; ++c)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + c * dstStride), a[c]);
#else
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c)
            dst[c * dstStride + r] = src[r * srcStride + c];
#endif
}

// dst[c][r] = src[r][c] for a rows x cols matrix with the given strides.
void Transpose(const uint8_t* src, size_t srcStride, int rows, int cols, uint8_t* dst, size_t dstStride)
{
    const int rows16 = rows & ~15, cols16 = cols & ~15;
    for (int r = 0; r < rows16; r += 16)
        for (int c = 0; c < cols16; c += 16)
            Transpose16(src + r * srcStride + c, srcStride, dst + c * dstStride + r, dstStride);
    for (int r = 0; r < rows; ++r) {
        const int c0 = r < rows16 ? cols16 : 0;
        for (int c = c0; c < cols; ++c)
            dst[c * dstStride + r] = src[r * srcStride + c];
    }
}

}  // namespace

void GatherSlab(const uint8_t* grid, int dimX, int dimY, int dimZ, int y, uint8_t* slab)
{
    // Rows x of the grid (stride dimY * dimZ), columns z.
    Transpose(grid + size_t(y) * dimZ, size_t(dimY) * dimZ, dimX, dimZ, slab, size_t(dimX));
}

void ScatterSlab(const uint8_t* slab, int dimX, int dimY, int dimZ, int y, uint8_t* grid)
{
    Transpose(slab, size_t(dimX), dimZ, dimX, grid + size_t(y) * dimZ, size_t(dimY) * dimZ);
}

ZEPRIS_ROW_CLONES void RowDistances(const float* __restrict vx, const float* __restrict vy, const float* __restrict vz,
                                    int n, float* __restrict out)
{
    for (int i = 0; i < n; ++i)
        out[i] = std::sqrt(SquaredLength3(vx[i], vy[i], vz[i]));
}

}  // namespace walk
}  // namespace zepris
