// The pixel rule of PictureConvolutionQRV: n taps along every row into an intermediate
// picture, then n taps along every column of it into the target.
#ifndef QRV_PICTURE_KERNELS_CONVOLUTION_H
#define QRV_PICTURE_KERNELS_CONVOLUTION_H

#include "picture/kernels/view.h"

enum { CONVOLUTION_TAPS = 20 };

// One pass's taps and coefficients.
struct ConvolutionRule {
    int32_t n, h;                         // taps, and the tap of the pixel itself
    bool channel[3];                      // by byte: blue, green, red
    double coefficient[CONVOLUTION_TAPS];
    // For the fast forms. When every coefficient is m / 2^shift with whole m and the m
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

// Pixel x of a line (x from 0 to count - 1): tap k is pixel x at taps[k]. A chosen channel
// becomes the sum over k of coefficient k times its value at tap k, from 0.0 in increasing
// k, truncated and clamped to 0...255; another channel takes its value at tap h. The fourth
// byte of `out` is not written.
typedef void (*ConvolutionLine)(const unsigned char *const *taps, unsigned char *out, int32_t count,
                                const ConvolutionRule &c);
void convolveLinePlain(const unsigned char *const *taps, unsigned char *out, int32_t count, const ConvolutionRule &c);
void convolveLineSse2(const unsigned char *const *taps, unsigned char *out, int32_t count, const ConvolutionRule &c);
void convolveLineAvx2(const unsigned char *const *taps, unsigned char *out, int32_t count, const ConvolutionRule &c);

// Both passes (n and h those of both rules, source and target of one size W x H): the row
// pass computes columns h to W - 2h of every row into the intermediate picture (its other
// columns 0), the column pass rows h to H - 2h of the target from it; the target's other
// rows and its fourth bytes are not written.
struct ConvolutionJob {
    PixelView source, target;
    const ConvolutionRule *rows, *columns;
};

// Target rows of the band. Each intermediate row is made just before the column pass
// first needs it and kept in `ring` (n rows of W x 4 bytes, private to the call, cleared
// here) as row y mod n, so that the n rows in use stay in the cache; the rows no computed
// row reads are not made at all. The forms differ only in the rule of a line.
void convolveRowsPlain(const ConvolutionJob &job, Band rows, unsigned char *ring);
void convolveRowsSse2(const ConvolutionJob &job, Band rows, unsigned char *ring);
void convolveRowsAvx2(const ConvolutionJob &job, Band rows, unsigned char *ring);
// Both passes, written once (convolution.cpp), with the line rule of one form.
void convolveRowsWith(const ConvolutionJob &job, Band rows, unsigned char *ring, ConvolutionLine line);

#endif
