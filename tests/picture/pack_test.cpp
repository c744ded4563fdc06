// The exported pixel layouts: every fast routine gives its plain twin's bytes exactly, on
// random rows of many widths written at odd addresses into blocks of random bytes (so that
// the bytes a layout must leave alone are checked too).
#include "picture/pack.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

const int32_t kWidths[] = {0, 1, 2, 3, 4, 5, 7, 15, 16, 17, 31, 33, 64, 255};

std::vector<uint32_t> randomWords(size_t count, std::mt19937 &random)
{
    std::vector<uint32_t> words(count);
    for (auto &w : words)
        w = random() % 5 == 0 ? 0xFF00FF00u : random();
    return words;
}

std::vector<unsigned char> randomBytes(size_t count, std::mt19937 &random)
{
    std::vector<unsigned char> bytes(count);
    for (auto &b : bytes)
        b = (unsigned char)random();
    return bytes;
}

// Runs the plain and the fast routine on the same row into two copies of the same random
// block, 3 bytes in, and compares the blocks whole.
template <typename Plain, typename Fast>
void expectTwins(Plain plain, Fast fast, size_t bytesPerPixel, unsigned seed)
{
    std::mt19937 random(seed);
    for (int32_t width : kWidths) {
        SCOPED_TRACE(width);
        std::vector<uint32_t> row = randomWords(size_t(width) + 1, random);
        std::vector<unsigned char> a = randomBytes(size_t(width) * bytesPerPixel + 16, random), b = a;
        plain(row.data() + 1, a.data() + 3, width);
        fast(row.data() + 1, b.data() + 3, width);
        EXPECT_EQ(a, b);
    }
}

}

TEST(PixelLayouts, PlainTwinsWriteTheDocumentedBytes)
{
    const uint32_t pixel[1] = {0x11223344};
    unsigned char rgb[3], argb[4] = {9, 9, 9, 9}, big[4] = {9, 9, 9, 9};
    packRGBPlain(pixel, rgb, 1);
    EXPECT_EQ(std::vector<unsigned char>(rgb, rgb + 3), (std::vector<unsigned char>{0x22, 0x33, 0x44}));
    packARGBPlain(pixel, argb, 1, true, -1);
    EXPECT_EQ(std::vector<unsigned char>(argb, argb + 4), (std::vector<unsigned char>{0x44, 0x33, 0x22, 9}));
    packARGBPlain(pixel, big, 1, false, 0x80);
    EXPECT_EQ(std::vector<unsigned char>(big, big + 4), (std::vector<unsigned char>{0x80, 0x22, 0x33, 0x44}));
    uint32_t back = 0;
    unpackRGBPlain(rgb, &back, 1);
    EXPECT_EQ(back, 0x00223344u);
}

// The forms of the RGB routines this processor runs; the SSSE3 form only where it can.
struct RGBForm {
    const char *name;
    void (*pack)(const uint32_t *, unsigned char *, int32_t);
    void (*unpack)(const unsigned char *, uint32_t *, int32_t);
};

std::vector<RGBForm> rgbForms()
{
    std::vector<RGBForm> forms = {{"words", packRGBWords, unpackRGBWords}, {"chosen", packRGB, unpackRGB}};
    if (haveSsse3())
        forms.push_back({"ssse3", packRGBSsse3, unpackRGBSsse3});
    return forms;
}

TEST(PixelLayouts, FastRGBGivesThePlainBytes)
{
    for (const RGBForm &form : rgbForms()) {
        SCOPED_TRACE(form.name);
        expectTwins(packRGBPlain, form.pack, 3, 1);
    }
}

TEST(PixelLayouts, FastRGBUnpackingGivesThePlainWords)
{
    for (const RGBForm &form : rgbForms()) {
        SCOPED_TRACE(form.name);
        std::mt19937 random(2);
        for (int32_t width : kWidths) {
            SCOPED_TRACE(width);
            std::vector<unsigned char> bytes = randomBytes(size_t(width) * 3 + 1, random);
            std::vector<uint32_t> a(size_t(width) + 2, 0xA5A5A5A5u), b = a;
            unpackRGBPlain(bytes.data() + 1, a.data() + 1, width);
            form.unpack(bytes.data() + 1, b.data() + 1, width);
            EXPECT_EQ(a, b);
        }
    }
}

TEST(PixelLayouts, FastARGBGivesThePlainBytesBothWaysWithAndWithoutAlpha)
{
    unsigned seed = 10;
    for (bool little : {true, false})
        for (int32_t alpha : {-1, 0, 0x7F, 255}) {
            SCOPED_TRACE(testing::Message() << "little " << little << " alpha " << alpha);
            expectTwins([&](const uint32_t *f, unsigned char *t, int32_t w) { packARGBPlain(f, t, w, little, alpha); },
                        [&](const uint32_t *f, unsigned char *t, int32_t w) { packARGB(f, t, w, little, alpha); }, 4,
                        seed++);
        }
}

TEST(PixelLayouts, FastChannelsGiveThePlainBytesAtEveryStep)
{
    unsigned seed = 20;
    for (int shift : {0, 8, 16})
        for (int32_t step : {0, 1, 2, 3, 4}) {
            SCOPED_TRACE(testing::Message() << "shift " << shift << " step " << step);
            expectTwins([&](const uint32_t *f, unsigned char *t, int32_t w) { packChannelPlain(f, t, w, step, shift); },
                        [&](const uint32_t *f, unsigned char *t, int32_t w) { packChannel(f, t, w, step, shift); },
                        size_t(step), seed++);
        }
}
