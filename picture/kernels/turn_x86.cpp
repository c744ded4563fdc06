// The exact turns and mirrors, SSE2 (see turn.h).
#include "picture/kernels/sse2.h"
#include "picture/kernels/turn.h"

#include <emmintrin.h>

namespace {

inline uint32_t *rowOf(unsigned char *top, intptr_t stride, int32_t y) { return (uint32_t *)(top - (intptr_t)y * stride); }

// Rows a, b, c, d of a 4 x 4 block of words become its columns.
inline void transpose4(__m128i &a, __m128i &b, __m128i &c, __m128i &d)
{
    __m128i ab0 = _mm_unpacklo_epi32(a, b), ab1 = _mm_unpackhi_epi32(a, b);
    __m128i cd0 = _mm_unpacklo_epi32(c, d), cd1 = _mm_unpackhi_epi32(c, d);
    a = _mm_unpacklo_epi64(ab0, cd0);
    b = _mm_unpackhi_epi64(ab0, cd0);
    c = _mm_unpacklo_epi64(ab1, cd1);
    d = _mm_unpackhi_epi64(ab1, cd1);
}

// The quarter turns copy blocks of up to BX target columns by BY target rows. A block is
// BX source runs of BY words each (a run is a piece of a source row); the runs are read
// four at a time from start to end while the next block's runs are prefetched, the block
// is turned through a buffer, and each of its target runs (BX words, a cache line's worth)
// is written in one go. Lines that the cache drops later, as it must when the rows lie a
// power of two apart, are finished with by then.
const int32_t BX = 16, BY = 256;

// A target larger than the caches is written past them (see streamedTarget), which makes a
// 64 MiB turn about a third faster on one thread and nearly twice as fast on eleven; a
// smaller one goes through the caches, where such stores were slower.

typedef uint32_t BlockBuffer[BY][BX];  // [target row][target column] of one block

// Reads the bw runs of bh words (both multiples of 4) of the block whose first run starts
// at q0 into the buffer in target order (DOWN: word 0 of a run is the block's last row),
// prefetching meanwhile the runs that start at next (the next block, or this one again).
template <bool DOWN>
inline __attribute__((always_inline)) void readBlock(const unsigned char *q0, const unsigned char *next,
                                                     intptr_t stepX, int32_t bh, int32_t bw, BlockBuffer &buffer)
{
    const intptr_t rows[4] = {0, stepX, 2 * stepX, 3 * stepX};
    const intptr_t step = DOWN ? -BX : BX;  // from one target row to the next in the buffer
    for (int32_t i = 0; i < bw; i += 4) {
        const unsigned char *q = q0 + stepX * i, *pf = next + stepX * i;
        uint32_t *out = DOWN ? &buffer[bh - 1][i] : &buffer[0][i];
        for (int32_t j = 0; j < bh; j += 4, out += 4 * step) {
            // one line of one of the four next runs per step: each line once per 16 words
            _mm_prefetch((const char *)(pf + rows[(j >> 2) & 3] + 4 * (j & ~15)), _MM_HINT_T0);
            __m128i a = loadBytes(q + 4 * j), b = loadBytes(q + rows[1] + 4 * j);
            __m128i c = loadBytes(q + rows[2] + 4 * j), d = loadBytes(q + rows[3] + 4 * j);
            transpose4(a, b, c, d);  // a: word j of the four runs (target columns i..i+3), b: word j+1, ...
            _mm_store_si128((__m128i *)out, a);
            _mm_store_si128((__m128i *)(out + step), b);
            _mm_store_si128((__m128i *)(out + 2 * step), c);
            _mm_store_si128((__m128i *)(out + 3 * step), d);
        }
    }
}

// Writes the buffer's bh rows of bw words to the target rows from y on, columns from x on;
// STREAM: past the caches, each row's words lying on 16-byte boundaries.
template <bool STREAM>
inline __attribute__((always_inline)) void writeBlock(const BlockBuffer &buffer, unsigned char *top, intptr_t stride,
                                                      int32_t y, int32_t x, int32_t bh, int32_t bw)
{
    for (int32_t r = 0; r < bh; ++r) {
        uint32_t *out = rowOf(top, stride, y + r) + x;
        for (int32_t k = 0; k < bw; k += 4) {
            __m128i v = _mm_load_si128((const __m128i *)&buffer[r][k]);
            if (STREAM)
                _mm_stream_si128((__m128i *)(out + k), v);
            else
                storeBytes(out + k, v);
        }
    }
}

template <bool STREAM>
void gatherBlocks(const unsigned char *base, intptr_t stepX, intptr_t stepY, unsigned char *top, intptr_t stride,
                  int32_t width, int32_t height);

}

