// The sepia rule on a row: the SSE2 routine gives the plain twin's words exactly, for the
// default weights, negative ones, weights at the edges of 16 bits and past them, and
// offsets that clamp either way.
#include "picture/grey.h"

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
        {{40000, 1, -1}, {0, 0, 0}},               // past 16 bits: the plain rule throughout
        {{0, 0, 0}, {-1, 256, 128}},
    };
    std::mt19937 random(11);
    for (const Case &c : cases) {
        for (int32_t width : {0, 1, 3, 4, 5, 8, 17, 255}) {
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
                                 {0x010203, 0xFF0000}, {0x808080, 0xA07040}};
    std::mt19937 random(13);
    for (auto &base : bases) {
        double grey[3], tint[3];
        for (int c = 0; c < 3; ++c) {
            grey[c] = ((base[0] >> (16 - 8 * c)) & 0xFF) / 255.0;
            tint[c] = ((base[1] >> (16 - 8 * c)) & 0xFF) / 255.0;
        }
        for (int32_t width : {0, 1, 3, 4, 7, 64, 257}) {
            SCOPED_TRACE(testing::Message() << std::hex << base[0] << " " << base[1] << std::dec << " width " << width);
            std::vector<uint32_t> row(size_t(width) + 1);
            for (auto &w : row)
                w = random() % 4 == 0 ? 0xFFFFFFFFu : random();
            std::vector<uint32_t> plain(size_t(width) + 2, 0xA5A5A5A5u), fast = plain;
            auto bytes = [](std::vector<uint32_t> &v) { return reinterpret_cast<unsigned char *>(v.data() + 1); };
            tintRowPlain(bytes(row), bytes(plain), width, grey, tint);
            tintRow(bytes(row), bytes(fast), width, grey, tint);
            EXPECT_EQ(plain, fast);
        }
    }
}
