// The working memory of ScaleQRV's scalers (see scale_plan.h).
#include "picture/scale_plan.h"

#include "picture/bands.h"
#include "platform/sizes.h"

#include <stdlib.h>

uint16_t *allocateBlockSums(const ScaleJob &job, BandPlan *bands, size_t *each)
{
    return threadScratch<uint16_t>(bands, blockSumsCount(job), each);
}

void dropPairs(Interpolation *k)
{
    free(k->pairColumns);
    free(k->pairWeights);
    k->pairColumns = 0;
    k->pairWeights = 0;
}

void freeInterpolation(Interpolation *k, float *line)
{
    free(k->columns);
    free(k->rows);
    free(k->columnWeights);
    free(k->rowWeights);
    free(k->pairColumns);
    free(k->pairWeights);
    free(line);
}

bool allocateInterpolation(Interpolation *k, float **line, int32_t W, int32_t H, int32_t w, BandPlan *bands,
                           size_t *each)
{
    const size_t columns = (size_t)W, rows = (size_t)H;
    k->columns = (int32_t *)allocateZeroed(sizeProduct(columns, CUBIC_TAPS * sizeof(int32_t)));
    k->rows = (int32_t *)allocateZeroed(sizeProduct(rows, CUBIC_TAPS * sizeof(int32_t)));
    k->columnWeights = (float *)allocateZeroed(sizeProduct(columns, CUBIC_TAPS * sizeof(float)));
    k->rowWeights = (float *)allocateZeroed(sizeProduct(rows, CUBIC_TAPS * sizeof(float)));
    *line = threadScratch<float>(bands, sizeProduct((size_t)w, 4), each);
    k->pairColumns = (int32_t *)allocateBytes(sizeProduct(columns, 2 * sizeof(int32_t)));
    k->pairWeights = (double *)allocateBytes(sizeProduct(columns, 2 * sizeof(double)));
    if (!k->pairColumns || !k->pairWeights)
        dropPairs(k);
    if (k->columns && k->rows && k->columnWeights && k->rowWeights && *line)
        return true;
    freeInterpolation(k, *line);
    *line = 0;
    return false;
}
