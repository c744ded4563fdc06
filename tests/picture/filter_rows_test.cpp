// The filter rows: every fast routine gives its plain twin's bytes exactly, on random
// pictures of odd sizes and random parameters, edge values among them (NaN, infinities,
// huge and negative numbers), and leaves the bytes it must not write alone.
#include "picture/filter_rows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

std::vector<unsigned char> randomBytes(size_t count, std::mt19937 &random)
{
    std::vector<unsigned char> bytes(count);
    for (auto &b : bytes) {
        uint32_t r = random();
        b = r % 9 == 0 ? 0 : r % 9 == 1 ? 255 : (unsigned char)(r >> 8);
    }
    return bytes;
}

// A picture of width x height pixels in rows `pad` pixels longer, bottom row first in
// memory as in a DIB, filled with random bytes.
struct Picture {
    int32_t width, height;
    ptrdiff_t stride;
    std::vector<unsigned char> bytes;
    Picture(int32_t w, int32_t h, int32_t pad, std::mt19937 &random)
        : width(w), height(h), stride((ptrdiff_t)(w + pad) * 4), bytes(randomBytes(size_t(w + pad) * 4 * h, random))
    {
    }
    unsigned char *row(int32_t y) { return bytes.data() + (height - 1 - y) * stride; }
};

struct Size {
    int32_t width, height, pad;
};

const Size kSizes[] = {{5, 5, 0}, {6, 7, 1}, {9, 5, 3}, {13, 11, 0}, {37, 9, 2}, {64, 6, 0}, {131, 7, 5}};

// ---- Kernel filter ----

int32_t kernelEntry(std::mt19937 &random)
{
    static const int32_t kEdges[] = {0, 254, 255, 256, -32768, -32769, INT32_MIN, INT32_MAX, 1000, -1000};
    uint32_t r = random() % 12;
    if (r < 2)
        return kEdges[random() % (sizeof kEdges / sizeof *kEdges)];
    if (r < 4)
        return 0;
    return (int32_t)(random() % 61) - 30;
}

// A kernel whose entries all fit in 16 bits, or one with edge entries mixed in.
void randomKernel(int32_t kernel[25], std::mt19937 &random, bool edges)
{
    for (int e = 0; e < 25; ++e)
        kernel[e] = edges ? kernelEntry(random) : (int32_t)(random() % 401) - 200;
}

TEST(FilterRows, KernelTwinsAgree)
{
    static const double kScales[] = {1.0, 1.0 / 256, 0.04, -0.5, 0.0, -0.0, 3.7, 1e-300, 1e300, kNaN, kInf, -kInf};
    static const int32_t kDisplacements[] = {0, 17, -300, 300, (1 << 30) + 5, -(1 << 30) - 5, INT32_MAX, INT32_MIN};
    std::mt19937 random(11);
    for (const Size &size : kSizes)
        for (int trial = 0; trial < 24; ++trial) {
            SCOPED_TRACE(testing::Message() << size.width << " x " << size.height << ", trial " << trial);
            Picture source(size.width, size.height, size.pad, random);
            int32_t kernel[25];
            randomKernel(kernel, random, trial % 3 == 2);
            double scale = kScales[random() % (sizeof kScales / sizeof *kScales)];
            int32_t displacement = trial % 2 ? kDisplacements[random() % 8] : (int32_t)(random() % 2001) - 1000;
            uint32_t channels = trial == 0 ? 7 : random() % 8;
            KernelRule k;
            makeKernelRule(k, kernel, source.stride, displacement, scale, channels & 1, channels & 2, channels & 4);
            // Outputs into two copies of the same random picture; every row that has its
            // neighbourhood, from the first column that has it to the last.
            Picture plain(size.width, size.height, size.pad, random), fast = plain;
            for (int32_t y = 2; y < size.height - 2; ++y) {
                kernelRowPlain(source.row(y) + 8, plain.row(y) + 8, size.width - 4, k);
                kernelRow(source.row(y) + 8, fast.row(y) + 8, size.width - 4, k);
            }
            ASSERT_EQ(plain.bytes, fast.bytes);
        }
}

// ---- Separable convolution ----

// Coefficients of the exact kind (whole numbers over a power of two, at most 128 in all
// at that scale, or just past it), or any doubles, edge values among them.
std::vector<double> randomCoefficients(int32_t n, int kind, std::mt19937 &random)
{
    std::vector<double> c(CONVOLUTION_TAPS, 0.0);
    if (kind == 0 || kind == 1) {
        // Past 128: one numerator odd (1), so that no smaller power of two makes them whole.
        int shift = random() % 16;
        int32_t budget = kind == 0 ? 128 : 128 + random() % 3;
        int32_t k0 = 0;
        if (kind == 1)
            c[k0++] = std::ldexp(random() % 2 ? -1.0 : 1.0, -shift);
        for (int32_t k = k0; k < n && budget > 0; ++k) {
            int32_t m = k == n - 1 ? budget : (int32_t)(random() % (budget + 1));
            budget -= m;
            c[k] = std::ldexp(random() % 3 == 0 ? -m : m, -shift);
        }
    } else {
        static const double kEdges[] = {kNaN, kInf, -kInf, 1e300, -1e300, 1e-310, -0.0, 1.0 / 3, 255.5, -1.0};
        for (int32_t k = 0; k < n; ++k)
            c[k] = random() % 5 == 0 ? kEdges[random() % 10] : std::uniform_real_distribution<double>(-1.0, 1.5)(random);
    }
    return c;
}

