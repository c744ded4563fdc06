// The sepia filter's pixel rule on one row: grey = (green x wg + red x wr + blue x wb) / 1024
// (weights in 1024ths, the quotient truncated toward zero), each output channel grey plus
// its offset clamped to 0...255, fourth byte 0. Weights and offsets must keep every sum
// within 32 bits (the caller checks and clamps). The fast routine (SSE2, eight pixels a
// step for offsets within 2^14, four for larger ones) has a plain twin that gives the
// same words; the tests compare the two.
#ifndef QRV_PICTURE_GREY_H
#define QRV_PICTURE_GREY_H

#include <stdint.h>

// The rule, for 32-bit sums or (for weights and offsets beyond them) 64-bit ones.
template <typename Sum>
inline void sepiaPixels(const unsigned char *s, unsigned char *d, int32_t width, const Sum w[3], const Sum offset[3])
{
    for (int32_t x = 0; x < width; ++x, s += 4, d += 4) {
        Sum grey = ((Sum)s[1] * w[1] + (Sum)s[2] * w[0] + (Sum)s[0] * w[2]) / 1024;
        Sum red = grey + offset[0], green = grey + offset[1], blue = grey + offset[2];
        d[0] = (unsigned char)(blue < 0 ? 0 : blue > 255 ? 255 : blue);
        d[1] = (unsigned char)(green < 0 ? 0 : green > 255 ? 255 : green);
        d[2] = (unsigned char)(red < 0 ? 0 : red > 255 ? 255 : red);
        d[3] = 0;
    }
}

// weight[0] red, [1] green, [2] blue; offset[0] red, [1] green, [2] blue.
void sepiaRowPlain(const unsigned char *from, unsigned char *to, int32_t width, const int32_t weight[3],
                   const int32_t offset[3]);
void sepiaRow(const unsigned char *from, unsigned char *to, int32_t width, const int32_t weight[3],
              const int32_t offset[3]);

// TintPictureQRV's rule on one row: u = green x grey[1] + red x grey[0] + blue x grey[2]
// (summed in that order, in double precision), then each output channel u x tint[c]
// saturated into a byte and truncated, fourth byte 0. [0] red, [1] green, [2] blue; every
// weight and tint lies in 0...1. The fast routine runs the AVX2 form (eight pixels a
// step) where the processor has AVX2, the SSE2 one (two) elsewhere, both with the same
// operations in the same order.
void tintRowPlain(const unsigned char *from, unsigned char *to, int32_t width, const double grey[3],
                  const double tint[3]);
void tintRow(const unsigned char *from, unsigned char *to, int32_t width, const double grey[3], const double tint[3]);
void tintRowSSE2(const unsigned char *from, unsigned char *to, int32_t width, const double grey[3],
                 const double tint[3]);
void tintRowAVX2(const unsigned char *from, unsigned char *to, int32_t width, const double grey[3],
                 const double tint[3]);

#endif
