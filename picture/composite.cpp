// Compositing globals: a picture from the channels of three others, two fixed-weight and
// mask-weighted blends of two pictures, and a tinted monochrome image. Every input is
// read as 32-bit pixels and left untouched; multi-picture methods need inputs of one
// width and height; the result is a new picture with every fourth byte 0, or nil.
//
// BlendPicturesQRV takes its weights in units of 1/1024 (1.0 is the whole picture) and
// saturates each channel to 0...255, so weights whose sum exceeds 1 give brighter, not
// wrapped, colours; weights beyond what 32 bits hold in 1/1024 units are clamped there,
// and a weight that is not a number counts as 0.
#include "picture/channel.h"

#include <stddef.h>

namespace {

#define QRV_ROW(top, stride, y) ((top) - (ptrdiff_t)(y) * (stride))

// Red from `red`, green from `green`, blue from `blue`.
void combineRows(const unsigned char *redTop, int32_t redStride, const unsigned char *blueTop, int32_t blueStride,
                 const unsigned char *greenTop, int32_t greenStride, unsigned char *targetTop, int32_t targetStride,
                 int32_t width, int32_t height)
{
    for (int32_t y = 0; y < height; ++y) {
        const unsigned char *r = QRV_ROW(redTop, redStride, y);
        const unsigned char *g = QRV_ROW(greenTop, greenStride, y);
        const unsigned char *b = QRV_ROW(blueTop, blueStride, y);
        unsigned char *d = QRV_ROW(targetTop, targetStride, y);
        for (int32_t x = 0; x < width; ++x, r += 4, g += 4, b += 4, d += 4) {
            d[0] = b[0];
            d[1] = g[1];
            d[2] = r[2];
            d[3] = 0;
        }
    }
}

// (s x ws + d x wd) / 1024, truncated toward zero, saturated. `Sum` is wide enough for
// every product and sum of the weights at hand.
template <typename Sum>
void blendRows(const unsigned char *sourceTop, int32_t sourceStride, int32_t ws, const unsigned char *destTop,
               int32_t destStride, int32_t wd, unsigned char *targetTop, int32_t targetStride, int32_t width,
               int32_t height)
{
    for (int32_t y = 0; y < height; ++y) {
        const unsigned char *s = QRV_ROW(sourceTop, sourceStride, y);
        const unsigned char *d = QRV_ROW(destTop, destStride, y);
        unsigned char *t = QRV_ROW(targetTop, targetStride, y);
        for (int32_t x = 0; x < width; ++x, s += 4, d += 4, t += 4) {
            for (int k = 0; k < 3; ++k)
                t[k] = qrvSaturateByte((Sum)(((Sum)s[k] * ws + (Sum)d[k] * wd) / 1024));
            t[3] = 0;
        }
    }
}

// m = (blue + green + red) / 3 of the mask; (s x (255 - m) + d x m) / 255.
void maskRows(const unsigned char *sourceTop, int32_t sourceStride, const unsigned char *destTop, int32_t destStride,
              const unsigned char *maskTop, int32_t maskStride, unsigned char *targetTop, int32_t targetStride,
              int32_t width, int32_t height)
{
    for (int32_t y = 0; y < height; ++y) {
        const unsigned char *s = QRV_ROW(sourceTop, sourceStride, y);
        const unsigned char *d = QRV_ROW(destTop, destStride, y);
        const unsigned char *m = QRV_ROW(maskTop, maskStride, y);
        unsigned char *t = QRV_ROW(targetTop, targetStride, y);
        for (int32_t x = 0; x < width; ++x, s += 4, d += 4, m += 4, t += 4) {
            int32_t w = (m[0] + m[1] + m[2]) / 3;
            for (int k = 0; k < 3; ++k)
                t[k] = (unsigned char)((s[k] * (255 - w) + d[k] * w) / 255);
            t[3] = 0;
        }
    }
}

struct Tint {
    double gr, gg, gb;  // grey weights, each component / 255
    double tr, tg, tb;  // tint factors, each component / 255
};

// u = G x gg + R x gr + B x gb, summed in that order; each channel u x t, at most 255,
// truncated. No term is negative.
void tintRows(const unsigned char *sourceTop, int32_t sourceStride, const Tint &f, unsigned char *targetTop,
              int32_t targetStride, int32_t width, int32_t height)
{
    for (int32_t y = 0; y < height; ++y) {
        const unsigned char *s = QRV_ROW(sourceTop, sourceStride, y);
        unsigned char *t = QRV_ROW(targetTop, targetStride, y);
        for (int32_t x = 0; x < width; ++x, s += 4, t += 4) {
            double u = s[1] * f.gg + s[2] * f.gr + s[0] * f.gb;
            t[0] = qrvChannelByte(u * f.tb);
            t[1] = qrvChannelByte(u * f.tg);
            t[2] = qrvChannelByte(u * f.tr);
            t[3] = 0;
        }
    }
}

// A weight in units of 1/1024, truncated toward zero; clamped to the 32-bit range, and 0
// for a weight that is not a number.
int32_t weight1024(double w)
{
    double v = w * 1024.0;
    if (v >= 2147483647.0)
        return 2147483647;
    if (v <= -2147483648.0)
        return (int32_t)-2147483647 - 1;
    if (v == v)
        return (int32_t)v;
    return 0;
}

// Whether 255 x |ws| + 255 x |wd| stays inside 32 bits, so the blend can sum in int32.
bool fitsInt32(int32_t ws, int32_t wd)
{
    int64_t a = ws < 0 ? -(int64_t)ws : ws, b = wd < 0 ? -(int64_t)wd : wd;
    return 255 * (a + b) <= 2147483647;
}

}
