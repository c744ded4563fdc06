// The blend rule on a row, plain and SSE2 (see blend.h).
#include "picture/blend.h"
#include "picture/numeric.h"

#include <emmintrin.h>

void blendRowPlain(const unsigned char *s, const unsigned char *d, unsigned char *t, int32_t width, int32_t ws,
                   int32_t wd)
{
    for (int32_t x = 0; x < width; ++x, s += 4, d += 4, t += 4) {
        for (int k = 0; k < 3; ++k)
            t[k] = saturateByte64((int64_t)(((int32_t)s[k] * ws + (int32_t)d[k] * wd) / 1024));
        t[3] = 0;
    }
}

namespace {

bool fits16(int32_t v) { return v >= -32768 && v <= 32767; }

// s x ws + d x wd / 1024, truncated toward zero, for the eight channel bytes of two pixels
// interleaved with their partners' (s0 d0 s1 d1 ... as 16-bit lanes).
inline __m128i blended(__m128i pairs, __m128i weights)
{
    __m128i sum = _mm_madd_epi16(pairs, weights);
    return _mm_srai_epi32(_mm_add_epi32(sum, _mm_and_si128(_mm_srai_epi32(sum, 31), _mm_set1_epi32(1023))), 10);
}

}

void blendRow(const unsigned char *s, const unsigned char *d, unsigned char *t, int32_t width, int32_t ws,
              int32_t wd)
{
    int32_t x = 0;
    if (fits16(ws) && fits16(wd)) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i weights = _mm_set1_epi32((int32_t)((uint32_t)(uint16_t)ws | (uint32_t)(uint16_t)wd << 16));
        const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
        for (; x + 4 <= width; x += 4, s += 16, d += 16, t += 16) {
            __m128i a = _mm_loadu_si128((const __m128i *)s), b = _mm_loadu_si128((const __m128i *)d);
            __m128i low = _mm_unpacklo_epi8(a, b), high = _mm_unpackhi_epi8(a, b);  // s0 d0 s1 d1 ... bytes
            __m128i q0 = blended(_mm_unpacklo_epi8(low, zero), weights);   // pixel 0's four channels
            __m128i q1 = blended(_mm_unpackhi_epi8(low, zero), weights);   // pixel 1
            __m128i q2 = blended(_mm_unpacklo_epi8(high, zero), weights);  // pixel 2
            __m128i q3 = blended(_mm_unpackhi_epi8(high, zero), weights);  // pixel 3
            __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(q0, q1), _mm_packs_epi32(q2, q3));  // saturated
            _mm_storeu_si128((__m128i *)t, _mm_and_si128(bytes, colour));
        }
    }
    blendRowPlain(s, d, t, width - x, ws, wd);
}
