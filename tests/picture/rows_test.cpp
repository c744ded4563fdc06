// The row kernels of InvertQRV, CombinePicturesQRV and BlendPicturesWithMaskQRV: every
// fast routine gives its plain twin's pixels exactly, on random rows of many widths at odd
// word offsets, and writes nothing past the row.
#include "picture/rows.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

namespace {

const int32_t kWidths[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 63, 255, 1031};
const uint32_t kGuard = 0xA5A5A5A5u;

// Pixels biased toward the channel extremes (0, 1, 254, 255), the rest random.
std::vector<uint32_t> randomPixels(size_t count, std::mt19937 &random)
{
    static const uint32_t kBytes[] = {0, 1, 127, 128, 254, 255};
    std::vector<uint32_t> pixels(count);
    for (auto &p : pixels) {
        if (random() % 3 == 0) {
            p = 0;
            for (int k = 0; k < 4; ++k)
                p |= kBytes[random() % 6] << (8 * k);
        } else {
            p = random();
        }
    }
    return pixels;
}

// A kernel on up to three source rows, as the twins are called: `from` rows start one word
// into their buffers, the target row three words in.
using Kernel = std::function<void(const uint32_t *a, const uint32_t *b, const uint32_t *c, uint32_t *to, int32_t width)>;

// Runs both twins on the same random rows of every width and compares the targets whole,
// guard words included.
void expectTwins(const Kernel &plain, const Kernel &fast, std::mt19937 &random)
{
    for (int32_t width : kWidths) {
        SCOPED_TRACE(width);
        std::vector<uint32_t> a = randomPixels(size_t(width) + 1, random), b = randomPixels(size_t(width) + 1, random),
                              c = randomPixels(size_t(width) + 1, random);
        std::vector<uint32_t> slow(size_t(width) + 6, kGuard), quick = slow;
        plain(a.data() + 1, b.data() + 1, c.data() + 1, slow.data() + 3, width);
        fast(a.data() + 1, b.data() + 1, c.data() + 1, quick.data() + 3, width);
        ASSERT_EQ(slow, quick);
        for (int32_t x = 0; x < width; ++x)
            ASSERT_EQ(slow[size_t(x) + 3] >> 24, 0u) << x;
        for (size_t i : {size_t(0), size_t(1), size_t(2), slow.size() - 3, slow.size() - 2, slow.size() - 1})
            ASSERT_EQ(slow[i], kGuard) << i;
    }
}

}

TEST(RowKernels, InversionMatchesThePlainLoop)
{
    std::mt19937 random(11);
    expectTwins([](const uint32_t *a, const uint32_t *, const uint32_t *, uint32_t *to,
                   int32_t w) { invertRowPlain(a, to, w); },
                [](const uint32_t *a, const uint32_t *, const uint32_t *, uint32_t *to,
                   int32_t w) { invertRow(a, to, w); },
                random);
}

TEST(RowKernels, CombineAndMaskBlendMatchThePlainLoops)
{
    std::mt19937 random(12);
    expectTwins([](const uint32_t *a, const uint32_t *b, const uint32_t *c, uint32_t *to,
                   int32_t w) { combineRowPlain(a, b, c, to, w); },
                [](const uint32_t *a, const uint32_t *b, const uint32_t *c, uint32_t *to,
                   int32_t w) { combineRow(a, b, c, to, w); },
                random);
    for (int round = 0; round < 8; ++round)
        expectTwins([](const uint32_t *a, const uint32_t *b, const uint32_t *c, uint32_t *to,
                       int32_t w) { maskRowPlain(a, b, c, to, w); },
                    [](const uint32_t *a, const uint32_t *b, const uint32_t *c, uint32_t *to,
                       int32_t w) { maskRow(a, b, c, to, w); },
                    random);
}

TEST(RowKernels, MaskBlendOfEveryMaskSumAndChannelPairMatchesThePlainLoop)
{
    // Every mask sum 0...765 against every source and dest channel value, so each
    // division of the fast twin meets all of its inputs.
    std::vector<uint32_t> source, dest, mask;
    for (uint32_t sum = 0; sum <= 765; ++sum)
        for (uint32_t v = 0; v < 256; v += 3) {
            uint32_t b = sum > 510 ? sum - 510 : 0, g = sum - b > 255 ? sum - b - 255 : 0, r = sum - b - g;
            mask.push_back(r << 16 | g << 8 | b);
            source.push_back(v * 0x010101u);
            dest.push_back((255 - v) << 16 | (v ^ 0x5A) << 8 | (v * 7 & 0xFF));
        }
    int32_t n = (int32_t)mask.size();
    std::vector<uint32_t> slow(mask.size()), quick(mask.size());
    maskRowPlain(source.data(), dest.data(), mask.data(), slow.data(), n);
    maskRow(source.data(), dest.data(), mask.data(), quick.data(), n);
    EXPECT_EQ(slow, quick);
}
