// RotateQRV's line shears: the fast row and column routines give the plain twins' words
// exactly, for offsets that move lines partly or wholly out of their targets (down to the
// ends of the 32-bit range), weights from 0 to 1 and any background word, and write
// nothing outside the target.
#include "picture/shear.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <random>
#include <vector>

namespace {

// Pixel words whose bytes are biased toward 0 and 255, with the rest random.
uint32_t randomPixel(std::mt19937 &random)
{
    uint32_t word = 0;
    for (int b = 0; b < 4; ++b) {
        uint32_t r = random() % 6;
        word |= (r == 0 ? 0 : r == 1 ? 255 : random() % 256) << (8 * b);
    }
    return word;
}

// Weights at the ends of 0 ... 1, exact halves and thirds, and random ones.
double randomWeight(std::mt19937 &random)
{
    const double special[] = {0, 1, 0.5, 1 - DBL_EPSILON / 2, 1e-300, 1.0 / 3, 2.0 / 3, 0.25, 0.1};
    uint32_t r = random() % 16;
    if (r < sizeof special / sizeof special[0])
        return special[r];
    return std::uniform_real_distribution<double>(0, 1)(random);
}

// Offsets around the edges of a target of m places for a line of n pixels, and far out.
int32_t randomOffset(std::mt19937 &random, int32_t n, int32_t m)
{
    const int32_t special[] = {0, 1, -1, -n, -n - 1, -n + 1, m, m - 1, m - n, m - n + 1, INT32_MIN, INT32_MAX};
    uint32_t r = random() % 20;
    if (r < sizeof special / sizeof special[0])
        return special[r];
    return int32_t(random() % uint32_t(n + m + 8)) - n - 4;
}

const uint32_t GUARD = 0xA5A5A5A5u;

}

TEST(ShearLoops, FastRowsGiveThePlainWords)
{
    std::mt19937 random(3);
    for (int32_t n : {1, 2, 3, 4, 5, 7, 8, 9, 17, 64, 255})
        for (int32_t m : {1, 2, 5, n, n + 1, n + 3, 2 * n + 7})
            for (int trial = 0; trial < 12; ++trial) {
                int32_t k = randomOffset(random, n, m);
                double f = randomWeight(random);
                uint32_t background = trial % 3 == 0 ? 0xFFFFFFFFu : randomPixel(random);
                SCOPED_TRACE(testing::Message() << "n " << n << " m " << m << " k " << k << " f " << f);
                std::vector<uint32_t> from(size_t(n) + 2);
                for (auto &word : from)
                    word = randomPixel(random);
                std::vector<uint32_t> plain(size_t(m) + 2, GUARD), fast = plain;
                shearLinePlain(from.data() + 1, 1, n, plain.data() + 1, 1, m, k, f, background);
                shearRow(from.data() + 1, n, fast.data() + 1, m, k, f, background);
                ASSERT_EQ(plain, fast);
                EXPECT_EQ(plain.front(), GUARD);
                EXPECT_EQ(plain.back(), GUARD);
            }
}

// A shear by half a place of two pixels into four places, worked out: each pixel keeps
// the half it does not hand on, the first place takes half of the background, the place
// after the last pixel the rest of the background and half of the last pixel.
TEST(ShearLoops, HalfAPlaceBlendsWithTheBackground)
{
    const uint32_t from[] = {0xFF102030, 0x00FF0001}, background = 0x80402000;
    for (bool fast : {false, true}) {
        std::vector<uint32_t> to(4, 0);
        if (fast)
            shearRow(from, 2, to.data(), 4, 1, 0.5, background);
        else
            shearLinePlain(from, 1, 2, to.data(), 1, 4, 1, 0.5, background);
        // Red: 0x10 - 8 + 0x20 = 0x28, 0xFF - 0x7F + 8 = 0x88, 0x40 - 0x20 + 0x7F = 0x9F.
        EXPECT_EQ(to, (std::vector<uint32_t>{background, 0x00282018, 0x00881019, 0x009F1000}));
    }
}

TEST(ShearLoops, FastColumnsGiveThePlainWords)
{
    std::mt19937 random(4);
    struct Case {
        int32_t count, n, m, pad;
    };
    const Case cases[] = {{1, 5, 9, 0}, {3, 1, 2, 1}, {15, 7, 7, 0}, {16, 9, 12, 2}, {17, 33, 40, 1},
                          {40, 20, 31, 3}, {33, 64, 65, 0}, {5, 3, 1, 0}};
    for (const Case &c : cases)
        for (int trial = 0; trial < 6; ++trial) {
            SCOPED_TRACE(testing::Message() << c.count << " columns, n " << c.n << " m " << c.m << " trial " << trial);
            std::vector<int32_t> k(size_t(c.count));
            std::vector<double> f(size_t(c.count));
            for (int32_t j = 0; j < c.count; ++j) {
                // Neighbouring columns of a pass move by about the same amount.
                k[j] = trial % 2 ? randomOffset(random, c.n, c.m) : c.m / 3 - j / 2;
                f[j] = randomWeight(random);
            }
            uint32_t background = trial == 0 ? 0xFFFFFFFFu : randomPixel(random);
            // Rows run upward in memory, as in a DIB, with padding beyond each row.
            intptr_t fromStride = c.count + c.pad, toStride = c.count + c.pad + 1;
            std::vector<uint32_t> from(size_t(fromStride) * c.n);
            for (auto &word : from)
                word = randomPixel(random);
            std::vector<uint32_t> plain(size_t(toStride) * c.m + 2, GUARD), fast = plain;
            const uint32_t *fromTop = from.data() + size_t(fromStride) * (c.n - 1);
            size_t toTop = 1 + size_t(toStride) * (c.m - 1);
            shearColumnsPlain(fromTop, -fromStride, c.n, plain.data() + toTop, -toStride, c.m, c.count, k.data(),
                              f.data(), background);
            shearColumns(fromTop, -fromStride, c.n, fast.data() + toTop, -toStride, c.m, c.count, k.data(), f.data(),
                         background);
            ASSERT_EQ(plain, fast);
            EXPECT_EQ(plain.front(), GUARD);
            EXPECT_EQ(plain.back(), GUARD);
            for (intptr_t r = 0; r < c.m; ++r)  // the row padding stays untouched
                EXPECT_EQ(plain[1 + size_t(r * toStride) + size_t(c.count)], GUARD);
        }
}
