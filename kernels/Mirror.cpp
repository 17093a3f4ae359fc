#include "Mirror.h"

#if ZEPRIS_VECTOR_KERNELS
#include <emmintrin.h>
#endif

namespace zepris {
namespace kernels {

namespace {

// Marks the values of row[from .. to - 1] that differ from the last one met.
inline void MarkRun(const uint8_t* row, int from, int to, int& last, uint8_t* present)
{
    for (int x = from; x < to; ++x)
        if (row[x] != last) {
            last = row[x];
            present[last] = 1;
        }
}

inline void MirrorTail(const uint8_t* row, int from, int n, uint8_t* dst)
{
    for (int t = from; t < n; ++t)
        dst[t] = row[t] ? 255 : 0;
}

inline void MirrorReversed(const uint8_t* row, int n, uint8_t* dst)
{
    for (int t = 0; t < n; ++t)
        dst[n - 1 - t] = row[t] ? 255 : 0;
}

}  // namespace

namespace scalar {

void MirrorRow(const uint8_t* row, int n, bool reversed, uint8_t* dst, int& last, uint8_t* present)
{
    if (dst && reversed)
        MirrorReversed(row, n, dst);
    else if (dst)
        MirrorTail(row, 0, n, dst);
    MarkRun(row, 0, n, last, present);
}

}  // namespace scalar

#if ZEPRIS_VECTOR_KERNELS
namespace sse2 {

// Labels come in long runs: sixteen values equal to the last one met need no
// marking, which one vector compare tells.
void MirrorRow(const uint8_t* row, int n, bool reversed, uint8_t* dst, int& last, uint8_t* present)
{
    if (dst && reversed)
        MirrorReversed(row, n, dst);
    uint8_t* const forward = reversed ? nullptr : dst;
    const __m128i zero = _mm_setzero_si128(), ones = _mm_set1_epi8(-1);
    int x = 0;
    for (; x + 16 <= n; x += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        if (forward)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(forward + x), _mm_andnot_si128(_mm_cmpeq_epi8(v, zero), ones));
        if (last < 0 || _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(char(last)))) != 0xffff)
            MarkRun(row, x, x + 16, last, present);
    }
    if (forward)
        MirrorTail(row, x, n, forward);
    MarkRun(row, x, n, last, present);
}

}  // namespace sse2
#endif

void MirrorRow(const uint8_t* row, int n, bool reversed, uint8_t* dst, int& last, uint8_t* present)
{
#if ZEPRIS_VECTOR_KERNELS
    sse2::MirrorRow(row, n, reversed, dst, last, present);
#else
    scalar::MirrorRow(row, n, reversed, dst, last, present);
#endif
}

}  // namespace kernels
}  // namespace zepris
