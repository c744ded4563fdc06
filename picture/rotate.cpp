// Rotation and mirroring: exact quarter and half turns and mirrors, which copy every
// 32-bit word unchanged (fourth byte included), and RotateQRV, a rotation by any angle
// in three shear passes with a background colour for the uncovered corners.
//
// Every member answers nil for a nil picture, one that cannot be locked, or a result
// the host cannot make. RotateQRV also answers nil for NaN and infinite angles.
#include "picture/picture.h"
#include "picture/pixels.h"
#include "picture/numeric.h"

#include <math.h>
#include <string.h>

namespace {

// ---- exact operations: pixel workers ------------------------------------------------------

const int32_t TILE = 32;  // tiles of 32 x 32 words keep both pictures' lines in cache

// Target pixel (X, Y) = the source word at base + X * stepX + Y * stepY (bytes), walked in
// tiles so that a quarter turn reads and writes nearby memory.
void copyTiled(const unsigned char *base, intptr_t stepX, intptr_t stepY, const TargetPixels *t)
{
    for (int32_t y0 = 0; y0 < t->height; y0 += TILE) {
        int32_t y1 = y0 + TILE < t->height ? y0 + TILE : t->height;
        for (int32_t x0 = 0; x0 < t->width; x0 += TILE) {
            int32_t x1 = x0 + TILE < t->width ? x0 + TILE : t->width;
            for (int32_t y = y0; y < y1; ++y) {
                uint32_t *out = targetRow(t, y);
                const unsigned char *p = base + stepY * y + stepX * x0;
                for (int32_t x = x0; x < x1; ++x, p += stepX)
                    out[x] = *(const uint32_t *)p;
            }
        }
    }
}

// Result (X, Y) = source (w - 1 - Y, X).
void rotate90Pixels(const SourcePixels *s, const TargetPixels *t)
{
    copyTiled(s->top + (intptr_t)(s->width - 1) * 4, -(intptr_t)s->stride, -4, t);
}

// Result (X, Y) = source (Y, h - 1 - X).
void rotate270Pixels(const SourcePixels *s, const TargetPixels *t)
{
    copyTiled((const unsigned char *)sourceRow(s, s->height - 1), s->stride, 4, t);
}

void reverseRow(const uint32_t *from, uint32_t *to, int32_t width)
{
    for (int32_t x = 0, r = width - 1; x < width; ++x, --r)
        to[x] = from[r];
}

// Result (X, Y) = source (w - 1 - X, h - 1 - Y).
void rotate180Pixels(const SourcePixels *s, const TargetPixels *t)
{
    for (int32_t y = 0; y < t->height; ++y)
        reverseRow(sourceRow(s, s->height - 1 - y), targetRow(t, y), s->width);
}

// Result (X, Y) = source (w - 1 - X, Y).
void hMirrorPixels(const SourcePixels *s, const TargetPixels *t)
{
    for (int32_t y = 0; y < t->height; ++y)
        reverseRow(sourceRow(s, y), targetRow(t, y), s->width);
}

// Result row Y = source row h - 1 - Y.
void vMirrorPixels(const SourcePixels *s, const TargetPixels *t)
{
    for (int32_t y = 0; y < t->height; ++y)
        memcpy(targetRow(t, y), sourceRow(s, s->height - 1 - y), (size_t)s->width * 4);
}

typedef void (*ExactWorker)(const SourcePixels *, const TargetPixels *);

HostObject exactOperation(HostObject picture, bool turnsSize, ExactWorker worker)
{
    SourcePixels s;
    if (!lockSourcePixels(&s, picture))
        return 0;
    TargetPixels t;
    if (!createTargetPixels(&t, turnsSize ? s.height : s.width, turnsSize ? s.width : s.height)) {
        releaseSourcePixels(&s);
        return 0;
    }
    worker(&s, &t);
    HostObject result = finishTargetPixels(&t);
    releaseSourcePixels(&s);
    return result;
}

}

HostObject pictureRotate90(HostObject p) { return exactOperation(p, true, rotate90Pixels); }
HostObject pictureRotate180(HostObject p) { return exactOperation(p, false, rotate180Pixels); }
HostObject pictureRotate270(HostObject p) { return exactOperation(p, true, rotate270Pixels); }
HostObject pictureHMirror(HostObject p) { return exactOperation(p, false, hMirrorPixels); }
HostObject pictureVMirror(HostObject p) { return exactOperation(p, false, vMirrorPixels); }
