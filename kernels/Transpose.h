// Transposes of small blocks, for moving voxel data between x-fastest order
// (files, slice planes, the distance map) and the grids' contiguous z rows.
// Each has a plain form and an SSE2 form giving the same bytes; the build
// picks one (KernelChoice.h) as zepris::kernels::Transpose8 / Transpose16.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "KernelChoice.h"

#if ZEPRIS_VECTOR_KERNELS
#include <emmintrin.h>
#endif

namespace zepris {
namespace kernels {

namespace scalar {

// Transposes an 8 x 8 block: row b of the input is the 8 values at
// src + b * stride; output row j receives the 8 values of input column j at
// rows[j] + b0 .. rows[j] + b0 + 7.
template <class T>
inline void Transpose8(const T* src, size_t stride, T* const rows[8], int b0)
{
    for (int j = 0; j < 8; ++j)
        for (int b = 0; b < 8; ++b)
            rows[j][b0 + b] = src[size_t(b) * stride + size_t(j)];
}

// Transposes a 16 x 16 block of bytes: dst[c * dstStride + r] =
// src[r * srcStride + c].
inline void Transpose16(const uint8_t* src, size_t srcStride, uint8_t* dst, size_t dstStride)
{
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c)
            dst[c * dstStride + r] = src[r * srcStride + c];
}

}  // namespace scalar

#if ZEPRIS_VECTOR_KERNELS
namespace sse2 {

inline void Transpose8(const uint8_t* src, size_t stride, uint8_t* const rows[8], int b0)
{
    __m128i r[8];
    for (int b = 0; b < 8; ++b)
        r[b] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + size_t(b) * stride));
    const __m128i t0 = _mm_unpacklo_epi8(r[0], r[1]), t1 = _mm_unpacklo_epi8(r[2], r[3]);
    const __m128i t2 = _mm_unpacklo_epi8(r[4], r[5]), t3 = _mm_unpacklo_epi8(r[6], r[7]);
    const __m128i u0 = _mm_unpacklo_epi16(t0, t1), u1 = _mm_unpackhi_epi16(t0, t1);
    const __m128i u2 = _mm_unpacklo_epi16(t2, t3), u3 = _mm_unpackhi_epi16(t2, t3);
    const __m128i columns[4] = {_mm_unpacklo_epi32(u0, u2), _mm_unpackhi_epi32(u0, u2), _mm_unpacklo_epi32(u1, u3),
                                _mm_unpackhi_epi32(u1, u3)};
    for (int j = 0; j < 8; ++j) {
        const __m128i pair = columns[j / 2];
        const uint64_t v = uint64_t(_mm_cvtsi128_si64(j % 2 ? _mm_unpackhi_epi64(pair, pair) : pair));
        std::memcpy(rows[j] + b0, &v, 8);
    }
}

inline void Transpose8(const uint16_t* src, size_t stride, uint16_t* const rows[8], int b0)
{
    __m128i r[8];
    for (int b = 0; b < 8; ++b)
        r[b] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + size_t(b) * stride));
    __m128i t[8], u[8];
    for (int i = 0; i < 4; ++i) {
        t[2 * i] = _mm_unpacklo_epi16(r[2 * i], r[2 * i + 1]);
        t[2 * i + 1] = _mm_unpackhi_epi16(r[2 * i], r[2 * i + 1]);
    }
    for (int h = 0; h < 2; ++h) {  // rows 0-3, then 4-7
        u[4 * h + 0] = _mm_unpacklo_epi32(t[4 * h + 0], t[4 * h + 2]);
        u[4 * h + 1] = _mm_unpackhi_epi32(t[4 * h + 0], t[4 * h + 2]);
        u[4 * h + 2] = _mm_unpacklo_epi32(t[4 * h + 1], t[4 * h + 3]);
        u[4 * h + 3] = _mm_unpackhi_epi32(t[4 * h + 1], t[4 * h + 3]);
    }
    for (int j = 0; j < 8; ++j) {
        const __m128i column =
            j % 2 ? _mm_unpackhi_epi64(u[j / 2], u[4 + j / 2]) : _mm_unpacklo_epi64(u[j / 2], u[4 + j / 2]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(rows[j] + b0), column);
    }
}

inline void Transpose16(const uint8_t* src, size_t srcStride, uint8_t* dst, size_t dstStride)
{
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
}

}  // namespace sse2
using sse2::Transpose16;
using sse2::Transpose8;
#else
using scalar::Transpose16;
using scalar::Transpose8;
#endif

// dst[c * dstStride + r] = src[r * srcStride + c] for a rows x cols matrix of
// bytes: whole 16 x 16 blocks through Transpose16, the edges one by one.
void TransposeBytes(const uint8_t* src, size_t srcStride, int rows, int cols, uint8_t* dst, size_t dstStride);

}  // namespace kernels
}  // namespace zepris
