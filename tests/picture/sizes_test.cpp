// Sizes that would wrap in 32 bits. The checked counts saturate; the threads' scratch memory
// and ScaleQRV's working memory refuse what they cannot count instead of handing out a
// short block. The views here have widths no picture in memory could have (a one-row
// 32-bit picture 536870896 pixels wide needs 2 GiB): nothing is read through them, only
// their sizes are planned for.
#include "picture/bands.h"
#include "picture/scale_plan.h"
#include "platform/sizes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

const size_t L = LARGEST_BLOCK;
const size_t PAST = LARGEST_BLOCK + 1;  // a power of two in any build

PixelView viewOf(int32_t width, int32_t height) { return PixelView{nullptr, 0, width, height}; }

BandPlan planOf(int32_t threads) { return BandPlan{RUNNER_MAX_BANDS, RUNNER_MAX_BANDS, threads}; }

}

TEST(CheckedSizes, ProductsSumsAndRoundingSaturatePastTheLargestBlock)
{
    struct Case {
        size_t a, b, product, sum;
    };
    const Case cases[] = {
        {6, 7, 42, 13},
        {L, 1, L, SIZE_MAX},
        {L, 0, 0, L},
        {PAST / 2, 2, SIZE_MAX, PAST / 2 + 2},
        {PAST / 2 - 1, 2, PAST - 2, PAST / 2 + 1},
        {SIZE_MAX, 0, SIZE_MAX, SIZE_MAX},  // a count that already saturated stays so
        {SIZE_MAX, 1, SIZE_MAX, SIZE_MAX},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + ", " + std::to_string(c.b));
        EXPECT_EQ(sizeProduct(c.a, c.b), c.product);
        EXPECT_EQ(sizeProduct(c.b, c.a), c.product);
        EXPECT_EQ(sizeSum(c.a, c.b), c.sum);
        EXPECT_EQ(sizeSum(c.b, c.a), c.sum);
    }
    EXPECT_EQ(sizeRoundUp(100, 64), 128u);
    EXPECT_EQ(sizeRoundUp(PAST - 64, 64), PAST - 64);
    EXPECT_EQ(sizeRoundUp(PAST - 63, 64), SIZE_MAX);
    EXPECT_EQ(allocateBytes(SIZE_MAX), nullptr);
    EXPECT_EQ(allocateZeroed(PAST), nullptr);
}

// Each thread's part of the scratch memory is its bytes rounded up to whole cache lines,
// one more line, and as many more as make it a whole number of elements; a part that would
// pass the largest block has no stride.
TEST(ThreadScratch, StridesEndAtTheLargestBlock)
{
    struct Case {
        size_t bytes, element, stride;
    };
    const Case cases[] = {
        {100, 2, 192},
        {100, 12, 192},
        {3072, 3072, 6144},                // one histogram set: a whole number of them
        {PAST - 128, 2, PAST - 64},        // the largest part that has a stride
        {PAST - 127, 2, 0},
        {PAST - 128, 3 * 64 + 1, 0},       // no whole number of such elements fits
        {SIZE_MAX - 8, 2, 0},              // (bytes + 63) would wrap
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.bytes) + " bytes of " + std::to_string(c.element));
        EXPECT_EQ(scratchStride(c.bytes, c.element), c.stride);
    }
}

// ScaleQRV's block averaging asks each thread for (w + 1) x 4 sixteen-bit sums. For these
// widths the byte count lands just under 2^32 and its stride used to round to 0 or
// 64: a block of a few bytes that the sums would have overrun by 4 GiB.
TEST(ScaleMemory, BlockSumsTooLargeToCountAreRefused)
{
    for (int32_t w = 536870896; w <= 536870901; ++w) {
        for (int32_t threads : {1, 2, RUNNER_MAX_THREADS}) {
            SCOPED_TRACE(std::to_string(w) + " wide, " + std::to_string(threads) + " threads");
            ScaleJob job = {viewOf(w, 1), viewOf(1, 1), nullptr};
            BandPlan bands = planOf(threads);
            size_t each;
            uint16_t *sums = allocateBlockSums(job, &bands, &each);
            EXPECT_EQ(sums, nullptr);
            free(sums);
        }
    }
    // A width that fits gets every thread its sums, a cache line or more apart.
    ScaleJob job = {viewOf(4095, 1), viewOf(1, 1), nullptr};
    BandPlan bands = planOf(4);
    size_t each = 0;
    uint16_t *sums = allocateBlockSums(job, &bands, &each);
    ASSERT_NE(sums, nullptr);
    EXPECT_EQ(bands.threads, 4);
    EXPECT_GE(each * sizeof(uint16_t), blockSumsCount(job) * sizeof(uint16_t) + CACHE_LINE);
    EXPECT_EQ(each * sizeof(uint16_t) % CACHE_LINE, 0u);
    free(sums);
}

// The interpolation's line buffer is 16 x w bytes a thread, which wraps for
// w >= 268435456 and whose stride wrapped from 268435452 on.
TEST(ScaleMemory, InterpolationLinesTooLargeToCountAreRefused)
{
    for (int32_t w : {268435448, 268435452, 268435456, 536870896, INT32_MAX}) {
        for (int32_t threads : {1, 2}) {
            SCOPED_TRACE(std::to_string(w) + " wide, " + std::to_string(threads) + " threads");
            Interpolation k;
            float sentinel;
            float *line = &sentinel;
            BandPlan bands = planOf(threads);
            size_t each;
            EXPECT_FALSE(allocateInterpolation(&k, &line, 2, 2, w, &bands, &each));
            EXPECT_EQ(line, nullptr);
        }
    }
    // ...and maps for a target too wide to count are refused the same way.
    Interpolation k;
    float *line;
    BandPlan bands = planOf(1);
    size_t each;
    EXPECT_FALSE(allocateInterpolation(&k, &line, 536870896, 2, 2, &bands, &each));
    // A source that fits gets its maps and lines.
    bands = planOf(2);
    ASSERT_TRUE(allocateInterpolation(&k, &line, 8, 6, 4, &bands, &each));
    EXPECT_NE(line, nullptr);
    EXPECT_GE(each * sizeof(float), 4 * 4 * sizeof(float) + CACHE_LINE);
    freeInterpolation(&k, line);
}
