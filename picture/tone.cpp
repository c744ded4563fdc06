// Tone adjustments of the picture extension: a linear map with free gain and offset,
// contrast about the middle grey 127, brightness by a fixed amount or by a linear
// stretch, and inversion of a rectangle. Each returns a new picture of the source's size
// (nil when the source cannot be read or the new picture cannot be made), with every
// fourth byte 0.
//
// Every channel result depends on the channel value alone, so each method works its three
// channel maps out once, as 256-entry tables with the method's own double arithmetic, and
// then makes one pass over the pixels through those tables. Out-of-range results
// saturate to 0...255; a result that is not a number (a NaN parameter, or an infinite one
// meeting a zero) gives 0. Linear-brightness parameters beyond +-255 act as +-255: every
// channel is then white or black, which is what the stretch gives at the limit.
#include "picture/channel.h"

#include <stddef.h>

namespace {

typedef uint8_t Table[256];

// c x a + b.
void customTable(Table t, double a, double b)
{
    for (int c = 0; c < 256; ++c)
        t[c] = qrvChannelByte(c * a + b);
}

// (c - 127) x (p + 1) + 127: 127 is the pivot, not 128.
void contrastTable(Table t, double p)
{
    double k = p + 1.0;
    for (int c = 0; c < 256; ++c)
        t[c] = qrvChannelByte((c - 127) * k + 127.0);
}

// c + p.
void absoluteTable(Table t, double p)
{
    for (int c = 0; c < 256; ++c)
        t[c] = qrvChannelByte(c + p);
}

// Towards white for p > 0 (black becomes p, white stays), towards black for p < 0
// (white becomes 255 + p, black stays).
void linearTable(Table t, double p)
{
    if (p > 255.0)
        p = 255.0;
    else if (p < -255.0)
        p = -255.0;
    double factor, offset;
    if (p < 0) {
        factor = (255.0 + p) / 255.0;
        offset = 0.0;
    } else {
        factor = (255.0 - p) / 255.0;
        offset = p;
    }
    for (int c = 0; c < 256; ++c)
        t[c] = qrvChannelByte(c * factor + offset);
}

// 255 - c over the columns x0 <= x < x1 of the rows y0 <= y < y1 (already clipped).
void invertRect(const unsigned char *sourceTop, int32_t sourceStride, unsigned char *targetTop,
                int32_t targetStride, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    for (int32_t y = y0; y < y1; ++y) {
        const unsigned char *s = sourceTop - (ptrdiff_t)y * sourceStride + (ptrdiff_t)x0 * 4;
        unsigned char *d = targetTop - (ptrdiff_t)y * targetStride + (ptrdiff_t)x0 * 4;
        for (int32_t x = x0; x < x1; ++x, s += 4, d += 4) {
            d[0] = (unsigned char)(255 - s[0]);
            d[1] = (unsigned char)(255 - s[1]);
            d[2] = (unsigned char)(255 - s[2]);
            d[3] = 0;
        }
    }
}

}

void qrvMapChannels(const unsigned char *sourceTop, int32_t sourceStride, unsigned char *targetTop,
                    int32_t targetStride, int32_t width, int32_t height, const uint8_t *red,
                    const uint8_t *green, const uint8_t *blue)
{
    for (int32_t y = 0; y < height; ++y) {
        const unsigned char *s = sourceTop - (ptrdiff_t)y * sourceStride;
        unsigned char *d = targetTop - (ptrdiff_t)y * targetStride;
        for (int32_t x = 0; x < width; ++x, s += 4, d += 4) {
            unsigned char b = blue[s[0]], g = green[s[1]], r = red[s[2]];
            d[0] = b;
            d[1] = g;
            d[2] = r;
            d[3] = 0;
        }
    }
}
