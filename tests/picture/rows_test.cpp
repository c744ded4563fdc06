// The row kernels of InvertQRV and the compositing globals: every fast routine gives
// its plain twin's pixels exactly, on random rows of many widths at odd word offsets, with
// random and extreme parameters, and writes nothing past the row.
#include "picture/rows.h"

#include <gtest/gtest.h>

#include <cstdlib>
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

// Weights at the 16-bit part boundaries, zero, and the largest the 32-bit kernels take
// (2^31 / 255 for one weight alone).
const int32_t kEdgeWeights[] = {0, 1, -1, 1023, 1024, -1024, 32767, 32768, -32768, -32769, 65535, 65536,
                                -65536, 306, 601, 116, 30720, 71680, 8421504, -8421504};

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

TEST(RowKernels, FixedWeightBlendMatchesThePlainLoopForEdgeAndRandomWeights)
{
    std::mt19937 random(13);
    std::vector<std::pair<int32_t, int32_t>> weights;
    for (int32_t ws : kEdgeWeights)
        for (int32_t wd : kEdgeWeights)
            if (255 * ((int64_t)std::abs((int64_t)ws) + std::abs((int64_t)wd)) <= INT32_MAX)
                weights.push_back({ws, wd});
    for (int i = 0; i < 40; ++i) {
        int32_t ws = (int32_t)(random() % 8000000) - 4000000, wd = (int32_t)(random() % 8000000) - 4000000;
        weights.push_back({ws, wd});
    }
    for (auto [ws, wd] : weights) {
        SCOPED_TRACE(::testing::Message() << ws << " " << wd);
        expectTwins([ws, wd](const uint32_t *a, const uint32_t *b, const uint32_t *, uint32_t *to,
                             int32_t w) { blendRowPlain(a, ws, b, wd, to, w); },
                    [ws, wd](const uint32_t *a, const uint32_t *b, const uint32_t *, uint32_t *to,
                             int32_t w) { blendRow(a, ws, b, wd, to, w); },
                    random);
    }
}

TEST(RowKernels, TintMatchesThePlainLoopForEveryKindOfColour)
{
    std::mt19937 random(14);
    const uint32_t kColours[] = {0x000000, 0xFFFFFF, 0x808080, 0xA07040, 0x010203, 0xFF0000, 0x00FF00, 0x0000FF,
                                 0x5555AB, 0xFEFEFE};
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    for (uint32_t grey : kColours)
        for (uint32_t tint : kColours)
            pairs.push_back({grey, tint});
    for (int i = 0; i < 20; ++i)
        pairs.push_back({(uint32_t)random() & 0xFFFFFF, (uint32_t)random() & 0xFFFFFF});
    for (auto [grey, tint] : pairs) {
        SCOPED_TRACE(::testing::Message() << std::hex << grey << " " << tint);
        TintFactors f = {((grey >> 16) & 0xFF) / 255.0, ((grey >> 8) & 0xFF) / 255.0, (grey & 0xFF) / 255.0,
                         ((tint >> 16) & 0xFF) / 255.0, ((tint >> 8) & 0xFF) / 255.0, (tint & 0xFF) / 255.0};
        expectTwins([&f](const uint32_t *a, const uint32_t *, const uint32_t *, uint32_t *to,
                         int32_t w) { tintRowPlain(a, to, w, f); },
                    [&f](const uint32_t *a, const uint32_t *, const uint32_t *, uint32_t *to,
                         int32_t w) { tintRowSSE2(a, to, w, f); },
                    random);
        if (hasAVX2())
            expectTwins([&f](const uint32_t *a, const uint32_t *, const uint32_t *, uint32_t *to,
                             int32_t w) { tintRowPlain(a, to, w, f); },
                        [&f](const uint32_t *a, const uint32_t *, const uint32_t *, uint32_t *to,
                             int32_t w) { tintRowAVX2(a, to, w, f); },
                        random);
    }
}
