// ScaleQRV's pixel loops: the fast routines give the plain twins' pixels exactly, on
// random pictures of odd sizes with padded rows, and write nothing outside the target.
#include "picture/resample.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

// Pixel words whose bytes are biased toward 0 and 255, the ends where rounding and
// saturation show, with the rest random.
std::vector<uint32_t> randomWords(size_t count, std::mt19937 &random)
{
    std::vector<uint32_t> words(count);
    for (auto &word : words)
        for (int b = 0; b < 4; ++b) {
            uint32_t r = random() % 8;
            word |= (r == 0 ? 0 : r == 1 ? 255 : random() % 256) << (8 * b);
        }
    return words;
}

// A picture of width x height words, rows `pad` words apart beyond the width, bottom row
// first in memory as in a DIB, with guard words around it.
struct Memory {
    static const int32_t GUARD = 16;
    int32_t width, height, stride;
    std::vector<uint32_t> words;
    Memory(int32_t w, int32_t h, int32_t pad, uint32_t fill)
        : width(w), height(h), stride((w + pad) * 4), words(size_t(w + pad) * h + 2 * GUARD, fill) {}
    unsigned char *top() { return reinterpret_cast<unsigned char *>(&words[GUARD + size_t(height - 1) * (stride / 4)]); }
    // The picture as a SourcePixels or TargetPixels record.
    template <class Pixels> Pixels as()
    {
        Pixels p{};
        p.top = top();
        p.stride = stride;
        p.width = width;
        p.height = height;
        return p;
    }
};

struct Scale {
    int32_t w, h, W, H;
};

}

// Halving (two-column blocks tiling rows of odd and even widths), other block sizes
// (areas that are powers of two and not), enlargements along one axis or both, blocks cut
// off at the edges, rows of any width around the four-pixel steps, and blocks too large
// for 16-bit sums.
TEST(ScaleLoops, FastBlockAveragingGivesThePlainPixels)
{
    const Scale scales[] = {{8, 8, 4, 4}, {9, 7, 4, 3}, {33, 17, 11, 5}, {64, 32, 16, 8}, {5, 3, 2, 1},
                            {7, 9, 13, 4}, {3, 5, 7, 11}, {1, 1, 5, 3}, {40, 40, 3, 3}, {300, 200, 17, 13},
                            {255, 1, 127, 1}, {1, 255, 1, 2}, {101, 99, 100, 98}, {6, 6, 4, 4},
                            {10, 6, 5, 3}, {2, 2, 1, 1}, {14, 3, 7, 3}, {12, 8, 6, 2}};
    std::mt19937 random(7);
    for (const Scale &c : scales)
        for (int32_t pad : {0, 3}) {
            SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " -> " << c.W << "x" << c.H << " pad " << pad);
            Memory from(c.w, c.h, pad, 0);
            from.words = randomWords(from.words.size(), random);
            Memory plain(c.W, c.H, 1, 0xA5A5A5A5u), fast = plain;
            SourcePixels s = from.as<SourcePixels>();
            TargetPixels a = plain.as<TargetPixels>(), b = fast.as<TargetPixels>();
            averageBlocksPlain(&s, &a);
            averageBlocks(&s, &b);
            EXPECT_EQ(plain.words, fast.words);
            EXPECT_EQ(plain.words.front(), 0xA5A5A5A5u);
            EXPECT_EQ(plain.words.back(), 0xA5A5A5A5u);
        }
}

