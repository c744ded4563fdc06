// Pixels through per-channel tables, plain and fast (see lookup.h). The fast routine reads
// and writes whole words, two pixels a step.
#include "picture/lookup.h"

#include <string.h>

void mapRowPlain(const unsigned char *s, unsigned char *d, int32_t width, const uint8_t *red, const uint8_t *green,
                 const uint8_t *blue)
{
    for (int32_t x = 0; x < width; ++x, s += 4, d += 4) {
        unsigned char b = blue[s[0]], g = green[s[1]], r = red[s[2]];
        d[0] = b;
        d[1] = g;
        d[2] = r;
        d[3] = 0;
    }
}

namespace {

inline uint32_t mapped(uint32_t p, const uint8_t *red, const uint8_t *green, const uint8_t *blue)
{
    return (uint32_t)red[(p >> 16) & 0xFF] << 16 | (uint32_t)green[(p >> 8) & 0xFF] << 8 | blue[p & 0xFF];
}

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
    mapRowPlain(from, to, width - x, red, green, blue);
}

void makePairTables(PairTables *t, const uint8_t *red, const uint8_t *green, const uint8_t *blue)
{
    for (int32_t g = 0; g < 256; ++g)
        for (int32_t b = 0; b < 256; ++b)
            t->blueGreen[g << 8 | b] = (uint16_t)(green[g] << 8 | blue[b]);
    for (int32_t r = 0; r < 256; ++r)
        t->red[r] = (uint32_t)red[r] << 16;
}

// The low half of each pixel read as one 16-bit index and its red byte on its own: the
// loop is bound by the number of its operations, and this form has the fewest.
void mapRowPairs(const unsigned char *from, unsigned char *to, int32_t width, const PairTables *t)
{
    uint32_t *out = (uint32_t *)to;  // pixel rows are whole, aligned words
    for (int32_t x = 0; x < width; ++x, from += 4) {
        uint16_t low;
        memcpy(&low, from, 2);
        out[x] = t->blueGreen[low] | t->red[from[2]];
    }
}
