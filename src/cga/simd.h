// Whether the colour code takes its SSE2 paths (CGA_SSE2): where the
// processor has SSE2, unless PCXARRAY_NO_SIMD asks for the portable paths
// alone, as their tests build them. Either way the same arithmetic, so the
// same pixels.
#ifndef CGA_SIMD_H
#define CGA_SIMD_H

#if defined(__SSE2__) && !defined(PCXARRAY_NO_SIMD)
#define CGA_SSE2 1
#include <emmintrin.h>
#endif

#endif
