// The tone adjustments' pixel loops, fast (see tone.h).
#include "picture/kernels/tone.h"
#include "picture/kernels/sse2.h"

#include <emmintrin.h>
#include <string.h>

namespace {

inline uint32_t mapped(uint32_t p, const uint8_t *red, const uint8_t *green, const uint8_t *blue)
{
    return (uint32_t)red[(p >> 16) & 0xFF] << 16 | (uint32_t)green[(p >> 8) & 0xFF] << 8 | blue[p & 0xFF];
}

void mapRow(const unsigned char *from, unsigned char *to, int32_t width, const uint8_t *red, const uint8_t *green,
            const uint8_t *blue)
{
    int32_t x = 0;
    for (; x + 2 <= width; x += 2, from += 8, to += 8) {
        uint32_t p[2];
        memcpy(p, from, 8);
        p[0] = mapped(p[0], red, green, blue);
        p[1] = mapped(p[1], red, green, blue);
        memcpy(to, p, 8);
    }
    if (x < width) {
        uint32_t p;
        memcpy(&p, from, 4);
        p = mapped(p, red, green, blue);
        memcpy(to, &p, 4);
    }
}

// The low half of each pixel read as one 16-bit index and its red byte on its own: the
// loop is bound by the number of its operations, and this form has the fewest. STREAM:
// each word stored past the caches.
template <bool STREAM>
void mapRowPairs(const unsigned char *from, unsigned char *to, int32_t width, const PairTables *t)
{
    uint32_t *out = (uint32_t *)to;  // pixel rows are whole, aligned words
    for (int32_t x = 0; x < width; ++x, from += 4) {
        uint16_t low;
        memcpy(&low, from, 2);
        uint32_t word = t->blueGreen[low] | t->red[from[2]];
        if (STREAM)
            _mm_stream_si32((int *)&out[x], (int)word);
        else
            out[x] = word;
    }
}

}

void mapChannelsSse2(const ChannelMapJob &job, Band rows)
{
    bool streamed = job.pairs && streamedTarget(job.target.width, job.target.height);
    for (int32_t y = rows.first; y < rows.end; ++y) {
        const unsigned char *from = pixelRowBytes(job.source, y);
        unsigned char *to = pixelRowBytes(job.target, y);
        if (streamed)
            mapRowPairs<true>(from, to, job.source.width, job.pairs);
        else if (job.pairs)
            mapRowPairs<false>(from, to, job.source.width, job.pairs);
        else
            mapRow(from, to, job.source.width, job.red, job.green, job.blue);
    }
    if (streamed)
        _mm_sfence();  // the streamed stores are seen before any store that follows
}

namespace {

// 255 - c is c with its bits flipped. STREAM: stored past the caches from the first pixel
// on a 16-byte boundary on.
template <bool STREAM>
void invertRow(const uint32_t *from, uint32_t *to, int32_t width)
{
    const __m128i channels = _mm_set1_epi32(0x00FFFFFF);
    int32_t x = 0;
    auto plain = [&](int32_t end) {
        for (; x < end; ++x)
            to[x] = ~from[x] & 0x00FFFFFFu;
    };
    if (STREAM)
        plain(pixelsBefore(to, 16, width));
    for (; x + 4 <= width; x += 4)
        storePixels<STREAM>(to + x, _mm_andnot_si128(loadBytes(from + x), channels));
    plain(width);
}

}

void invertRowsSse2(const InvertJob &job, Band rows)
{
    const Region &r = job.region;
    Band band = bandWithin(rows, r.y0, r.y1);
    bool streamed = streamedTarget(job.target.width, job.target.height);
    for (int32_t y = band.first; y < band.end; ++y)
        (streamed ? invertRow<true> : invertRow<false>)(pixelRow(job.source, y) + r.x0, pixelRow(job.target, y) + r.x0,
                                                        r.x1 - r.x0);
    if (streamed)
        _mm_sfence();  // the streamed stores are seen before any store that follows
}
