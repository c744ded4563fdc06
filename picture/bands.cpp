// Scratch memory for the threads of a job, had on the calling thread before it starts them.
#include "picture/bands.h"

size_t scratchStride(size_t bytes, size_t element)
{
    size_t stride = sizeSum(sizeRoundUp(bytes, CACHE_LINE), CACHE_LINE);
    while (sizeFits(stride) && element && stride % element != 0)
        stride = sizeSum(stride, CACHE_LINE);
    return sizeFits(stride) ? stride : 0;
}

void *allocateScratch(BandPlan *plan, size_t bytes, size_t stride)
{
    if (plan->threads > 1) {
        void *all = stride ? allocateZeroed(sizeProduct((size_t)plan->threads, stride)) : 0;
        if (all)
            return all;
        limitThreads(plan, 1);
    }
    return allocateZeroed(bytes);
}

void limitThreads(BandPlan *plan, int32_t threads)
{
    if (threads < 1)
        threads = 1;
    if (plan->threads > threads)
        plan->threads = threads;
}
