// The sepia and tint rules on a row: the fast routines give the plain twins' words
// exactly; sepia for the default weights, negative ones, weights at the edges of 16 bits
// and past them up to the 32-bit limit, and offsets that clamp either way, on both sides
// of the 16-bit path's bound; tint in both its SSE2 and (where present) AVX2 forms.
#include "picture/grey.h"
#include "picture/cpu.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

TEST(SepiaRows, FastRowsGiveThePlainTwinsWords)
{
    struct Case {
        int32_t weight[3], offset[3];
    };
    const Case cases[] = {
        {{306, 601, 116}, {0, 0, 0}},
        {{306, 601, 116}, {40, 20, -20}},
        {{-700, 1500, 300}, {-5, 300, 7}},         // negative sums truncate toward zero
        {{32767, -32768, 32767}, {1 << 23, -(1 << 23), 12}},
        {{40000, 1, -1}, {0, 0, 0}},               // past 16 bits: high and low parts
        {{0, 0, 0}, {-1, 256, 128}},
        {{8421504, 0, 0}, {-8000000, 3, 0}},       // the largest weight 32-bit sums allow
        {{-3000000, 2000000, 1000000}, {16384, -16384, 0}},
        {{65536, -65537, 32768}, {16385, 0, -16385}},  // offsets just past the 16-bit path
        {{-1024, -1024, -1024}, {255, 255, 255}},
    };
    std::mt19937 random(11);
    for (const Case &c : cases) {
        for (int32_t width : {0, 1, 3, 4, 5, 7, 8, 9, 12, 17, 255}) {
            SCOPED_TRACE(testing::Message() << "weights " << c.weight[0] << " " << c.weight[1] << " " << c.weight[2]
                                            << " width " << width);
            std::vector<uint32_t> row(size_t(width) + 1);
            for (auto &w : row)
                w = random() % 4 == 0 ? 0x00FFFFFFu : random();
            std::vector<uint32_t> plain(size_t(width) + 2, 0xA5A5A5A5u), fast = plain;
            auto bytes = [](std::vector<uint32_t> &v) { return reinterpret_cast<unsigned char *>(v.data() + 1); };
            sepiaRowPlain(bytes(row), bytes(plain), width, c.weight, c.offset);
            sepiaRow(bytes(row), bytes(fast), width, c.weight, c.offset);
            EXPECT_EQ(plain, fast);
        }
    }
}

// The tint rule: grey weights and tints as TintPictureQRV makes them (components / 255),
// including weights that add up past one, so that the products saturate.
TEST(TintRows, FastRowsGiveThePlainTwinsWords)
{
    const uint32_t bases[][2] = {{0x4D961D, 0xFFC080}, {0xFFFFFF, 0xFFFFFF}, {0x000000, 0x123456},
                                 {0x010203, 0xFF0000}, {0x808080, 0xA07040}, {0xFEFEFE, 0x00FF01},
                                 {0x5555AB, 0xFFFFFF}, {0x0000FF, 0x000001}};
    std::mt19937 random(13);
    for (auto &base : bases) {
        double grey[3], tint[3];
        for (int c = 0; c < 3; ++c) {
            grey[c] = ((base[0] >> (16 - 8 * c)) & 0xFF) / 255.0;
            tint[c] = ((base[1] >> (16 - 8 * c)) & 0xFF) / 255.0;
        }
        for (int32_t width : {0, 1, 3, 4, 7, 8, 13, 64, 257}) {
            SCOPED_TRACE(testing::Message() << std::hex << base[0] << " " << base[1] << std::dec << " width " << width);
            std::vector<uint32_t> row(size_t(width) + 1);
            for (auto &w : row)
                w = random() % 4 == 0 ? 0xFFFFFFFFu : random();
            std::vector<uint32_t> plain(size_t(width) + 2, 0xA5A5A5A5u), fast = plain;
            auto bytes = [](std::vector<uint32_t> &v) { return reinterpret_cast<unsigned char *>(v.data() + 1); };
            tintRowPlain(bytes(row), bytes(plain), width, grey, tint);
            tintRow(bytes(row), bytes(fast), width, grey, tint);
            EXPECT_EQ(plain, fast);
            std::vector<uint32_t> sse2 = plain, avx2 = plain;
            tintRowSSE2(bytes(row), bytes(sse2), width, grey, tint);
            EXPECT_EQ(plain, sse2);
            if (cpuHasAvx2()) {
                tintRowAVX2(bytes(row), bytes(avx2), width, grey, tint);
                EXPECT_EQ(plain, avx2);
            }
        }
    }
}
