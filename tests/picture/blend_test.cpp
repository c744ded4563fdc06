// The blend rule on a row: the SSE2 routine gives the plain twin's words exactly, for
// fractions, negative weights (quotients truncated toward zero, then saturated), weights
// at the edges of 16 bits and past them.
#include "picture/blend.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

TEST(BlendRows, FastRowsGiveThePlainTwinsWords)
{
    const int32_t weights[][2] = {{307, 716}, {1024, 1024}, {-512, 300}, {32767, -32768}, {40000, 0}, {0, 0}};
    std::mt19937 random(17);
    for (auto &w : weights) {
        for (int32_t width : {0, 1, 3, 4, 5, 16, 255}) {
            SCOPED_TRACE(testing::Message() << w[0] << " " << w[1] << " width " << width);
            std::vector<uint32_t> a(size_t(width) + 1), b(size_t(width) + 1);
            for (size_t i = 0; i < a.size(); ++i) {
                a[i] = random() % 4 == 0 ? 0xFFFFFFFFu : random();
                b[i] = random();
            }
            std::vector<uint32_t> plain(size_t(width) + 2, 0xA5A5A5A5u), fast = plain;
            auto bytes = [](std::vector<uint32_t> &v) { return reinterpret_cast<unsigned char *>(v.data() + 1); };
            blendRowPlain(bytes(a), bytes(b), bytes(plain), width, w[0], w[1]);
            blendRow(bytes(a), bytes(b), bytes(fast), width, w[0], w[1]);
            EXPECT_EQ(plain, fast);
        }
    }
}
