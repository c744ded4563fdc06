// Exported pixel layouts, plain and fast (see pack.h). The fast routines move whole words
// (byte swaps put red first) and, for single channels, SSE2 packs sixteen pixels at once.
#include "picture/pack.h"

#include <emmintrin.h>
#include <string.h>

namespace {

// Red, green, blue in the three low bytes in memory order (the fourth byte 0).
inline uint32_t rgbBytes(uint32_t p) { return __builtin_bswap32(p) >> 8; }

inline void put(unsigned char *to, uint32_t w) { memcpy(to, &w, 4); }
inline uint32_t get(const unsigned char *from)
{
    uint32_t w;
    memcpy(&w, from, 4);
    return w;
}

}

void packRGBPlain(const uint32_t *from, unsigned char *to, int32_t width)
{
    for (int32_t x = 0; x < width; ++x, to += 3) {
        to[0] = (unsigned char)(from[x] >> 16);
        to[1] = (unsigned char)(from[x] >> 8);
        to[2] = (unsigned char)from[x];
    }
}

void packRGB(const uint32_t *from, unsigned char *to, int32_t width)
{
    int32_t x = 0;
    for (; x + 4 <= width; x += 4, to += 12) {  // four pixels make three words
        uint32_t a = rgbBytes(from[x]), b = rgbBytes(from[x + 1]), c = rgbBytes(from[x + 2]), d = rgbBytes(from[x + 3]);
        put(to, a | b << 24);
        put(to + 4, b >> 8 | c << 16);
        put(to + 8, c >> 16 | d << 8);
    }
    packRGBPlain(from + x, to, width - x);
}

void unpackRGBPlain(const unsigned char *from, uint32_t *to, int32_t width)
{
    for (int32_t x = 0; x < width; ++x, from += 3)
        to[x] = (uint32_t)from[0] << 16 | (uint32_t)from[1] << 8 | from[2];
}

void unpackRGB(const unsigned char *from, uint32_t *to, int32_t width)
{
    int32_t x = 0;
    for (; x + 4 <= width; x += 4, from += 12) {  // three words hold four pixels
        uint32_t w0 = get(from), w1 = get(from + 4), w2 = get(from + 8);
        // each pixel's red, green and blue in the three low bytes; the byte above is dropped
        to[x] = rgbBytes(w0);
        to[x + 1] = rgbBytes(w0 >> 24 | w1 << 8);
        to[x + 2] = rgbBytes(w1 >> 16 | w2 << 16);
        to[x + 3] = rgbBytes(w2 >> 8);
    }
    unpackRGBPlain(from, to + x, width - x);
}

void packARGBPlain(const uint32_t *from, unsigned char *to, int32_t width, bool little, int32_t alpha)
{
    for (int32_t x = 0; x < width; ++x, to += 4) {
        uint32_t p = from[x];
        if (little) {
            to[0] = (unsigned char)p;
            to[1] = (unsigned char)(p >> 8);
            to[2] = (unsigned char)(p >> 16);
            if (alpha >= 0)
                to[3] = (unsigned char)alpha;
        } else {
            if (alpha >= 0)
                to[0] = (unsigned char)alpha;
            to[1] = (unsigned char)(p >> 16);
            to[2] = (unsigned char)(p >> 8);
            to[3] = (unsigned char)p;
        }
    }
}

void packARGB(const uint32_t *from, unsigned char *to, int32_t width, bool little, int32_t alpha)
{
    // The word written, before the byte swap of the big form: 0xAARRGGBB with the alpha
    // given, or with the alpha byte already in the block.
    uint32_t keep = alpha >= 0 ? 0 : little ? 0xFF000000u : 0x000000FFu;
    uint32_t fixed = alpha >= 0 ? (uint32_t)alpha << 24 : 0;
    for (int32_t x = 0; x < width; ++x, to += 4) {
        uint32_t w = (from[x] & 0x00FFFFFFu) | fixed;
        if (!little)
            w = __builtin_bswap32(w);
        put(to, w | (keep ? get(to) & keep : 0));
    }
}

void packChannelPlain(const uint32_t *from, unsigned char *to, int32_t width, int32_t step, int shift)
{
    for (int32_t x = 0; x < width; ++x, to += step)
        *to = (unsigned char)(from[x] >> shift);
}

void packChannel(const uint32_t *from, unsigned char *to, int32_t width, int32_t step, int shift)
{
    int32_t x = 0;
    if (step == 1) {
        const __m128i mask = _mm_set1_epi32(0xFF);
        const __m128i count = _mm_cvtsi32_si128(shift);
        for (; x + 16 <= width; x += 16, to += 16) {
            __m128i a = _mm_and_si128(_mm_srl_epi32(_mm_loadu_si128((const __m128i *)(from + x)), count), mask);
            __m128i b = _mm_and_si128(_mm_srl_epi32(_mm_loadu_si128((const __m128i *)(from + x + 4)), count), mask);
            __m128i c = _mm_and_si128(_mm_srl_epi32(_mm_loadu_si128((const __m128i *)(from + x + 8)), count), mask);
            __m128i d = _mm_and_si128(_mm_srl_epi32(_mm_loadu_si128((const __m128i *)(from + x + 12)), count), mask);
            _mm_storeu_si128((__m128i *)to, _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d)));
        }
    }
    packChannelPlain(from + x, to, width - x, step, shift);
}
