// The kernels on the parallel runner (platform/parallel.h). A kernel makes any band of its
// output's rows (or columns) from its job alone, so the bands of one job can run on any
// threads, in any order, and give the bytes of one call over the whole output.
//
//   runKernel(kernels().turnRows, job, wholeBand(target.height), rowCost(target, PIXEL_GATHER));
//
// What the calling thread must do before or after (locking, creating and finishing
// pictures, allocating) stays around these calls; the bands only run the kernel.
#ifndef QRV_PICTURE_BANDS_H
#define QRV_PICTURE_BANDS_H

#include "picture/kernels/view.h"
#include "platform/parallel.h"
#include "platform/sizes.h"

#include <stddef.h>

// The line size of the caches: threads' scratch memory keeps at least this far apart.
const size_t CACHE_LINE = 64;

// Roughly what one pixel of each kind of work costs one core, in nanoseconds, while the
// pictures stay in the caches (as the bench measures it on one thread at 1024 x 1024): a
// job's rows times their pixels times this is the work by which the runner decides how
// many threads it pays for.
const double PIXEL_MOVE = 0.2;     // rows moved whole: half turns, mirrors, exports, the binary string,
                                  // colour counts, block averaging (per source pixel)
const double PIXEL_GATHER = 0.45; // quarter turns, whose target rows are source columns
const double PIXEL_TABLE = 0.8;   // table look-ups, inversion, blends, tint, sepia, histograms
const double PIXEL_SEARCH = 3;    // the extremes of every channel
const double PIXEL_SHEAR = 3;     // one pass of RotateQRV
const double PIXEL_FILTER = 6;    // 5 x 5 kernels, colour matrices, the lookup-table grid, cubic scaling

// Each pixel of a picture larger than the caches (CACHED_PICTURE_BYTES, kernels/view.h)
// costs about this much more to bring in and out of memory (4096 x 4096 at one thread).
const double PIXEL_FROM_MEMORY = 0.4;

// What `pixels` pixels of work on `picture` cost (a row, or a column), at `pixel` each.
static inline double rowCost(const PixelView &picture, double pixels, double pixel)
{
    double bytes = 4.0 * picture.width * picture.height;
    return pixels * (pixel + (bytes > CACHED_PICTURE_BYTES ? PIXEL_FROM_MEMORY : 0));
}

// The same for a whole row of the picture.
static inline double rowCost(const PixelView &picture, double pixel) { return rowCost(picture, picture.width, pixel); }

// The rows of a region, within the target's.
static inline Band regionRows(const Region &region, const PixelView &target)
{
    return bandWithin(wholeBand(target.height), region.y0, region.y1);
}

// The rows of `rows` in bands, for a kernel whose bands keep nothing of their own;
// `rowNanoseconds` is what a row costs (see the PIXEL_ costs).
template <typename Job>
struct KernelBands {
    void (*kernel)(const Job &, Band);
    const Job *job;
    int32_t first;
};

template <typename Job>
void kernelBand(void *context, const BandTask *task)
{
    const KernelBands<Job> *k = static_cast<const KernelBands<Job> *>(context);
    Band band = {k->first + task->first, k->first + task->end};
    k->kernel(*k->job, band);
}

template <typename Job>
void runKernel(void (*kernel)(const Job &, Band), const Job &job, Band rows, double rowNanoseconds)
{
    KernelBands<Job> k = {kernel, &job, rows.first};
    runInBands(rows.end - rows.first, rowNanoseconds, kernelBand<Job>, &k);
}

// The same on a plan of the caller's, for a kernel that works in scratch memory of its own:
// `each` elements from `scratch` on for the job's first thread, the next `each` for the
// second, and so on (see threadScratch); a null `scratch` is handed on as null.
template <typename Job, typename Scratch>
struct ScratchBands {
    void (*kernel)(const Job &, Band, Scratch *);
    const Job *job;
    int32_t first;
    Scratch *scratch;
    size_t each;
};

template <typename Job, typename Scratch>
void scratchBand(void *context, const BandTask *task)
{
    const ScratchBands<Job, Scratch> *k = static_cast<const ScratchBands<Job, Scratch> *>(context);
    Band band = {k->first + task->first, k->first + task->end};
    k->kernel(*k->job, band, k->scratch ? k->scratch + (size_t)task->thread * k->each : 0);
}

template <typename Job, typename Scratch>
void runKernelWithScratch(void (*kernel)(const Job &, Band, Scratch *), const Job &job, Band rows,
                          const BandPlan &plan, Scratch *scratch, size_t each)
{
    ScratchBands<Job, Scratch> k = {kernel, &job, rows.first, scratch, each};
    runBands(&plan, scratchBand<Job, Scratch>, &k);
}

// Zeroed scratch memory of `count` elements for each of the plan's threads, the part of
// thread i at `each` x i elements, freed with free(). A cache line or more lies between
// two threads' parts, so that no line is written by two threads (which would make them
// take it from each other at every write). When there is not enough for all of them the
// plan is cut to one thread, which gets `count` elements alone; null when even that cannot
// be had. Sizes past the largest block (platform/sizes.h) are memory that cannot be had:
// scratchStride answers 0 for a part whose stride would pass it, and allocateScratch then
// cuts the plan to one thread.
void *allocateScratch(BandPlan *plan, size_t bytes, size_t stride);
size_t scratchStride(size_t bytes, size_t element);

template <typename T>
T *threadScratch(BandPlan *plan, size_t count, size_t *each)
{
    size_t bytes = sizeProduct(count, sizeof(T));
    size_t stride = scratchStride(bytes, sizeof(T));
    *each = stride / sizeof(T);
    return static_cast<T *>(allocateScratch(plan, bytes, stride));
}

// Keeps a plan to at most `threads` threads (and at least one).
void limitThreads(BandPlan *plan, int32_t threads);

#endif
