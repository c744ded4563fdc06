// Rotation and mirroring: exact quarter and half turns and mirrors, which copy every
// 32-bit word unchanged (fourth byte included), and RotateQRV, a rotation by any angle
// in three shear passes with a background colour for the uncovered corners.
//
// Every member answers nil for a nil picture, one that cannot be locked, or a result
// the host cannot make. RotateQRV also answers nil for NaN and infinite angles and for
// angles of 2^53 degrees or more either way, which hold no fraction of a turn.
#include "picture/picture.h"
#include "picture/pixels.h"
#include "picture/numeric.h"
#include "picture/shear.h"
#include "picture/wordcopy.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

namespace {

// ---- exact operations: pixel workers ------------------------------------------------------

// Target pixel (X, Y) = the source word at base + X * stepX + Y * stepY (bytes).
void copyTiled(const unsigned char *base, intptr_t stepX, intptr_t stepY, const TargetPixels *t)
{
    gatherWords(base, stepX, stepY, t->top, t->stride, t->width, t->height);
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
    reverseWords(from, to, width);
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

// ---- rotation by any angle: three shear passes --------------------------------------------

void splitShift(double v, int32_t *offset, double *weight)
{
    double whole = floor(v);
    *offset = truncToInt32(whole);
    *weight = v - whole;
}

// Passes 1 and 3: every row of the source into a target of `width` x source height. Row y
// moves by v(y): (y + 0.5) * step for pass 1, a running value from `start` for pass 3.
HostObject rowPass(const SourcePixels *s, int32_t width, bool running, double start, double step,
                     uint32_t background)
{
    TargetPixels t;
    if (!createTargetPixels(&t, width, s->height))
        return 0;
    double v = start;
    for (int32_t y = 0; y < s->height; ++y) {
        if (!running)
            v = (y + 0.5) * step;
        int32_t k;
        double f;
        splitShift(v, &k, &f);
        shearRow(sourceRow(s, y), s->width, targetRow(&t, y), width, k, f, background);
        if (running)
            v = v + step;
    }
    return finishTargetPixels(&t);
}

// Pass 2: every column of the source into a target of source width x `height`; column x
// moves by a running value from `start`, changed by `step` per column. The offsets and
// weights are worked out first, in the same order, then the columns sheared in bands.
HostObject columnPass(const SourcePixels *s, int32_t height, double start, double step, uint32_t background)
{
    TargetPixels t;
    if (!createTargetPixels(&t, s->width, height))
        return 0;
    int32_t *offsets = (int32_t *)malloc((size_t)s->width * sizeof(int32_t));
    double *weights = (double *)malloc((size_t)s->width * sizeof(double));
    if (!offsets || !weights) {
        free(offsets);
        free(weights);
        discardTargetPixels(&t);
        return 0;
    }
    double v = start;
    for (int32_t x = 0; x < s->width; ++x) {
        splitShift(v, &offsets[x], &weights[x]);
        v = v - step;
    }
    shearColumns(sourceRow(s, 0), -(intptr_t)s->stride / 4, s->height, targetRow(&t, 0), -(intptr_t)t.stride / 4, height,
                 s->width, offsets, weights, background);
    free(offsets);
    free(weights);
    return finishTargetPixels(&t);
}

// Locks the previous pass's picture, runs the next pass on it and drops it.
typedef HostObject (*Pass)(const SourcePixels *, const double *parameters, uint32_t background);

HostObject nextPass(HostObject previous, Pass pass, const double *parameters, uint32_t background)
{
    if (!previous)
        return 0;
    SourcePixels s;
    HostObject result = 0;
    if (lockSourcePixels(&s, previous)) {
        result = pass(&s, parameters, background);
        releaseSourcePixels(&s);
    }
    host::REALUnlockObject(previous);
    return result;
}

// trunc(v) + 1, the side of a pass's target; 0 (no target can be made) when it does not
// fit 32 bits.
int32_t passSide(double v)
{
    int64_t side = (int64_t)truncToInt32(v) + 1;
    return side > INT32_MAX ? 0 : (int32_t)side;
}

// parameters: sin, cos, tan(half angle), source width, source height
HostObject secondPass(const SourcePixels *s, const double *q, uint32_t background)
{
    int32_t height = passSide(q[1] * q[4] + q[0] * q[3]);
    return columnPass(s, height, q[0] * (q[3] - 1), q[0], background);
}

HostObject thirdPass(const SourcePixels *s, const double *q, uint32_t background)
{
    int32_t width = passSide(q[1] * q[3] + q[0] * q[4]);
    return rowPass(s, width, true, ((q[3] - 1) * q[0]) * (-q[2]), q[2], background);
}

// Rotates P (locked as `s`) by theta degrees, 0 < theta < 90.
HostObject rotateByShears(const SourcePixels *s, double theta, uint32_t background)
{
    const double pi = 3.141592653589793;
    double rad = theta * pi / 180;
    double q[5] = {sin(rad), cos(rad), tan(rad / 2), (double)s->width, (double)s->height};
    int64_t firstWidth = (int64_t)s->width + truncToInt32(q[2] * s->height);
    if (firstWidth > INT32_MAX)
        return 0;
    HostObject first = rowPass(s, (int32_t)firstWidth, false, 0, q[2], background);
    HostObject second = nextPass(first, secondPass, q, background);
    return nextPass(second, thirdPass, q, background);
}

// Beyond 2^53 degrees a double holds no fraction of a turn, and reducing by repeated
// subtraction of 360 would not end in any useful time.
const double LARGEST_ANGLE = 9007199254740992.0;

// The angle brought into [0, 360) as repeated subtraction (or addition) of 360 would
// bring it: for every angle below LARGEST_ANGLE each such step is exact, so the result is
// fmod's, and only the last addition for negative angles rounds. False when the angle
// cannot be reduced (NaN, infinite or too large).
bool reduceAngle(double angle, double *reduced)
{
    if (!(fabs(angle) < LARGEST_ANGLE))
        return false;
    if (angle >= 360)
        angle = fmod(angle, 360);
    if (angle < 0) {
        angle = fmod(angle, 360);
        if (angle < 0)
            angle += 360;
    }
    // A tiny negative angle rounds up to exactly 360 when 360 is added: a whole turn.
    if (angle >= 360)
        angle = 0;
    *reduced = angle;
    return true;
}

}

HostObject pictureRotate(HostObject p, double angle, uint32_t background)
{
    double a;
    if (!p || !reduceAngle(angle, &a))
        return 0;
    if (a == 0)
        return copyPicture32(p);
    if (a == 90)
        return pictureRotate90(p);
    if (a == 180)
        return pictureRotate180(p);
    if (a == 270)
        return pictureRotate270(p);
    HostObject quarter;
    if (a > 270) {
        quarter = pictureRotate270(p);
        a -= 270;
    } else if (a > 180) {
        quarter = pictureRotate180(p);
        a -= 180;
    } else if (a > 90) {
        quarter = pictureRotate90(p);
        a -= 90;
    } else {
        host::REALLockObject(p);
        quarter = p;
    }
    if (!quarter)
        return 0;
    HostObject result = 0;
    SourcePixels s;
    if (lockSourcePixels(&s, quarter)) {
        result = rotateByShears(&s, a, background);
        releaseSourcePixels(&s);
    }
    host::REALUnlockObject(quarter);
    return result;
}

HostObject pictureRotate90(HostObject p) { return exactOperation(p, true, rotate90Pixels); }
HostObject pictureRotate180(HostObject p) { return exactOperation(p, false, rotate180Pixels); }
HostObject pictureRotate270(HostObject p) { return exactOperation(p, true, rotate270Pixels); }
HostObject pictureHMirror(HostObject p) { return exactOperation(p, false, hMirrorPixels); }
HostObject pictureVMirror(HostObject p) { return exactOperation(p, false, vMirrorPixels); }
