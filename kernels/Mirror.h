// The loop that fills a label volume's 0/255 scalar mirror while noting the
// labels present, with a plain form and an SSE2 form giving the same bytes.
#pragma once

#include <cstdint>

#include "KernelChoice.h"

namespace zepris {
namespace kernels {

// Writes the 0/255 mirror of a row of n labels at dst (255 where the label
// is not 0; in reverse order when `reversed`; nothing when dst is null) and
// sets present[v] = 1 for every value v of the row.  `last` carries the last
// value marked from row to row (-1 before the first); a value equal to it is
// already marked.
void MirrorRow(const uint8_t* row, int n, bool reversed, uint8_t* dst, int& last, uint8_t* present);

namespace scalar {
void MirrorRow(const uint8_t* row, int n, bool reversed, uint8_t* dst, int& last, uint8_t* present);
}  // namespace scalar

#if ZEPRIS_VECTOR_KERNELS
namespace sse2 {
void MirrorRow(const uint8_t* row, int n, bool reversed, uint8_t* dst, int& last, uint8_t* present);
}  // namespace sse2
#endif

}  // namespace kernels
}  // namespace zepris
