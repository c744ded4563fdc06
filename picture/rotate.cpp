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
#include "picture/wordcopy.h"

#include <math.h>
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

// Shears one line of n pixels (a row, or a column when the steps are strides) into a
// target line of m pixels, moved by k places with weight f (0 <= f < 1) handed on to the
// next place: each pixel keeps 1 - f of its value and passes f on, the first place takes
// its share from the background, and the place after the last pixel blends the
// background with the last pixel's share. Moved pixels carry 0 in their fourth byte;
// every other place holds the background word as given.
void shearLine(const uint32_t *from, intptr_t fromStep, int32_t n, uint32_t *to, intptr_t toStep, int32_t m,
               int32_t k, double f, uint32_t background)
{
    for (int32_t i = 0; i < m; ++i)
        to[i * toStep] = background;
    int32_t bg[3], carry[3];
    for (int c = 0; c < 3; ++c) {
        bg[c] = (int32_t)((background >> (8 * c)) & 0xFF);
        carry[c] = (int32_t)(f * bg[c]);
    }
    for (int32_t i = 0; i < n; ++i) {
        uint32_t p = from[i * fromStep];
        uint32_t out = 0;
        for (int c = 0; c < 3; ++c) {
            int32_t value = (int32_t)((p >> (8 * c)) & 0xFF);
            int32_t part = (int32_t)(f * value);
            out |= (uint32_t)(value - part + carry[c]) << (8 * c);
            carry[c] = part;
        }
        int64_t at = (int64_t)k + i;
        if (at >= 0 && at < m)
            to[at * toStep] = out;
    }
    int64_t after = (int64_t)k + n;
    if (after >= 0 && after < m) {
        uint32_t out = 0;
        for (int c = 0; c < 3; ++c)
            out |= (uint32_t)(bg[c] - (int32_t)(f * bg[c]) + carry[c]) << (8 * c);
        to[after * toStep] = out;
    }
}

void splitShift(double v, int32_t *offset, double *weight)
{
    double whole = floor(v);
    *offset = truncToInt32(whole);
    *weight = v - whole;
}

// Passes 1 and 3: every row of the source into a target of `width` x source height. Row y
// moves by v(y): (y + 0.5) * step for pass 1, a running value from `start` for pass 3.
HostObject shearRows(const SourcePixels *s, int32_t width, bool running, double start, double step,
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
        shearLine(sourceRow(s, y), 1, s->width, targetRow(&t, y), 1, width, k, f, background);
        if (running)
            v = v + step;
    }
    return finishTargetPixels(&t);
}

// Pass 2: every column of the source into a target of source width x `height`; column x
// moves by a running value from `start`, changed by `step` per column.
HostObject shearColumns(const SourcePixels *s, int32_t height, double start, double step, uint32_t background)
{
    TargetPixels t;
    if (!createTargetPixels(&t, s->width, height))
        return 0;
    double v = start;
    intptr_t fromStep = -(intptr_t)s->stride / 4, toStep = -(intptr_t)t.stride / 4;
    for (int32_t x = 0; x < s->width; ++x) {
        int32_t k;
        double f;
        splitShift(v, &k, &f);
        shearLine(sourceRow(s, 0) + x, fromStep, s->height, targetRow(&t, 0) + x, toStep, height, k, f, background);
        v = v - step;
    }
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
    return shearColumns(s, height, q[0] * (q[3] - 1), q[0], background);
}

HostObject thirdPass(const SourcePixels *s, const double *q, uint32_t background)
{
    int32_t width = passSide(q[1] * q[3] + q[0] * q[4]);
    return shearRows(s, width, true, ((q[3] - 1) * q[0]) * (-q[2]), q[2], background);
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
    HostObject first = shearRows(s, (int32_t)firstWidth, false, 0, q[2], background);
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
