// 8 x 8 transposes of bytes and of 16-bit values with SSE2, for moving
// voxel data between the file order (x fastest) and the grids' z rows.
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zepris {

// Transposes an 8 x 8 block: row b of the input is the 8 values at
// src + b * stride; output row j receives the 8 values of input column j at
// rows[j] + b0 .. rows[j] + b0 + 7.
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

}  // namespace zepris
