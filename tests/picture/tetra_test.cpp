// Tetrahedral interpolation: the branch-free row gives the plain twin's words exactly, on
// tables with values out of range, infinities and NaN, for pixels that hit every
// tetrahedron, every remainder and the last grid point.
#include "picture/tetra.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

TEST(Lut3DRows, BranchFreeRowsGiveThePlainTwinsWords)
{
    std::mt19937 random(5);
    std::vector<double> table(18 * 18 * 18 * 3);
    for (auto &v : table) {
        switch (random() % 16) {
        case 0: v = NAN; break;
        case 1: v = INFINITY; break;
        case 2: v = -INFINITY; break;
        case 3: v = -3.5; break;
        case 4: v = 300.25; break;
        default: v = double(random() % 25600) / 100.0;
        }
    }
    LutGrid grid;
    prepareLutGrid(&grid, table.data());
    // Every value of each channel against random others, then random pixels.
    std::vector<uint32_t> row;
    for (int c = 0; c < 3; ++c)
        for (uint32_t v = 0; v < 256; ++v)
            row.push_back((random() & ~(0xFFu << 8 * c)) | v << 8 * c);
    for (int i = 0; i < 4095; ++i)  // an odd length, so that the last pixel goes alone
        row.push_back(random());
    std::vector<uint32_t> plain(row.size(), 0xA5A5A5A5u), sse2 = plain, fast = plain;
    auto bytes = [](std::vector<uint32_t> &v) { return reinterpret_cast<unsigned char *>(v.data()); };
    lutRowPlain(&grid, bytes(row), bytes(plain), int32_t(row.size()));
    lutRowSse2(&grid, bytes(row), bytes(sse2), int32_t(row.size()));
    lutRow(&grid, bytes(row), bytes(fast), int32_t(row.size()));
    for (size_t i = 0; i < row.size(); ++i) {
        ASSERT_EQ(plain[i], sse2[i]) << "pixel " << i << " " << std::hex << row[i];
        ASSERT_EQ(plain[i], fast[i]) << "pixel " << i << " " << std::hex << row[i];
    }
    // The plain twin at a grid point: an identity table maps a grid value to itself.
    for (int r = 0; r < 18; ++r)
        for (int g = 0; g < 18; ++g)
            for (int b = 0; b < 18; ++b) {
                double *e = &table[size_t((r * 18 + g) * 18 + b) * 3];
                e[0] = 17.0 * r, e[1] = 17.0 * g, e[2] = 17.0 * b;
            }
    std::vector<uint32_t> point = {0x00331122}, out = {0};
    lutRowPlain(&grid, bytes(point), bytes(out), 1);
    EXPECT_EQ(out[0], 0x00331122u);
}
