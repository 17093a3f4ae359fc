/*
 * Finds the range of grey values and stretches 16-bit ones to a new scale, with no state kept but
 * the cached processor test. The public functions at the end only dispatch: the range search by
 * build, the rescale by build and then by processor. Wide loops take whole groups of values and
 * hand what is left to a narrower form, ending in the one-value helpers. Those helpers therefore
 * define the result that each vector step has to reproduce bit for bit.
 */
#include "GreyValues.h"

#include <algorithm>

#if ZEPRIS_VECTOR_KERNELS
#include <immintrin.h>
#endif

namespace zepris {
namespace kernels {

namespace {

inline uint16_t BigEndianAt(const uint8_t* bigEndian, size_t i)
{
    // The bytes are promoted to int before the shift, so the high byte is not lost: 0x12, 0x34
    // gives 0x1234.
    return uint16_t(bigEndian[2 * i] << 8 | bigEndian[2 * i + 1]);
}

inline uint16_t RescaleOne(int v, double scale, int min)
{
    // The cast truncates towards zero: v = 107, min = 100 and scale 2.5 give 17.5, stored as 17.
    // Rounding here would break the match with the truncating conversions of the vector forms.
    return uint16_t(int64_t(scale * (double(v) - double(min))));
}

}  // namespace

uint32_t MinMax8(const uint8_t* values, size_t n)
{
    // Plain loop: the compiler vectorises it on every target.
    uint8_t lo = 255, hi = 0;
    for (size_t i = 0; i < n; ++i) {
        lo = std::min(lo, values[i]);
        hi = std::max(hi, values[i]);
    }
    // The maximum is widened before the shift because a 16-bit value would be promoted to signed
    // int, which 65535 << 16 overflows. The 16-bit versions pack the same way.
    return uint32_t(lo) | uint32_t(hi) << 16;
}

namespace scalar {

uint32_t MinMaxBigEndian16(const uint8_t* bigEndian, size_t n)
{
    uint16_t lo = 65535, hi = 0;
    for (size_t i = 0; i < n; ++i) {
        const uint16_t v = BigEndianAt(bigEndian, i);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    return uint32_t(lo) | uint32_t(hi) << 16;
}

void RescaleBigEndian16(const uint8_t* bigEndian, size_t count, double scale, int min, uint16_t* out)
{
    for (size_t i = 0; i < count; ++i)
        out[i] = RescaleOne(BigEndianAt(bigEndian, i), scale, min);
}

}  // namespace scalar

#if ZEPRIS_VECTOR_KERNELS
namespace sse2 {

namespace {

// Eight big-endian 16-bit values in host order.
inline __m128i LoadBigEndian8(const uint8_t* p)
{
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // A loaded pair 0x12, 0x34 reads as 0x3412 on x86; the shifts give 0x1200 and 0x0034, joined
    // to 0x1234. The right shift must be the logical one, or a set top bit would smear into the
    // high byte.
    return _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
}

// RescaleOne of eight values in [min, max]: the same double arithmetic, two
// values per operation.
inline __m128i Rescale8(const uint8_t* bigEndian, double scale, int min)
{
    const __m128i v = LoadBigEndian8(bigEndian);
    const __m128i zero = _mm_setzero_si128();
    // Interleaving with zero widens without a sign, so values above 32767 stay positive. The
    // integer subtraction is exact, as is the double one in RescaleOne, so both multiply the same
    // number.
    const __m128i low = _mm_sub_epi32(_mm_unpacklo_epi16(v, zero), _mm_set1_epi32(min));
    const __m128i high = _mm_sub_epi32(_mm_unpackhi_epi16(v, zero), _mm_set1_epi32(min));
    const __m128d s = _mm_set1_pd(scale);
    // Each conversion reads only the two lower integers, hence the shift by 8 bytes to reach the
    // upper two. The results land in the lower halves of a and b and are joined in order.
    auto convert = [&](__m128i four) {
        const __m128i a = _mm_cvttpd_epi32(_mm_mul_pd(_mm_cvtepi32_pd(four), s));
        const __m128i b = _mm_cvttpd_epi32(_mm_mul_pd(_mm_cvtepi32_pd(_mm_srli_si128(four, 8)), s));
        return _mm_unpacklo_epi64(a, b);
    };
    // Pack 0..65535 into 16 bits with the signed pack: shift down by 32768 and back.
    const __m128i bias32 = _mm_set1_epi32(32768);
    // Without the bias the signed pack would clamp everything above 32767. For example 40000
    // becomes 7232, passes the pack unchanged, and the flipped top bit makes it 40000 again.
    const __m128i packed = _mm_packs_epi32(_mm_sub_epi32(convert(low), bias32), _mm_sub_epi32(convert(high), bias32));
    return _mm_xor_si128(packed, _mm_set1_epi16(short(0x8000)));
}

}  // namespace

uint32_t MinMaxBigEndian16(const uint8_t* bigEndian, size_t n)
{
    uint16_t lo = 65535, hi = 0;
    size_t i = 0;
    if (n >= 8) {
        // Unsigned 16-bit order through the signed compare: flip the top bit.
        const __m128i flip = _mm_set1_epi16(short(0x8000));
        // With the top bit flipped, 0x7fff stands for 65535 and 0x8000 for 0, the same starting
        // values as lo and hi.
        __m128i vlo = _mm_set1_epi16(0x7fff), vhi = _mm_set1_epi16(short(0x8000));
        for (; i + 8 <= n; i += 8) {
            const __m128i v = _mm_xor_si128(LoadBigEndian8(bigEndian + 2 * i), flip);
            vlo = _mm_min_epi16(vlo, v);
            vhi = _mm_max_epi16(vhi, v);
        }
        // The flip is undone before the lanes are compared as unsigned values; the aligned stores
        // need the 16-byte alignment.
        alignas(16) uint16_t l[8], h[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(l), _mm_xor_si128(vlo, flip));
        _mm_store_si128(reinterpret_cast<__m128i*>(h), _mm_xor_si128(vhi, flip));
        for (int k = 0; k < 8; ++k) {
            lo = std::min(lo, l[k]);
            hi = std::max(hi, h[k]);
        }
    }
    for (; i < n; ++i) {
        const uint16_t v = BigEndianAt(bigEndian, i);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    return uint32_t(lo) | uint32_t(hi) << 16;
}

void RescaleBigEndian16(const uint8_t* bigEndian, size_t count, double scale, int min, uint16_t* out)
{
    size_t i = 0;
    for (; i + 8 <= count; i += 8)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), Rescale8(bigEndian + 2 * i, scale, min));
    for (; i < count; ++i)
        out[i] = RescaleOne(BigEndianAt(bigEndian, i), scale, min);
}

}  // namespace sse2

namespace avx2 {

// Sixteen values at a time (four doubles per operation, the same
// arithmetic); the fewer than sixteen left go through the SSE2 form.
__attribute__((target("avx2"))) void RescaleBigEndian16(const uint8_t* bigEndian, size_t count, double scale, int min,
                                                        uint16_t* out)
{
    // The byte shuffle works within each 128-bit lane, so the pattern is written twice.
    const __m256i swap = _mm256_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14, 1, 0, 3, 2, 5, 4, 7, 6,
                                          9, 8, 11, 10, 13, 12, 15, 14);
    const __m256i offset = _mm256_set1_epi32(min);
    const __m256d s = _mm256_set1_pd(scale);
    size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m256i v =
            _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bigEndian + 2 * i)), swap);
        const __m256i low = _mm256_sub_epi32(_mm256_cvtepu16_epi32(_mm256_castsi256_si128(v)), offset);
        const __m256i high = _mm256_sub_epi32(_mm256_cvtepu16_epi32(_mm256_extracti128_si256(v, 1)), offset);
        // The results lie in 0..65535: the unsigned pack is exact; it works
        // within 128-bit lanes, hence the final permutation.
        const __m128i t0 = _mm256_cvttpd_epi32(_mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(low)), s));
        const __m128i t1 = _mm256_cvttpd_epi32(_mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(low, 1)), s));
        const __m128i t2 = _mm256_cvttpd_epi32(_mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(high)), s));
        const __m128i t3 = _mm256_cvttpd_epi32(_mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(high, 1)), s));
        const __m256i packed = _mm256_packus_epi32(_mm256_inserti128_si256(_mm256_castsi128_si256(t0), t1, 1),
                                                   _mm256_inserti128_si256(_mm256_castsi128_si256(t2), t3, 1));
        // The pack leaves the groups of four as t0, t2, t1, t3; 0xD8 picks quarters 0, 2, 1, 3 and
        // so restores the input order.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_permute4x64_epi64(packed, 0xD8));
    }
    // The source advances two bytes per value, the output one element. With count = 27, sixteen
    // values are done above, eight by the SSE2 loop and three singly.
    sse2::RescaleBigEndian16(bigEndian + 2 * i, count - i, scale, min, out + i);
}

}  // namespace avx2
#endif

bool HasAvx2()
{
#if ZEPRIS_VECTOR_KERNELS
    // The processor is asked once, on the first call; later calls read the stored answer.
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
#else
    return false;
#endif
}

uint32_t MinMaxBigEndian16(const uint8_t* bigEndian, size_t n)
{
#if ZEPRIS_VECTOR_KERNELS
    return sse2::MinMaxBigEndian16(bigEndian, n);
#else
    return scalar::MinMaxBigEndian16(bigEndian, n);
#endif
}

void RescaleBigEndian16(const uint8_t* bigEndian, size_t count, double scale, int min, uint16_t* out)
{
#if ZEPRIS_VECTOR_KERNELS
    // This test must come first: AVX2 instructions fault on a processor that lacks them.
    if (HasAvx2())
        avx2::RescaleBigEndian16(bigEndian, count, scale, min, out);
    else
        sse2::RescaleBigEndian16(bigEndian, count, scale, min, out);
#else
    scalar::RescaleBigEndian16(bigEndian, count, scale, min, out);
#endif
}

}  // namespace kernels
}  // namespace zepris
