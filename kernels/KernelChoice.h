// Which form of the hand-written inner loops a build uses.
//
// Every loop in this folder has a plain C++ form (namespace scalar) and, on
// x86-64, a form written with SSE2 intrinsics (namespace sse2), which every
// x86-64 processor has; both give the same bits.  The vector forms are
// chosen at compile time on x86-64 unless the build defines ZEPRIS_SCALAR
// (the CMake option of that name), which builds the plain forms everywhere:
// the bit-exact tests then check them on their own.  AVX2 forms are picked
// at run time by the processor, on x86-64 only.
#pragma once

#if defined(__x86_64__) && defined(__SSE2__) && !defined(ZEPRIS_SCALAR)
#define ZEPRIS_VECTOR_KERNELS 1
#else
#define ZEPRIS_VECTOR_KERNELS 0
#endif

// Row loops that the compiler vectorises are compiled for the baseline
// instruction set and for AVX2, the processor picking at load time (same
// IEEE operations in the same order, same results).  The scalar build and
// other processors compile them once.
#if ZEPRIS_VECTOR_KERNELS && defined(__GNUC__)
#define ZEPRIS_ROW_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define ZEPRIS_ROW_CLONES
#endif