namespace {

// Both twins of interpolateRow over every target row of a W x H scale of `from`.
void expectInterpolationTwins(Memory &from, const Interpolation &k, int32_t W, int32_t H)
{
    Memory plain(W, H, 2, 0xA5A5A5A5u), fast = plain;
    SourcePixels s = from.as<SourcePixels>();
    TargetPixels a = plain.as<TargetPixels>(), b = fast.as<TargetPixels>();
    for (int32_t Y = 0; Y < H; ++Y) {
        interpolateRowPlain(&s, &k, Y, targetRow(&a, Y), W);
        interpolateRow(&s, &k, Y, targetRow(&b, Y), W);
    }
    EXPECT_EQ(plain.words, fast.words);
    EXPECT_EQ(plain.words.front(), 0xA5A5A5A5u);
    EXPECT_EQ(plain.words.back(), 0xA5A5A5A5u);
}

// The same with the maps ScaleQRV builds.
void expectScaleTwins(Memory &from, int32_t W, int32_t H)
{
    std::vector<int32_t> columns(size_t(W) * CUBIC_TAPS), rows(size_t(H) * CUBIC_TAPS), pairColumns(size_t(W) * 2);
    std::vector<float> columnWeights(columns.size()), rowWeights(rows.size()), line(size_t(from.width) * 4);
    std::vector<double> pairWeights(size_t(W) * 2);
    Interpolation k{columns.data(), rows.data(), columnWeights.data(), rowWeights.data(), line.data(),
                    pairColumns.data(), pairWeights.data()};
    buildCubicMap(W, from.width, k.columns, k.columnWeights);
    buildCubicMap(H, from.height, k.rows, k.rowWeights);
    ASSERT_TRUE(preparePairs(&k, W));
    expectInterpolationTwins(from, k, W, H);
}

}

// Enlargements by odd factors and by a little, on random pictures and on pictures of one
// byte value per channel (the sums land on whole numbers, where rounding would show).
TEST(ScaleLoops, FastInterpolationGivesThePlainPixels)
{
    const Scale scales[] = {{2, 1, 4, 2}, {3, 3, 7, 5}, {5, 7, 8, 11}, {17, 9, 26, 14}, {1, 1, 3, 3},
                            {31, 29, 93, 30}, {64, 3, 96, 5}, {7, 13, 1000, 14}};
    std::mt19937 random(11);
    for (const Scale &c : scales)
        for (int pattern = 0; pattern < 3; ++pattern) {
            SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " -> " << c.W << "x" << c.H << " pattern " << pattern);
            Memory from(c.w, c.h, 1, 0);
            from.words = randomWords(from.words.size(), random);
            if (pattern > 0)
                for (auto &word : from.words)
                    word = pattern == 1 ? 0xFF7F0180u : word & 0x01FF00FFu;
            expectScaleTwins(from, c.W, c.H);
        }
}

// Without the two-tap tables (outer weights that are not zero) the fast routine is the
// plain one: both give the same pixels for any weights.
TEST(ScaleLoops, InterpolationWithOuterWeightsRunsOnFourTaps)
{
    std::mt19937 random(12);
    Memory from(9, 6, 0, 0);
    from.words = randomWords(from.words.size(), random);
    const int32_t W = 13, H = 8;
    std::vector<int32_t> columns(size_t(W) * CUBIC_TAPS), rows(size_t(H) * CUBIC_TAPS);
    std::vector<float> columnWeights(columns.size()), rowWeights(rows.size()), line(size_t(from.width) * 4);
    std::uniform_real_distribution<float> weight(-0.5f, 1.5f);
    for (size_t i = 0; i < columns.size(); ++i) {
        columns[i] = int32_t(random() % from.width);
        columnWeights[i] = weight(random);
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i] = int32_t(random() % from.height);
        rowWeights[i] = weight(random);
    }
    std::vector<int32_t> pairColumns(size_t(W) * 2);
    std::vector<double> pairWeights(size_t(W) * 2);
    Interpolation k{columns.data(), rows.data(), columnWeights.data(), rowWeights.data(), line.data(),
                    pairColumns.data(), pairWeights.data()};
    EXPECT_FALSE(preparePairs(&k, W));
    k.pairColumns = nullptr;
    k.pairWeights = nullptr;
    expectInterpolationTwins(from, k, W, H);
}
