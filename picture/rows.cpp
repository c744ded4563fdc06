// Row kernels, plain and SSE2 (see rows.h). The fast twins work on four pixels at a time
// and finish a row's last pixels with the plain twin.
#include "picture/rows.h"

#include <emmintrin.h>

namespace {

inline uint32_t blueOf(uint32_t p) { return p & 0xFF; }
inline uint32_t greenOf(uint32_t p) { return (p >> 8) & 0xFF; }
inline uint32_t redOf(uint32_t p) { return (p >> 16) & 0xFF; }
inline uint32_t pixel(uint32_t red, uint32_t green, uint32_t blue) { return red << 16 | green << 8 | blue; }

inline __m128i load(const uint32_t *p) { return _mm_loadu_si128((const __m128i *)p); }
inline void store(uint32_t *p, __m128i v) { _mm_storeu_si128((__m128i *)p, v); }
inline __m128i noFourthByte(__m128i v) { return _mm_and_si128(v, _mm_set1_epi32(0x00FFFFFF)); }

}

void invertRowPlain(const uint32_t *from, uint32_t *to, int32_t width)
{
    for (int32_t x = 0; x < width; ++x) {
        uint32_t p = from[x];
        to[x] = pixel(255 - redOf(p), 255 - greenOf(p), 255 - blueOf(p));
    }
}

// 255 - c is c with its bits flipped.
void invertRow(const uint32_t *from, uint32_t *to, int32_t width)
{
    const __m128i channels = _mm_set1_epi32(0x00FFFFFF);
    int32_t x = 0;
    for (; x + 4 <= width; x += 4)
        store(to + x, _mm_andnot_si128(load(from + x), channels));
    invertRowPlain(from + x, to + x, width - x);
}

// ---- Compositing ---------------------------------------------------------------------------

void combineRowPlain(const uint32_t *red, const uint32_t *green, const uint32_t *blue, uint32_t *to, int32_t width)
{
    for (int32_t x = 0; x < width; ++x)
        to[x] = pixel(redOf(red[x]), greenOf(green[x]), blueOf(blue[x]));
}

void combineRow(const uint32_t *red, const uint32_t *green, const uint32_t *blue, uint32_t *to, int32_t width)
{
    const __m128i r = _mm_set1_epi32(0xFF0000), g = _mm_set1_epi32(0xFF00), b = _mm_set1_epi32(0xFF);
    int32_t x = 0;
    for (; x + 4 <= width; x += 4) {
        __m128i v = _mm_or_si128(_mm_and_si128(load(red + x), r), _mm_and_si128(load(green + x), g));
        store(to + x, _mm_or_si128(v, _mm_and_si128(load(blue + x), b)));
    }
    combineRowPlain(red + x, green + x, blue + x, to + x, width - x);
}

void maskRowPlain(const uint32_t *source, const uint32_t *dest, const uint32_t *mask, uint32_t *to, int32_t width)
{
    for (int32_t x = 0; x < width; ++x) {
        const unsigned char *s = (const unsigned char *)&source[x], *d = (const unsigned char *)&dest[x];
        const unsigned char *m = (const unsigned char *)&mask[x];
        unsigned char *t = (unsigned char *)&to[x];
        int32_t w = (m[0] + m[1] + m[2]) / 3;
        for (int k = 0; k < 3; ++k)
            t[k] = (unsigned char)((s[k] * (255 - w) + d[k] * w) / 255);
        t[3] = 0;
    }
}

// In 16-bit lanes: n / 3 = (n x 0xAAAB) >> 17 for n up to 765, and n / 255 =
// (n x 0x8081) >> 23 for any 16-bit n; every product s x (255 - m) + d x m fits in 16 bits.
void maskRow(const uint32_t *source, const uint32_t *dest, const uint32_t *mask, uint32_t *to, int32_t width)
{
    const __m128i byte = _mm_set1_epi32(0xFF), third = _mm_set1_epi32(0xAAAB);
    const __m128i full = _mm_set1_epi16(255), by255 = _mm_set1_epi16((short)0x8081);
    const __m128i zero = _mm_setzero_si128();
    int32_t x = 0;
    for (; x + 4 <= width; x += 4) {
        __m128i m = load(mask + x);
        __m128i sum = _mm_add_epi32(_mm_and_si128(m, byte), _mm_and_si128(_mm_srli_epi32(m, 8), byte));
        sum = _mm_add_epi32(sum, _mm_and_si128(_mm_srli_epi32(m, 16), byte));
        __m128i w = _mm_srli_epi32(_mm_mulhi_epu16(sum, third), 1);  // in the low half of each lane
        w = _mm_or_si128(w, _mm_slli_epi32(w, 16));
        __m128i w01 = _mm_unpacklo_epi32(w, w), w23 = _mm_unpackhi_epi32(w, w);
        __m128i s = load(source + x), d = load(dest + x);
        __m128i t01 = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), _mm_sub_epi16(full, w01)),
                                    _mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), w01));
        __m128i t23 = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), _mm_sub_epi16(full, w23)),
                                    _mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), w23));
        t01 = _mm_srli_epi16(_mm_mulhi_epu16(t01, by255), 7);
        t23 = _mm_srli_epi16(_mm_mulhi_epu16(t23, by255), 7);
        store(to + x, noFourthByte(_mm_packus_epi16(t01, t23)));
    }
    maskRowPlain(source + x, dest + x, mask + x, to + x, width - x);
}
