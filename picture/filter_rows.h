// The pixel rules of the kernel filter and the separable convolution, one row of pixels at
// a time. Each fast routine (SSE2, and AVX2 where the processor has it) has a plain twin, the straightforward loop, that gives
// the same bytes; the filters call the fast one, and the tests compare the two.
//
// Pixels are four bytes: blue, green, red, fourth byte.
#ifndef QRV_PICTURE_FILTER_ROWS_H
#define QRV_PICTURE_FILTER_ROWS_H

#include <stddef.h>
#include <stdint.h>

// Rows of 32-bit pixels (blue, green, red, fourth byte) from the top row down: row y
// starts at top - y * stride, as in a bottom-up DIB.
struct PixelRows {
    unsigned char *top;
    int32_t stride;
    int32_t width;
    int32_t height;
};

static inline unsigned char *pixelRow(const PixelRows &p, int32_t y)
{
    return p.top - (ptrdiff_t)y * p.stride;
}

// ---- Kernel filter -----------------------------------------------------------------------

// One kernel entry that takes part in the sum: where its pixel lies from the computed one,
// in bytes, and its weight. Entries of 0 add nothing and entries of 255 or more are left
// out of the sum, so neither becomes a tap.
struct KernelTap {
    ptrdiff_t offset;
    int32_t weight;
};

struct KernelRule {
    KernelTap taps[25];
    int count;
    int32_t displacement;
    double scale;
    bool scaled;           // false when the scale is exactly 1.0: the sum is only clamped
    bool wide;             // some sum may leave 32 bits: sums are formed in 64 bits
    bool blue, green, red; // channels to compute; the others are written as 0
    ptrdiff_t stride;      // from a row to the one above it, in bytes
    // For the fast routine: the entries that take part (others 0), and whether all of them
    // fit in 16 bits.
    int32_t grid[5][5];    // [row][column]
    bool narrow;
};

// kernel[j * 5 + i] weights the pixel i - 2 columns right and j - 2 rows down of the
// computed one; `stride` is the byte step from a row to the row above it.
void makeKernelRule(KernelRule &k, const int32_t kernel[25], ptrdiff_t stride, int32_t displacement, double scale,
                    bool blue, bool green, bool red);

// The pixels from s on (count of them, every one with its whole 5 x 5 neighbourhood in the
// picture) into d: every channel v = sum + displacement, clamped (no scale) or times the
// scale, truncated and clamped; channels not chosen and the fourth byte 0.
void kernelRowPlain(const unsigned char *s, unsigned char *d, int32_t count, const KernelRule &k);
void kernelRow(const unsigned char *s, unsigned char *d, int32_t count, const KernelRule &k);

// ---- Separable convolution -------------------------------------------------------------------

enum { CONVOLUTION_TAPS = 20 };

struct ConvolutionRule {
    int32_t n, h;                         // taps, and the tap of the pixel itself
    bool channel[3];                      // by byte: blue, green, red
    double coefficient[CONVOLUTION_TAPS];
    // For the fast routine. When every coefficient is m / 2^shift with whole m and the m
    // add up (as magnitudes) to at most 128, every product and every partial sum of the
    // double sum is exact, so the sum is the integer sum of m x value over 2^shift:
    // `exact`, with the m in `whole`. Otherwise `product[k][v]` is coefficient k times v,
    // the very doubles of the sum.
    bool exact;
    int32_t shift;
    int16_t whole[CONVOLUTION_TAPS];
    double product[CONVOLUTION_TAPS][256];
};

// n from 2 to CONVOLUTION_TAPS; channel by byte (blue, green, red).
void makeConvolutionRule(ConvolutionRule &c, const double *coefficients, int32_t n, const bool channel[3]);

// Pixel x of the row (x from 0 to count - 1): tap k is pixel x at taps[k]. A chosen channel
// becomes the sum over k of coefficient k times its value at tap k, from 0.0 in increasing
// k, truncated and clamped to 0...255; another channel takes its value at tap h. The fourth
// byte of `out` is not written.
void convolveRowPlain(const unsigned char *const *taps, unsigned char *out, int32_t count, const ConvolutionRule &c);
// convolveRow takes AVX2 where the processor has it and SSE2 (convolveRowSse2) elsewhere.
void convolveRowSse2(const unsigned char *const *taps, unsigned char *out, int32_t count, const ConvolutionRule &c);
void convolveRow(const unsigned char *const *taps, unsigned char *out, int32_t count, const ConvolutionRule &c);

// Both passes over a picture (n and h those of both rules): the row pass computes columns
// h to W - 2h of every row into the buffer (W x H pixels, rows from the top, zero-filled),
// the column pass rows h to H - 2h of the destination from it. The plain twin makes the
// whole buffer and then the destination; the fast one goes row by row, keeping buffer row
// y in the buffer's row y mod n, so that it reads and writes only the first n rows.
void convolvePicturePlain(const PixelRows &src, unsigned char *buffer, const PixelRows &dst,
                          const ConvolutionRule &rows, const ConvolutionRule &columns);
void convolvePicture(const PixelRows &src, unsigned char *buffer, const PixelRows &dst, const ConvolutionRule &rows,
                     const ConvolutionRule &columns);

#endif