void reverseWordsSse2(const uint32_t *from, uint32_t *to, int32_t width)
{
    int32_t x = 0;
    for (; x + 4 <= width; x += 4) {
        __m128i v = loadBytes(from + width - 4 - x);
        storeBytes(to + x, _mm_shuffle_epi32(v, _MM_SHUFFLE(0, 1, 2, 3)));
    }
    for (; x < width; ++x)
        to[x] = from[width - 1 - x];
}

void gatherWordsSse2(const unsigned char *base, intptr_t stepX, intptr_t stepY, unsigned char *top, intptr_t stride,
                     int32_t width, int32_t height)
{
    gatherBlocks<false>(base, stepX, stepY, top, stride, width, height);
}

namespace {

// The same, with the whole blocks' stores past the caches where every block starts on a
// line of its target row (the rows a multiple of 64 bytes apart); else as gatherWordsSse2.
void gatherWordsStreamed(const unsigned char *base, intptr_t stepX, intptr_t stepY, unsigned char *top,
                         intptr_t stride, int32_t width, int32_t height)
{
    gatherBlocks<true>(base, stepX, stepY, top, stride, width, height);
}

template <bool STREAM>
void gatherBlocks(const unsigned char *base, intptr_t stepX, intptr_t stepY, unsigned char *top, intptr_t stride,
                  int32_t width, int32_t height)
{
    if (stepY != 4 && stepY != -4) {
        gatherWordsPlain(base, stepX, stepY, top, stride, width, height);
        return;
    }
    // Target column X is a run of source words stepX apart from column X - 1; along the
    // column the rows go up (stepY 4) or down (stepY -4) in memory.
    bool down = stepY < 0;
    // When every target row has the same alignment, blocks start at the first column on a
    // 64-byte boundary, so that each target run fills whole lines; the columns before are
    // copied plainly.
    int32_t lead = stride % 64 == 0 && (uintptr_t)top % 4 == 0 ? (int32_t)((64 - (uintptr_t)top % 64) % 64 / 4) : 0;
    if (lead + BX > width)
        lead = 0;
    int32_t w4 = lead + ((width - lead) & ~3), h4 = height & ~3;
    int32_t wB = lead + (w4 - lead) / BX * BX;  // whole blocks end here
    if (STREAM && (stride % 64 != 0 || (uintptr_t)(rowOf(top, stride, 0) + lead) % 64 != 0)) {
        gatherBlocks<false>(base, stepX, stepY, top, stride, width, height);
        return;
    }
    alignas(16) BlockBuffer buffer;
    for (int32_t y = 0; y < h4; y += BY) {
        int32_t bh = h4 - y < BY ? h4 - y : BY;
        intptr_t first = down ? -(intptr_t)(y + bh - 1) * 4 : (intptr_t)y * 4;  // lowest address of a run
        for (int32_t x = lead; x < wB; x += BX) {
            const unsigned char *q = base + stepX * x + first;
            const unsigned char *next = x + BX < wB ? q + stepX * BX : q;
            if (down)
                readBlock<true>(q, next, stepX, bh, BX, buffer);
            else
                readBlock<false>(q, next, stepX, bh, BX, buffer);
            writeBlock<STREAM>(buffer, top, stride, y, x, bh, BX);
        }
        if (wB < w4) {
            int32_t bw = w4 - wB;
            const unsigned char *q = base + stepX * wB + first;
            if (down)
                readBlock<true>(q, q, stepX, bh, bw, buffer);
            else
                readBlock<false>(q, q, stepX, bh, bw, buffer);
            writeBlock<STREAM>(buffer, top, stride, y, wB, bh, bw);
        }
    }
    if (STREAM)
        _mm_sfence();  // the streamed stores are seen before any store that follows
    // What the blocks leave: the columns before lead and from w4 on in every row, and the
    // rows from h4 on between them.
    if (lead > 0)
        gatherWordsPlain(base, stepX, stepY, top, stride, lead, height);
    if (w4 < width)
        gatherWordsPlain(base + stepX * w4, stepX, stepY, (unsigned char *)(rowOf(top, stride, 0) + w4), stride,
                         width - w4, height);
    if (h4 < height)
        gatherWordsPlain(base + stepX * lead + stepY * h4, stepX, stepY,
                         (unsigned char *)(rowOf(top, stride, h4) + lead), stride, w4 - lead, height - h4);
}

}

void turnRowsSse2(const TurnJob &job, Band rows)
{
    bool streamed = streamedTarget(job.target.width, job.target.height);
    turnRowsWith(job, rows, streamed ? gatherWordsStreamed : gatherWordsSse2, reverseWordsSse2);
}
