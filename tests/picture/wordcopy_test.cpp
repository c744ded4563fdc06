// The word copies behind the turns and mirrors: the fast routines give the plain twins'
// words exactly, on random pictures of odd sizes with padded rows, and write nothing
// outside the target.
#include "picture/wordcopy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

// Words biased toward 0 and all-ones, as pixel data is, with the rest random.
std::vector<uint32_t> randomWords(size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<uint32_t> words(count);
    for (auto &w : words) {
        uint32_t r = random();
        w = r % 7 == 0 ? 0 : r % 7 == 1 ? 0xFFFFFFFFu : random();
    }
    return words;
}

// A picture of width x height words whose rows lie `pad` words apart beyond the width,
// bottom row first in memory as in a DIB, with guard words before and after.
// `shift` moves the rows by that many words against the allocation's alignment.
struct Memory {
    int32_t width, height, stride;  // stride in bytes
    int32_t shift;
    std::vector<uint32_t> words;
    static const int32_t GUARD = 64;
    Memory(int32_t w, int32_t h, int32_t pad, uint32_t fill, int32_t shift = 0)
        : width(w), height(h), stride((w + pad) * 4), shift(shift), words(size_t(w + pad) * h + 2 * GUARD, fill) {}
    unsigned char *top()
    {
        return reinterpret_cast<unsigned char *>(&words[GUARD + shift + size_t(height - 1) * (stride / 4)]);
    }
};

struct Size {
    int32_t width, height, pad;
};

// Odd sizes, sizes around the block edges (16 columns, 256 rows), single lines, and
// turned rows a multiple of 64 bytes apart (source height + 2 a multiple of 16), where
// the blocks start at the first column on a line.
const Size kSizes[] = {{1, 1, 0}, {3, 5, 1}, {4, 4, 0}, {5, 4, 3}, {17, 33, 0}, {16, 256, 0}, {20, 260, 2},
                       {255, 257, 1}, {300, 1, 0}, {1, 300, 5}, {515, 263, 3}, {64, 513, 0}, {37, 254, 0},
                       {300, 62, 1}};

enum Turn { Quarter, ThreeQuarters };

// Runs one twin as the quarter turns call it: target (X, Y) = source (w - 1 - Y, X) or
// source (Y, h - 1 - X); the target is h x w.
std::vector<uint32_t> turned(Memory &source, Turn turn, bool fast, int32_t shift)
{
    Memory target(source.height, source.width, 2, 0xA5A5A5A5u, shift);
    const unsigned char *base;
    intptr_t stepX, stepY;
    if (turn == Quarter) {
        base = source.top() + intptr_t(source.width - 1) * 4;
        stepX = -intptr_t(source.stride);
        stepY = -4;
    } else {
        base = source.top() - intptr_t(source.height - 1) * source.stride;
        stepX = source.stride;
        stepY = 4;
    }
    (fast ? gatherWords : gatherWordsPlain)(base, stepX, stepY, target.top(), target.stride, target.width,
                                            target.height);
    return target.words;
}

}

TEST(WordCopy, FastQuarterTurnsGiveThePlainTwinsWords)
{
    unsigned seed = 1;
    for (const Size &s : kSizes) {
        for (int32_t shift : {0, 1, 2, 3})
        for (Turn turn : {Quarter, ThreeQuarters}) {
            SCOPED_TRACE(testing::Message() << s.width << "x" << s.height << " pad " << s.pad << " shift " << shift
                                            << " turn " << turn);
            Memory source(s.width, s.height, s.pad, 0, shift);
            source.words = randomWords(source.words.size(), seed++);
            std::vector<uint32_t> plain = turned(source, turn, false, shift), fast = turned(source, turn, true, shift);
            EXPECT_EQ(std::memcmp(plain.data(), fast.data(), plain.size() * 4), 0);
            // ... and the plain twin is the turn: spot-check the corners of the target
            // against the mapping, guards and padding untouched.
            Memory probe(s.height, s.width, 2, 0, shift);
            probe.words = plain;
            auto at = [&](Memory &m, int32_t x, int32_t y) {
                return *reinterpret_cast<uint32_t *>(m.top() - intptr_t(y) * m.stride + 4 * x);
            };
            int32_t w = s.width, h = s.height;
            for (auto [x, y] : {std::pair{0, 0}, {h - 1, 0}, {0, w - 1}, {h - 1, w - 1}}) {
                uint32_t expected = turn == Quarter ? at(source, w - 1 - y, x) : at(source, y, h - 1 - x);
                EXPECT_EQ(at(probe, x, y), expected) << x << "," << y;
            }
            EXPECT_EQ(plain.front(), 0xA5A5A5A5u);
            EXPECT_EQ(plain.back(), 0xA5A5A5A5u);
        }
    }
}

TEST(WordCopy, FastRowReversalGivesThePlainTwinsWords)
{
    for (int32_t width : {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 63, 257}) {
        SCOPED_TRACE(width);
        std::vector<uint32_t> from = randomWords(size_t(width) + 8, unsigned(width) + 100);
        std::vector<uint32_t> plain(size_t(width) + 8, 0x5A5A5A5Au), fast = plain;
        // Rows that start off a 16-byte boundary, as DIB rows after a 40-byte header do.
        reverseWordsPlain(from.data() + 1, plain.data() + 2, width);
        reverseWords(from.data() + 1, fast.data() + 2, width);
        EXPECT_EQ(plain, fast);
        if (width > 0) {
            EXPECT_EQ(plain[2], from[size_t(width)]);
            EXPECT_EQ(plain[size_t(width) + 1], from[1]);
        }
        EXPECT_EQ(plain[1], 0x5A5A5A5Au);
        EXPECT_EQ(plain[size_t(width) + 2], 0x5A5A5A5Au);
    }
}
