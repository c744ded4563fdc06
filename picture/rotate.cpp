// Rotation and mirroring: exact quarter and half turns and mirrors, which copy every
// 32-bit word unchanged (fourth byte included), and RotateQRV, a rotation by any angle
// in three shear passes with a background colour for the uncovered corners.
//
// Every member answers nil for a nil picture, one that cannot be locked, or a result
// the host cannot make. RotateQRV also answers nil for NaN and infinite angles and for
// angles of 2^53 degrees or more either way, which hold no fraction of a turn.
#include "picture/bands.h"
#include "picture/kernels/dispatch.h"
#include "picture/kernels/numeric.h"
#include "picture/picture.h"
#include "picture/pixels.h"
#include "platform/sizes.h"

#include <math.h>
#include <stdlib.h>

namespace {

// ---- exact operations ---------------------------------------------------------------------

HostObject exactOperation(HostObject picture, Turn turn)
{
    SourcePixels s;
    if (!lockSourcePixels(&s, picture))
        return 0;
    bool quarter = turn == TURN_90 || turn == TURN_270;
    TargetPixels t;
    if (!createTargetPixels(&t, quarter ? s.view.height : s.view.width, quarter ? s.view.width : s.view.height)) {
        releaseSourcePixels(&s);
        return 0;
    }
    TurnJob job = {s.view, t.view, turn};
    runKernel(kernels().turnRows, job, wholeBand(t.view.height), rowCost(t.view, quarter ? PIXEL_GATHER : PIXEL_MOVE));
    HostObject result = finishTargetPixels(&t);
    releaseSourcePixels(&s);
    return result;
}

// ---- rotation by any angle: three shear passes --------------------------------------------

// What the three passes of a rotation by theta (0 < theta < 90) work from.
struct ShearPlan {
    double sine, cosine;
    double tanHalf;        // tan(theta / 2)
    double width, height;  // of the picture the first pass shears
};

// Passes 1 and 3: every row of the source into a target of `width` x source height (see
// ShearRowsJob for the shifts).
HostObject rowPass(const SourcePixels *s, int32_t width, bool running, double start, double step,
                   uint32_t background)
{
    TargetPixels t;
    if (!createTargetPixels(&t, width, s->view.height))
        return 0;
    ShearRowsJob job = {s->view, t.view, running, start, step, background};
    runKernel(kernels().shearRows, job, wholeBand(t.view.height), rowCost(t.view, PIXEL_SHEAR));
    return finishTargetPixels(&t);
}

// Pass 2: every column of the source into a target of source width x `height`; column x
// moves by a running value from `start`, changed by `step` per column, worked out first in
// column order.
HostObject columnPass(const SourcePixels *s, int32_t height, double start, double step, uint32_t background)
{
    TargetPixels t;
    if (!createTargetPixels(&t, s->view.width, height))
        return 0;
    int32_t *offsets = (int32_t *)allocateBytes(sizeProduct((size_t)s->view.width, sizeof(int32_t)));
    double *weights = (double *)allocateBytes(sizeProduct((size_t)s->view.width, sizeof(double)));
    if (!offsets || !weights) {
        free(offsets);
        free(weights);
        discardTargetPixels(&t);
        return 0;
    }
    double v = start;
    for (int32_t x = 0; x < s->view.width; ++x) {
        splitShift(v, &offsets[x], &weights[x]);
        v = v - step;
    }
    ShearColumnsJob job = {s->view, t.view, offsets, weights, background};
    runKernel(kernels().shearColumns, job, wholeBand(t.view.width), rowCost(t.view, t.view.height, PIXEL_SHEAR));
    free(offsets);
    free(weights);
    return finishTargetPixels(&t);
}

// Locks the previous pass's picture, runs the next pass on it and drops it.
typedef HostObject (*Pass)(const SourcePixels *, const ShearPlan &plan, uint32_t background);

HostObject nextPass(HostObject previous, Pass pass, const ShearPlan &plan, uint32_t background)
{
    if (!previous)
        return 0;
    SourcePixels s;
    HostObject result = 0;
    if (lockSourcePixels(&s, previous)) {
        result = pass(&s, plan, background);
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

HostObject secondPass(const SourcePixels *s, const ShearPlan &p, uint32_t background)
{
    int32_t height = passSide(p.cosine * p.height + p.sine * p.width);
    return columnPass(s, height, p.sine * (p.width - 1), p.sine, background);
}

HostObject thirdPass(const SourcePixels *s, const ShearPlan &p, uint32_t background)
{
    int32_t width = passSide(p.cosine * p.width + p.sine * p.height);
    return rowPass(s, width, true, ((p.width - 1) * p.sine) * (-p.tanHalf), p.tanHalf, background);
}

// Rotates P (locked as `s`) by theta degrees, 0 < theta < 90.
HostObject rotateByShears(const SourcePixels *s, double theta, uint32_t background)
{
    const double pi = 3.141592653589793;
    double rad = theta * pi / 180;
    ShearPlan plan = {sin(rad), cos(rad), tan(rad / 2), (double)s->view.width, (double)s->view.height};
    int64_t firstWidth = (int64_t)s->view.width + truncToInt32(plan.tanHalf * s->view.height);
    if (firstWidth > INT32_MAX)
        return 0;
    HostObject first = rowPass(s, (int32_t)firstWidth, false, 0, plan.tanHalf, background);
    HostObject second = nextPass(first, secondPass, plan, background);
    return nextPass(second, thirdPass, plan, background);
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

HostObject pictureRotate90(HostObject p) { return exactOperation(p, TURN_90); }
HostObject pictureRotate180(HostObject p) { return exactOperation(p, TURN_180); }
HostObject pictureRotate270(HostObject p) { return exactOperation(p, TURN_270); }
HostObject pictureHMirror(HostObject p) { return exactOperation(p, MIRROR_H); }
HostObject pictureVMirror(HostObject p) { return exactOperation(p, MIRROR_V); }
