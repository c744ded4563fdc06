// Pixels through per-channel tables: the word and the pair-table routines give the plain
// twin's words exactly, on random rows of many widths and random tables.
#include "picture/lookup.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

TEST(ChannelTables, FastRowsGiveThePlainTwinsWords)
{
    std::mt19937 random(7);
    uint8_t red[256], green[256], blue[256];
    for (int v = 0; v < 256; ++v) {
        red[v] = (uint8_t)random();
        green[v] = (uint8_t)random();
        blue[v] = (uint8_t)random();
    }
    auto pairs = std::make_unique<PairTables>();
    makePairTables(pairs.get(), red, green, blue);
    for (int32_t width : {0, 1, 2, 3, 5, 16, 17, 255}) {
        SCOPED_TRACE(width);
        std::vector<uint32_t> row(size_t(width) + 1);
        for (auto &w : row)
            w = random();
        std::vector<uint32_t> plain(size_t(width) + 2, 0xA5A5A5A5u), words = plain, paired = plain;
        auto bytes = [](std::vector<uint32_t> &v) { return reinterpret_cast<unsigned char *>(v.data() + 1); };
        mapRowPlain(bytes(row), bytes(plain), width, red, green, blue);
        mapRow(bytes(row), bytes(words), width, red, green, blue);
        mapRowPairs(bytes(row), bytes(paired), width, pairs.get());
        EXPECT_EQ(plain, words);
        EXPECT_EQ(plain, paired);
        if (width > 0) {  // the plain twin itself: tables by channel, fourth byte 0
            EXPECT_EQ(plain[1], uint32_t(red[(row[1] >> 16) & 0xFF]) << 16 | uint32_t(green[(row[1] >> 8) & 0xFF]) << 8 |
                                    blue[row[1] & 0xFF]);
        }
    }
}