TEST(FilterRows, ConvolutionTwinsAgree)
{
    static const int32_t kCounts[] = {1, 3, 4, 5, 8, 9, 12, 17, 31, 64, 99};
    std::mt19937 random(23);
    for (int trial = 0; trial < 300; ++trial) {
        int32_t n = 2 + random() % (CONVOLUTION_TAPS - 1);  // 2 to 20
        int kind = trial % 4 < 2 ? 0 : trial % 4 - 1;
        int32_t count = kCounts[random() % (sizeof kCounts / sizeof *kCounts)];
        SCOPED_TRACE(testing::Message() << "trial " << trial << ", " << n << " taps, " << count << " pixels");
        std::vector<double> coefficients = randomCoefficients(n, kind, random);
        uint32_t channels = random() % 8;
        const bool channel[3] = {(channels & 1) != 0, (channels & 2) != 0, (channels & 4) != 0};
        ConvolutionRule c;
        makeConvolutionRule(c, coefficients.data(), n, channel);
        if (kind < 2) {
            EXPECT_EQ(c.exact, kind == 0);
        }
        // The taps as the row pass sets them (pixels one apart) or as the column pass does
        // (rows anywhere in a block), 1 to 3 bytes off alignment.
        std::vector<unsigned char> block = randomBytes(size_t(count + n) * 4 * CONVOLUTION_TAPS + 8, random);
        const unsigned char *taps[CONVOLUTION_TAPS];
        const unsigned char *base = block.data() + 1 + random() % 3;
        for (int32_t k = 0; k < n; ++k)
            taps[k] = trial % 2 ? base + k * 4 : base + size_t((k * 7) % CONVOLUTION_TAPS) * (count + n) * 4;
        std::vector<unsigned char> plain = randomBytes(size_t(count) * 4 + 6, random), sse2 = plain, fast = plain;
        convolveRowPlain(taps, plain.data() + 3, count, c);
        convolveRowSse2(taps, sse2.data() + 3, count, c);
        convolveRow(taps, fast.data() + 3, count, c);
        ASSERT_EQ(plain, sse2);
        ASSERT_EQ(plain, fast);
    }
}

TEST(FilterRows, ConvolutionKnowsWhichSumsAreExact)
{
    const bool all[3] = {true, true, true};
    struct Case {
        std::vector<double> c;
        bool exact;
        int32_t shift;
    };
    const Case cases[] = {{{1 / 16.0, 4 / 16.0, 6 / 16.0, 4 / 16.0, 1 / 16.0}, true, 4},
                          {{0, 1, 0}, true, 0},
                          {{-64, 64}, true, 0},
                          {{-64, 65}, false, 0},
                          {{1 / 3.0, 1 / 3.0, 1 / 3.0}, false, 0},
                          {{std::ldexp(1.0, -15), 0}, true, 15},
                          {{std::ldexp(1.0, -16), 0}, false, 0},
                          {{kNaN, 0}, false, 0},
                          {{kInf, 0}, false, 0},
                          {{-0.0, 0.5}, true, 1}};
    for (const Case &t : cases) {
        std::vector<double> c = t.c;
        c.resize(CONVOLUTION_TAPS, 0.0);
        ConvolutionRule rule;
        makeConvolutionRule(rule, c.data(), (int32_t)t.c.size(), all);
        EXPECT_EQ(rule.exact, t.exact) << t.c[0] << ", " << t.c[1];
        if (t.exact) {
            EXPECT_EQ(rule.shift, t.shift) << t.c[0] << ", " << t.c[1];
        }
    }
}

// Both passes over whole pictures of odd sizes, the fused rows against the plain two
// passes: the destination's unwritten rows and fourth bytes (random here) must stay too.
TEST(FilterRows, FusedPassesGiveThePlainPicture)
{
    static const Size kPictures[] = {{1, 1, 0}, {2, 9, 1}, {5, 5, 0}, {9, 6, 2}, {17, 23, 1}, {40, 3, 0}, {33, 61, 3}};
    std::mt19937 random(41);
    for (const Size &size : kPictures)
        for (int trial = 0; trial < 12; ++trial) {
            int32_t n = trial < 2 ? 2 + trial : 2 + random() % (CONVOLUTION_TAPS - 1);
            SCOPED_TRACE(testing::Message() << size.width << " x " << size.height << ", " << n << " taps");
            uint32_t channels = random() % 8;
            const bool channel[3] = {(channels & 1) != 0, (channels & 2) != 0, (channels & 4) != 0};
            std::vector<double> hor = randomCoefficients(n, trial % 3 == 0 ? 2 : 0, random);
            std::vector<double> ver = randomCoefficients(n, trial % 4 == 1 ? 2 : 0, random);
            ConvolutionRule rows, columns;
            makeConvolutionRule(rows, hor.data(), n, channel);
            makeConvolutionRule(columns, ver.data(), n, channel);
            Picture source(size.width, size.height, size.pad, random);
            Picture plain(size.width, size.height, size.pad, random), fast = plain;
            auto rowsOf = [](Picture &p) { return PixelRows{p.row(0), (int32_t)p.stride, p.width, p.height}; };
            std::vector<unsigned char> buffer(size_t(size.width) * size.height * 4, 0), fused = buffer;
            convolvePicturePlain(rowsOf(source), buffer.data(), rowsOf(plain), rows, columns);
            convolvePicture(rowsOf(source), fused.data(), rowsOf(fast), rows, columns);
            ASSERT_EQ(plain.bytes, fast.bytes);
        }
}

}  // namespace
