// The sepia rule on a row, plain and SSE2 (see grey.h).
#include "picture/grey.h"
#include "picture/numeric.h"

#include <emmintrin.h>

void sepiaRowPlain(const unsigned char *s, unsigned char *d, int32_t width, const int32_t w[3], const int32_t offset[3])
{
    sepiaPixels<int32_t>(s, d, width, w, offset);
}

namespace {

bool fits16(int32_t v) { return v >= -32768 && v <= 32767; }

}

void sepiaRow(const unsigned char *s, unsigned char *d, int32_t width, const int32_t w[3], const int32_t offset[3])
{
    int32_t x = 0;
    if (fits16(w[0]) && fits16(w[1]) && fits16(w[2])) {
        const __m128i zero = _mm_setzero_si128();
        // Per pixel blue x wb + green x wg and red x wr + 0, as two 32-bit sums.
        const __m128i weights = _mm_setr_epi16((short)w[2], (short)w[1], (short)w[0], 0, (short)w[2], (short)w[1],
                                               (short)w[0], 0);
        const __m128i round = _mm_set1_epi32(1023);
        const __m128i red = _mm_set1_epi32(offset[0]), green = _mm_set1_epi32(offset[1]);
        const __m128i blue = _mm_set1_epi32(offset[2]);
        for (; x + 4 <= width; x += 4, s += 16, d += 16) {
            __m128i px = _mm_loadu_si128((const __m128i *)s);
            __m128i m0 = _mm_madd_epi16(_mm_unpacklo_epi8(px, zero), weights);  // pixels 0 and 1
            __m128i m1 = _mm_madd_epi16(_mm_unpackhi_epi8(px, zero), weights);  // pixels 2 and 3
            __m128i even = _mm_castps_si128(
                _mm_shuffle_ps(_mm_castsi128_ps(m0), _mm_castsi128_ps(m1), _MM_SHUFFLE(2, 0, 2, 0)));
            __m128i odd = _mm_castps_si128(
                _mm_shuffle_ps(_mm_castsi128_ps(m0), _mm_castsi128_ps(m1), _MM_SHUFFLE(3, 1, 3, 1)));
            __m128i sum = _mm_add_epi32(even, odd);
            // / 1024 truncated toward zero: negative sums are raised by 1023 first
            __m128i grey = _mm_srai_epi32(_mm_add_epi32(sum, _mm_and_si128(_mm_srai_epi32(sum, 31), round)), 10);
            // clamped to 0...255 by the two saturating packs: [b0..b3 g0..g3 r0..r3 0 0 0 0]
            __m128i bytes = _mm_packus_epi16(
                _mm_packs_epi32(_mm_add_epi32(grey, blue), _mm_add_epi32(grey, green)),
                _mm_packs_epi32(_mm_add_epi32(grey, red), zero));
            // ... then interleaved into pixels blue, green, red, 0
            __m128i pairs = _mm_unpacklo_epi8(bytes, _mm_srli_si128(bytes, 8));  // b0 r0 b1 r1 ... g0 0 g1 0 ...
            _mm_storeu_si128((__m128i *)d, _mm_unpacklo_epi8(pairs, _mm_srli_si128(pairs, 8)));
        }
    }
    sepiaRowPlain(s, d, width - x, w, offset);
}

void tintRowPlain(const unsigned char *s, unsigned char *t, int32_t width, const double grey[3], const double tint[3])
{
    for (int32_t x = 0; x < width; ++x, s += 4, t += 4) {
        double u = s[1] * grey[1] + s[2] * grey[0] + s[0] * grey[2];
        t[0] = saturateByteDouble(u * tint[2]);
        t[1] = saturateByteDouble(u * tint[1]);
        t[2] = saturateByteDouble(u * tint[0]);
        t[3] = 0;
    }
}

namespace {

// Channel c (as 32-bit lanes) of four pixels as two pairs of doubles.
inline void channelPairs(__m128i px, int shift, __m128d &low, __m128d &high)
{
    __m128i c = _mm_and_si128(_mm_srli_epi32(px, shift), _mm_set1_epi32(0xFF));
    low = _mm_cvtepi32_pd(c);
    high = _mm_cvtepi32_pd(_mm_shuffle_epi32(c, _MM_SHUFFLE(3, 2, 3, 2)));
}

// saturateByteDouble of two lanes (max gives 0 for NaN and below, min 255 from 255 up),
// as 32-bit integers in the low half.
inline __m128i saturatedBytes(__m128d v)
{
    return _mm_cvttpd_epi32(_mm_min_pd(_mm_max_pd(v, _mm_setzero_pd()), _mm_set1_pd(255.0)));
}

// One output channel of four pixels from their grey values, as 32-bit lanes.
inline __m128i tinted(__m128d low, __m128d high, double tint)
{
    __m128d k = _mm_set1_pd(tint);
    return _mm_unpacklo_epi64(saturatedBytes(_mm_mul_pd(low, k)), saturatedBytes(_mm_mul_pd(high, k)));
}

}

void tintRow(const unsigned char *s, unsigned char *t, int32_t width, const double grey[3], const double tint[3])
{
    const __m128d gr = _mm_set1_pd(grey[0]), gg = _mm_set1_pd(grey[1]), gb = _mm_set1_pd(grey[2]);
    int32_t x = 0;
    for (; x + 4 <= width; x += 4, s += 16, t += 16) {
        __m128i px = _mm_loadu_si128((const __m128i *)s);
        __m128d b0, b1, g0, g1, r0, r1;
        channelPairs(px, 0, b0, b1);
        channelPairs(px, 8, g0, g1);
        channelPairs(px, 16, r0, r1);
        __m128d u0 = _mm_add_pd(_mm_add_pd(_mm_mul_pd(g0, gg), _mm_mul_pd(r0, gr)), _mm_mul_pd(b0, gb));
        __m128d u1 = _mm_add_pd(_mm_add_pd(_mm_mul_pd(g1, gg), _mm_mul_pd(r1, gr)), _mm_mul_pd(b1, gb));
        __m128i out = _mm_or_si128(tinted(u0, u1, tint[2]),
                                   _mm_or_si128(_mm_slli_epi32(tinted(u0, u1, tint[1]), 8),
                                                _mm_slli_epi32(tinted(u0, u1, tint[0]), 16)));
        _mm_storeu_si128((__m128i *)t, out);
    }
    tintRowPlain(s, t, width - x, grey, tint);
}
