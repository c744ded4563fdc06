// Exported pixel layouts, fast (see export.h).
#include "picture/kernels/export.h"
#include "picture/kernels/sse2.h"

#include <emmintrin.h>
#include <tmmintrin.h>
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

void packRGBWords(const uint32_t *from, unsigned char *to, int32_t width)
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

void unpackRGBWords(const unsigned char *from, uint32_t *to, int32_t width)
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

// Sixteen pixels a step: a byte shuffle per four pixels, then the four 12-byte pieces are
// joined into three 16-byte stores.
__attribute__((target("ssse3"))) void packRGBSsse3(const uint32_t *from, unsigned char *to, int32_t width)
{
    const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    int32_t x = 0;
    for (; x + 16 <= width; x += 16, to += 48) {
        __m128i a = _mm_shuffle_epi8(loadBytes(from + x), order);
        __m128i b = _mm_shuffle_epi8(loadBytes(from + x + 4), order);
        __m128i c = _mm_shuffle_epi8(loadBytes(from + x + 8), order);
        __m128i d = _mm_shuffle_epi8(loadBytes(from + x + 12), order);
        storeBytes(to, _mm_or_si128(a, _mm_slli_si128(b, 12)));
        storeBytes(to + 16, _mm_or_si128(_mm_srli_si128(b, 4), _mm_slli_si128(c, 8)));
        storeBytes(to + 32, _mm_or_si128(_mm_srli_si128(c, 8), _mm_slli_si128(d, 4)));
    }
    packRGBWords(from + x, to, width - x);
}

// Forty-eight bytes a step: four 12-byte pieces cut out of three loads, each shuffled
// into four words.
__attribute__((target("ssse3"))) void unpackRGBSsse3(const unsigned char *from, uint32_t *to, int32_t width)
{
    const __m128i order = _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
    int32_t x = 0;
    for (; x + 16 <= width; x += 16, from += 48) {
        __m128i p = loadBytes(from), q = loadBytes(from + 16);
        __m128i r = loadBytes(from + 32);
        storeBytes(to + x, _mm_shuffle_epi8(p, order));
        storeBytes(to + x + 4, _mm_shuffle_epi8(_mm_alignr_epi8(q, p, 12), order));
        storeBytes(to + x + 8, _mm_shuffle_epi8(_mm_alignr_epi8(r, q, 8), order));
        storeBytes(to + x + 12, _mm_shuffle_epi8(_mm_srli_si128(r, 4), order));
    }
    unpackRGBWords(from, to + x, width - x);
}

void packARGB(const uint32_t *from, unsigned char *to, int32_t width, bool little, int32_t alpha)
{
    // Each word written is (pixel AND FFFFFF) OR the alpha given, byte-swapped for the big
    // form; without an alpha, the alpha byte already in the block is kept.
    uint32_t keep = alpha >= 0 ? 0 : little ? 0xFF000000u : 0x000000FFu;
    uint32_t fixed = alpha >= 0 ? (uint32_t)alpha << 24 : 0;
    const __m128i colour = _mm_set1_epi32(0x00FFFFFF), alphaWord = _mm_set1_epi32((int)fixed);
    const __m128i kept = _mm_set1_epi32((int)keep);
    int32_t x = 0;
    for (; x + 4 <= width; x += 4, to += 4 * 4) {
        __m128i w = _mm_or_si128(_mm_and_si128(loadBytes(from + x), colour), alphaWord);
        if (!little) {  // bytes swapped within each half, then the halves
            w = _mm_or_si128(_mm_slli_epi16(w, 8), _mm_srli_epi16(w, 8));
            w = _mm_shufflehi_epi16(_mm_shufflelo_epi16(w, _MM_SHUFFLE(2, 3, 0, 1)), _MM_SHUFFLE(2, 3, 0, 1));
        }
        if (keep)
            w = _mm_or_si128(w, _mm_and_si128(loadBytes(to), kept));
        storeBytes(to, w);
    }
    packARGBPlain(from + x, to, width - x, little, alpha);
}

void packChannel(const uint32_t *from, unsigned char *to, int32_t width, int32_t step, int shift)
{
    int32_t x = 0;
    if (step == 1) {
        const __m128i mask = _mm_set1_epi32(0xFF);
        const __m128i count = _mm_cvtsi32_si128(shift);
        for (; x + 16 <= width; x += 16, to += 16) {
            __m128i a = _mm_and_si128(_mm_srl_epi32(loadBytes(from + x), count), mask);
            __m128i b = _mm_and_si128(_mm_srl_epi32(loadBytes(from + x + 4), count), mask);
            __m128i c = _mm_and_si128(_mm_srl_epi32(loadBytes(from + x + 8), count), mask);
            __m128i d = _mm_and_si128(_mm_srl_epi32(loadBytes(from + x + 12), count), mask);
            storeBytes(to, _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d)));
        }
    }
    packChannelPlain(from + x, to, width - x, step, shift);
}

}

void exportRowsSse2(const ExportJob &job, Band rows)
{
    const ExportRows sse2 = {packRGBWords, packARGB, packChannel};
    exportRowsWith(job, rows, sse2);
}

void exportRowsSsse3(const ExportJob &job, Band rows)
{
    const ExportRows ssse3 = {packRGBSsse3, packARGB, packChannel};
    exportRowsWith(job, rows, ssse3);
}

void importRowsSse2(const ImportJob &job, Band rows) { importRowsWith(job, rows, unpackRGBWords); }
void importRowsSsse3(const ImportJob &job, Band rows) { importRowsWith(job, rows, unpackRGBSsse3); }
