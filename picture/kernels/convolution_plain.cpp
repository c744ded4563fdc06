// The separable convolution, plain (see convolution.h).
#include "picture/kernels/convolution.h"
#include "picture/kernels/numeric.h"

#include <math.h>
#include <string.h>

void makeConvolutionRule(ConvolutionRule &c, const double *coefficients, int32_t n, const bool channel[3])
{
    c.n = n;
    c.h = n / 2;
    for (int ch = 0; ch < 3; ++ch)
        c.channel[ch] = channel[ch];
    memcpy(c.coefficient, coefficients, sizeof c.coefficient);
    c.exact = false;
    c.shift = 0;
    for (int32_t shift = 0; shift <= 15 && !c.exact; ++shift) {
        double power = ldexp(1.0, shift);
        int32_t total = 0;
        bool whole = true;
        for (int32_t k = 0; k < n && whole; ++k) {
            double m = coefficients[k] * power;  // exact: a power of two
            whole = m >= -128 && m <= 128 && m == floor(m);
            if (whole) {
                c.whole[k] = (int16_t)m;
                total += c.whole[k] < 0 ? -c.whole[k] : c.whole[k];
            }
        }
        if (whole && total <= 128) {
            c.exact = true;
            c.shift = shift;
        }
    }
    for (int32_t k = 0; k < n; ++k)
        for (int v = 0; v < 256; ++v)
            c.product[k][v] = c.coefficient[k] * v;
}

void convolveLinePlain(const unsigned char *const *taps, unsigned char *out, int32_t count, const ConvolutionRule &c)
{
    for (int32_t x = 0; x < count; ++x) {
        const ptrdiff_t at = (ptrdiff_t)x * 4;
        unsigned char *d = out + at;
        for (int ch = 0; ch < 3; ++ch) {
            if (!c.channel[ch]) {
                d[ch] = taps[c.h][at + ch];
                continue;
            }
            double sum = 0.0;
            for (int32_t k = 0; k < c.n; ++k)
                sum += c.coefficient[k] * taps[k][at + ch];
            d[ch] = saturateByteDouble(sum);
        }
    }
}

void convolveRowsPlain(const ConvolutionJob &job, Band rows, unsigned char *ring)
{
    convolveRowsWith(job, rows, ring, convolveLinePlain);
}
