// How every pixel loop sees pixel memory: a view of 32-bit pixels addressed from the top
// row down, and the band of its output that one call of a kernel produces.
//
// Row y (0 = top) of a view starts at top - y * stride, as in a bottom-up DIB; pixel x is
// the 32-bit word x of its row: bytes blue, green, red, fourth byte (0xXXRRGGBB).
//
// A kernel writes only the part of its output that its band names, and reads only its
// inputs, so any split of the output into bands, run in any order or at the same time,
// gives exactly the bytes of one call over the whole output. Kernels touch plain memory
// only: they call no host entry and allocate nothing; the working rows a kernel needs
// (a scratch argument) are its caller's, private to the call.
#ifndef QRV_PICTURE_KERNELS_VIEW_H
#define QRV_PICTURE_KERNELS_VIEW_H

#include <stddef.h>
#include <stdint.h>

struct PixelView {
    unsigned char *top;    // the top row
    int32_t stride;        // bytes between rows: each row lies that far below the one above it
                           // in memory, as in a bottom-up DIB (the Win32 stand-in's surfaces,
                           // winapi/gdi.h, count the same way)
    int32_t width, height;
};

static inline uint32_t *pixelRow(const PixelView &v, int32_t y)
{
    return (uint32_t *)(v.top - (ptrdiff_t)y * v.stride);
}

// The same row as bytes, for the loops that work channel by channel.
static inline unsigned char *pixelRowBytes(const PixelView &v, int32_t y)
{
    return (unsigned char *)pixelRow(v, y);
}

// Rows first ... end - 1 of a kernel's output (columns, for a pass that runs along them).
struct Band {
    int32_t first, end;
};

static inline Band wholeBand(int32_t count)
{
    Band b = {0, count};
    return b;
}

// The band's part of first ... end - 1 (empty when they do not meet).
static inline Band bandWithin(Band b, int32_t first, int32_t end)
{
    Band r = {b.first > first ? b.first : first, b.end < end ? b.end : end};
    if (r.end < r.first)
        r.end = r.first;
    return r;
}

// The pixels an operation works on: x0 <= x < x1 and y0 <= y < y1, inside the picture.
struct Region {
    int32_t x0, y0, x1, y1;
};

// A picture larger than this does not stay in the caches: its pixels come in from memory and
// go back out to it (the runner's costs in picture/bands.h, the streamed stores in sse2.h).
const double CACHED_PICTURE_BYTES = 8 << 20;

#endif
