// The working memory of ScaleQRV's two scalers, had on the calling thread before the bands
// run. Every size is a checked count (platform/sizes.h): memory that would pass the largest
// block is refused as memory that cannot be had, never handed out short.
#ifndef QRV_PICTURE_SCALE_PLAN_H
#define QRV_PICTURE_SCALE_PLAN_H

#include "picture/kernels/scale.h"
#include "platform/parallel.h"

#include <stddef.h>
#include <stdint.h>

// The block averaging's per-thread sums (blockSumsCount of them for each thread of
// `bands`, `each` apart), or null: its fast form's memory, without which it runs plainly.
uint16_t *allocateBlockSums(const ScaleJob &job, BandPlan *bands, size_t *each);

// The interpolation's maps for a W x H target, and for each thread of `bands` the line of
// four floats per column of a source `w` wide (`each` floats apart). False, with nothing
// left to free, when any of them cannot be had; the two-tap column tables are only made
// when there is memory for them.
bool allocateInterpolation(Interpolation *k, float **line, int32_t W, int32_t H, int32_t w, BandPlan *bands,
                           size_t *each);
void freeInterpolation(Interpolation *k, float *line);
// Leaves the work on four taps.
void dropPairs(Interpolation *k);

#endif
