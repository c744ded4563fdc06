// Compositing globals: a picture from the channels of three others, two fixed-weight and
// mask-weighted blends of two pictures, and a tinted monochrome image. Every input is
// read as 32-bit pixels and left untouched; multi-picture methods need inputs of one
// width and height; the result is a new picture with every fourth byte 0, or nil.
//
// BlendPicturesQRV takes its weights in units of 1/1024 (1.0 is the whole picture) and
// saturates each channel to 0...255, so weights whose sum exceeds 1 give brighter, not
// wrapped, colours; weights beyond what 32 bits hold in 1/1024 units are clamped there,
// and a weight that is not a number counts as 0.
#include "picture/numeric.h"
#include "picture/picture.h"
#include "picture/frame.h"
#include "picture/grey.h"
#include "picture/blend.h"
#include "picture/rows.h"

#include <stddef.h>

namespace {

#define QRV_ROW(top, stride, y) ((top) - (ptrdiff_t)(y) * (stride))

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
                t[k] = saturateByte64((int64_t)(((Sum)s[k] * ws + (Sum)d[k] * wd) / 1024));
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
        const double grey[3] = {f.gr, f.gg, f.gb}, tint[3] = {f.tr, f.tg, f.tb};
        tintRow(s, t, width, grey, tint);
    }
}

// Whether 255 x |ws| + 255 x |wd| stays inside 32 bits, so the blend can sum in int32.
bool fitsInt32(int32_t ws, int32_t wd)
{
    int64_t a = ws < 0 ? -(int64_t)ws : ws, b = wd < 0 ? -(int64_t)wd : wd;
    return 255 * (a + b) <= 2147483647;
}

}

// "CombinePicturesQRV(red as picture, blue as picture, green as picture) as picture":
// red from the first picture, blue from the second, green from the third.
HostObject combinePictures(HostObject red, HostObject blue, HostObject green)
{
    const HostObject pictures[3] = {red, blue, green};
    SourcePixels s[3];
    TargetPixels t;
    if (!openFrame(s, pictures, 3, &t))
        return 0;
    for (int32_t y = 0; y < t.height; ++y)
        combineRow(sourceRow(&s[0], y), sourceRow(&s[2], y), sourceRow(&s[1], y), targetRow(&t, y), t.width);
    return closeFrame(&t, s, 3);
}

// "BlendPicturesQRV(source as picture, sourcepercent as double, dest as picture,
// destpercent as double) as picture".
HostObject blendPictures(HostObject source, double sourcePercent, HostObject dest, double destPercent)
{
    if (!source || !dest)
        return 0;
    const HostObject pictures[2] = {source, dest};
    SourcePixels s[2];
    TargetPixels t;
    if (!openFrame(s, pictures, 2, &t))
        return 0;
    int32_t ws = truncToInt32(sourcePercent * 1024.0), wd = truncToInt32(destPercent * 1024.0);
    if (fitsInt32(ws, wd)) {
        for (int32_t y = 0; y < t.height; ++y)
            blendRow(QRV_ROW(s[0].top, s[0].stride, y), QRV_ROW(s[1].top, s[1].stride, y), QRV_ROW(t.top, t.stride, y),
                     t.width, ws, wd);
    } else
        blendRows<int64_t>(s[0].top, s[0].stride, ws, s[1].top, s[1].stride, wd, t.top, t.stride, t.width, t.height);
    return closeFrame(&t, s, 2);
}

// "BlendPicturesWithMaskQRV(source as picture, dest as picture, mask as picture) as
// picture": black mask pixels give the source, white ones the dest.
HostObject blendPicturesWithMask(HostObject source, HostObject dest, HostObject mask)
{
    if (!source || !dest || !mask)
        return 0;
    const HostObject pictures[3] = {source, dest, mask};
    SourcePixels s[3];
    TargetPixels t;
    if (!openFrame(s, pictures, 3, &t))
        return 0;
    for (int32_t y = 0; y < t.height; ++y)
        maskRow(sourceRow(&s[0], y), sourceRow(&s[1], y), sourceRow(&s[2], y), targetRow(&t, y), t.width);
    return closeFrame(&t, s, 3);
}

// "TintPictureQRV(source as picture, GreyBase as color, SepiaBase as color) as picture":
// a grey level weighted by GreyBase's components, scaled by SepiaBase's; when GreyBase's
// components add up to 255, white becomes SepiaBase.
HostObject tintPicture(HostObject source, uint32_t greyBase, uint32_t sepiaBase)
{
    SourcePixels s;
    TargetPixels t;
    if (!openFrame(&s, &source, 1, &t))
        return 0;
    Tint f;
    f.gr = ((greyBase >> 16) & 0xFF) / 255.0;
    f.gg = ((greyBase >> 8) & 0xFF) / 255.0;
    f.gb = (greyBase & 0xFF) / 255.0;
    f.tr = ((sepiaBase >> 16) & 0xFF) / 255.0;
    f.tg = ((sepiaBase >> 8) & 0xFF) / 255.0;
    f.tb = (sepiaBase & 0xFF) / 255.0;
    tintRows(s.top, s.stride, f, t.top, t.stride, t.width, t.height);
    return closeFrame(&t, &s, 1);
}
