// Small SSE2 steps that the fast forms share: every unaligned 16-byte load and store goes
// through loadBytes and storeBytes.
#ifndef QRV_PICTURE_KERNELS_SSE2_H
#define QRV_PICTURE_KERNELS_SSE2_H

#include "picture/kernels/view.h"

#include <emmintrin.h>
#include <stdint.h>

// Whether a target does not stay in the caches. The fast forms that write such a target in
// order, whole lines of it at a time, store past the caches: no line is then read from
// memory only to be overwritten.
static inline bool streamedTarget(int32_t width, int32_t height)
{
    return 4.0 * width * height > CACHED_PICTURE_BYTES;
}

// Four pixels stored into `p`; STREAM: past the caches, `p` on a 16-byte boundary.
template <bool STREAM>
static inline void storePixels(void *p, __m128i v)
{
    if (STREAM)
        _mm_stream_si128((__m128i *)p, v);
    else
        _mm_storeu_si128((__m128i *)p, v);
}

// The pixels of a row that lie before its first `boundary`-byte boundary, at most `width`
// (pixel rows are whole words): the loops that store past the caches make those by their
// plain rule, then the rest four or eight at a time from that boundary on.
static inline int32_t pixelsBefore(const void *row, uint32_t boundary, int32_t width)
{
    int32_t n = (int32_t)((boundary - (uintptr_t)row % boundary) % boundary / 4);
    return n < width ? n : width;
}

static inline __m128i loadBytes(const void *p) { return _mm_loadu_si128((const __m128i *)p); }
static inline void storeBytes(void *p, __m128i v) { _mm_storeu_si128((__m128i *)p, v); }

// Four pixels with their fourth bytes cleared.
static inline __m128i noFourthByte(__m128i v) { return _mm_and_si128(v, _mm_set1_epi32(0x00FFFFFF)); }

// saturateByteDouble on two lanes, as whole numbers in the low two 32-bit lanes: maxpd
// answers its second operand, 0, for a NaN, and truncation then does the rest.
static inline __m128i saturateBytesDouble(__m128d v)
{
    v = _mm_min_pd(_mm_max_pd(v, _mm_setzero_pd()), _mm_set1_pd(255.0));
    return _mm_cvttpd_epi32(v);
}

// A byte mask of four pixels: 0xFF in the chosen channels (blue, green, red), 0 elsewhere.
static inline __m128i channelMask(bool blue, bool green, bool red)
{
    uint32_t word = (blue ? 0xFFu : 0) | (green ? 0xFF00u : 0) | (red ? 0xFF0000u : 0);
    return _mm_set1_epi32((int32_t)word);
}

#endif
