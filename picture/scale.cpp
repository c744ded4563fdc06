// Clone, bitmap conversion and scaling.
//
//   CloneQRV   a new 32-bit copy of the picture, drawn by the host; nil for nil or when
//              the host cannot make or draw the copy
//   BitmapQRV  the picture itself (one reference added) when it is a 32-bit DIB that
//              operations read in place, else what CloneQRV gives; nil for nil
//   ScaleQRV   a new picture of the asked size: blocks of source pixels averaged, or, for
//              enlargements in both directions with AntiAlias, cubic interpolation (A = 0)
//              whose taps past the last row or column repeat that row or column; nil for
//              nil, for a size of 0 or less and when the host refuses the picture
#include "picture/bands.h"
#include "picture/kernels/dispatch.h"
#include "picture/picture.h"
#include "picture/pixels.h"
#include "picture/scale_plan.h"

#include <math.h>
#include <stdlib.h>

HostObject pictureClone(HostObject p) { return copyPicture32(p); }

HostObject pictureBitmap(HostObject p)
{
    if (!p)
        return 0;
    if (isDirectlyAddressable(p)) {
        host::REALLockObject(p);
        return p;
    }
    return copyPicture32(p);
}

namespace {

HostObject scaleByBlocks(HostObject picture, int32_t W, int32_t H)
{
    SourcePixels s;
    if (!lockSourcePixels(&s, picture))
        return 0;
    TargetPixels t;
    if (W <= 0 || H <= 0 || !createTargetPixels(&t, W, H)) {
        releaseSourcePixels(&s);
        return 0;
    }
    // The fast form's plan and sums only speed the work up: without them it runs plainly.
    // Every thread sums into its own; a target row reads about w x h / H source pixels.
    ScaleJob job = {s.view, t.view, 0};
    BandPlan bands = planBands(H, rowCost(s.view, (double)s.view.width * s.view.height / H, PIXEL_MOVE));
    size_t each;
    uint16_t *sums = allocateBlockSums(job, &bands, &each);
    BlockPlan plan;
    if (sums && makeBlockPlan(&plan, job))
        job.plan = &plan;
    runKernelWithScratch(kernels().averageBlocks, job, wholeBand(H), bands, sums, each);
    if (job.plan)
        freeBlockPlan(&plan);
    free(sums);
    HostObject result = finishTargetPixels(&t);
    releaseSourcePixels(&s);
    return result;
}

// ---- cubic interpolation ----------------------------------------------------------------

HostObject scaleByInterpolation(HostObject picture, int32_t W, int32_t H)
{
    SourcePixels s;
    if (!lockSourcePixels(&s, picture))
        return 0;
    TargetPixels t;
    if (!createTargetPixels(&t, W, H)) {
        releaseSourcePixels(&s);
        return 0;
    }
    Interpolation k;
    float *line;
    size_t each;
    BandPlan bands = planBands(H, rowCost(t.view, PIXEL_FILTER));
    if (!allocateInterpolation(&k, &line, W, H, s.view.width, &bands, &each)) {
        discardTargetPixels(&t);
        releaseSourcePixels(&s);
        return 0;
    }
    buildCubicMap(W, s.view.width, k.columns, k.columnWeights);
    buildCubicMap(H, s.view.height, k.rows, k.rowWeights);
    if (k.pairWeights && !preparePairs(&k, W))
        dropPairs(&k);
    InterpolationJob job = {s.view, t.view, &k};
    runKernelWithScratch(kernels().interpolateRows, job, wholeBand(H), bands, line, each);
    freeInterpolation(&k, line);
    HostObject result = finishTargetPixels(&t);
    releaseSourcePixels(&s);
    return result;
}

}

HostObject pictureScale(HostObject p, int32_t width, int32_t height, HostBool antiAlias)
{
    if (!p || width <= 0 || height <= 0)
        return 0;
    int32_t w, h;
    if (antiAlias && pictureSize(p, &w, &h) && w < width && h < height) {
        HostObject result = scaleByInterpolation(p, width, height);
        if (result)
            return result;
    }
    return scaleByBlocks(p, width, height);
}
