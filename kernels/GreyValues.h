// Loops over the values of grey-level files: their range and their rescaling
// to the grids' 16 bits.  16-bit values come most significant byte first.
// Each loop has a plain form and an SSE2 form (and the rescale an AVX2 one,
// picked at run time) that give the same results; the functions of
// zepris::kernels call the form the build and the processor allow.
#pragma once

#include <cstddef>
#include <cstdint>

#include "KernelChoice.h"

namespace zepris {
namespace kernels {

// Smallest and largest of n values, packed as min | max << 16 (for n = 0:
// 255 | 0 << 16 and 65535 | 0 << 16).
uint32_t MinMax8(const uint8_t* values, size_t n);
uint32_t MinMaxBigEndian16(const uint8_t* bigEndian, size_t n);

// out[i] = trunc(scale * (v[i] - min)) for the `count` big-endian values v
// at bigEndian, which must lie in [min, max] with scale * (max - min) below
// 65536, so that every result is in 0..65535 (the scale of a range taken
// from the values themselves).  Computed in double.
void RescaleBigEndian16(const uint8_t* bigEndian, size_t count, double scale, int min, uint16_t* out);

namespace scalar {
uint32_t MinMaxBigEndian16(const uint8_t* bigEndian, size_t n);
void RescaleBigEndian16(const uint8_t* bigEndian, size_t count, double scale, int min, uint16_t* out);
}  // namespace scalar

#if ZEPRIS_VECTOR_KERNELS
namespace sse2 {
uint32_t MinMaxBigEndian16(const uint8_t* bigEndian, size_t n);
void RescaleBigEndian16(const uint8_t* bigEndian, size_t count, double scale, int min, uint16_t* out);
}  // namespace sse2

// Only on processors with AVX2 (HasAvx2()).
namespace avx2 {
void RescaleBigEndian16(const uint8_t* bigEndian, size_t count, double scale, int min, uint16_t* out);
}  // namespace avx2
#endif

// True when the processor runs AVX2 code (always false in a scalar build and
// off x86-64).
bool HasAvx2();

}  // namespace kernels
}  // namespace zepris
