// The band driver that every form of the separable convolution runs through (see
// convolution.h): the two passes row by row, with the line rule of one form.
#include "picture/kernels/convolution.h"

#include <string.h>

namespace {

// Row y of the source through the row pass into `out`, its intermediate row.
void rowPassRow(ConvolutionLine line, const PixelView &src, int32_t y, unsigned char *out, const ConvolutionRule &c)
{
    const int32_t first = c.h, last = src.width - 2 * c.h;
    if (first > last)
        return;
    const unsigned char *row = pixelRowBytes(src, y) + (ptrdiff_t)(first - c.h) * 4;
    const unsigned char *taps[CONVOLUTION_TAPS];
    for (int32_t k = 0; k < c.n; ++k)
        taps[k] = row + (ptrdiff_t)k * 4;
    line(taps, out + (size_t)first * 4, last - first + 1, c);
}

// Row y of the target through the column pass: tap k is intermediate row y - h + k, kept
// in ring row (y - h + k) mod n.
void columnPassRow(ConvolutionLine line, const unsigned char *ring, const PixelView &dst, int32_t y,
                   const ConvolutionRule &c)
{
    const size_t ringStride = (size_t)dst.width * 4;
    const unsigned char *taps[CONVOLUTION_TAPS];
    for (int32_t k = 0; k < c.n; ++k)
        taps[k] = ring + (size_t)((y - c.h + k) % c.n) * ringStride;
    line(taps, pixelRowBytes(dst, y), dst.width, c);
}

}

void convolveRowsWith(const ConvolutionJob &job, Band rows, unsigned char *ring, ConvolutionLine line)
{
    const int32_t n = job.rows->n, h = job.rows->h;
    Band band = bandWithin(rows, h, job.target.height - 2 * h + 1);
    if (band.first >= band.end)
        return;
    const size_t ringStride = (size_t)job.source.width * 4;
    memset(ring, 0, ringStride * (size_t)n);  // the columns the row pass leaves are 0
    int32_t made = band.first - h;  // the next intermediate row to make
    for (int32_t y = band.first; y < band.end; ++y) {
        for (; made <= y - h + n - 1; ++made)
            rowPassRow(line, job.source, made, ring + (size_t)(made % n) * ringStride, *job.rows);
        columnPassRow(line, ring, job.target, y, *job.columns);
    }
}
