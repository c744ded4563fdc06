// ScaleQRV: block averaging for reductions and plain enlargements, cubic interpolation for
// enlargements in both directions with AntiAlias, on fixtures small enough to work out.
#include "tests/support.h"

using namespace qrv;

namespace {

const char *SCALE = "ScaleQRV(width as integer, height as integer, AntiAlias as boolean) as picture";

Result scale(Host &host, const Ref &picture, int32_t width, int32_t height, bool antiAlias)
{
    return host.callMethod(picture.get(), SCALE, {Value::integer(width), Value::integer(height), Value::boolean(antiAlias)});
}

std::vector<uint32_t> scaledWords(Host &host, const Ref &picture, int32_t width, int32_t height, bool antiAlias)
{
    Result r = scale(host, picture, width, height, antiAlias);
    if (!r.object)
        return {};
    return pictureWords(host, r.get());
}

}

TEST(ScaleByBlocks, AveragesTruncatedAndRepeatsOnEnlargement)
{
    Host host;
    host.load(test::plugin("QRVPicture"));
    // Fourth bytes set in the source: the block scaler writes 0 there.
    Ref p = makePicture(host, 2, 2, {0x11010203, 0x22040506, 0x33070809, 0x440A0B0D});
    EXPECT_EQ(scaledWords(host, p, 4, 4, false),
              (std::vector<uint32_t>{0x010203, 0x010203, 0x040506, 0x040506, 0x010203, 0x010203, 0x040506, 0x040506,
                                     0x070809, 0x070809, 0x0A0B0D, 0x0A0B0D, 0x070809, 0x070809, 0x0A0B0D, 0x0A0B0D}));
    // Halving averages each 2 x 2 block, truncated, whatever AntiAlias says: (1+4+7+10)/4
    // = 5.5, (2+5+8+11)/4 = 6.5, (3+6+9+13)/4 = 7.75.
    for (bool antiAlias : {false, true})
        EXPECT_EQ(scaledWords(host, p, 1, 1, antiAlias), (std::vector<uint32_t>{0x050607}));
    // 5 -> 2 columns: blocks of ceil(2.5) = 3 from columns 0 and trunc(2.5) = 2.
    Ref row = makePicture(host, 5, 1, {3, 6, 9, 12, 15});
    EXPECT_EQ(scaledWords(host, row, 2, 1, false), (std::vector<uint32_t>{6, 12}));
    // 3 -> 2 rows and 1 -> 3 columns at once: rows 0-1 and 1-2, each pixel thrice.
    Ref column = makePicture(host, 1, 3, {0x30, 0x60, 0x91});
    EXPECT_EQ(scaledWords(host, column, 3, 2, false), (std::vector<uint32_t>{0x48, 0x48, 0x48, 0x78, 0x78, 0x78}));
    p.reset();
    row.reset();
    column.reset();
    EXPECT_CLEAN_AUDIT(host);
}

// 2 x 1 to 4 x 2 samples the source at columns 0, 0.5, 1, 1.5 and rows 0, 0.5. Column 1
// mixes both pixels half and half, every byte including the fourth. Taps past the last
// column or row repeat it, so column 3 and the second row hold full values.
TEST(ScaleByInterpolation, MixesNeighboursAndRepeatsTheEdges)
{
    Host host;
    host.load(test::plugin("QRVPicture"));
    const uint32_t a = 0x40C80064, b = 0x80003201, mix = 0x60641933;
    Ref p = makePicture(host, 2, 1, {a, b});
    EXPECT_EQ(scaledWords(host, p, 4, 2, true), (std::vector<uint32_t>{a, mix, b, b, a, mix, b, b}));
    // The height does not grow: block averaging, which repeats and clears the fourth byte.
    EXPECT_EQ(scaledWords(host, p, 4, 1, true), (std::vector<uint32_t>{0xC80064, 0xC80064, 0x003201, 0x003201}));
    p.reset();
    EXPECT_CLEAN_AUDIT(host);
}

// A picture of one colour stays that colour at every enlargement, up to its last row and
// column, including bytes of 255.
TEST(ScaleByInterpolation, OneColourStaysOneColour)
{
    struct Case {
        int32_t w, h, W, H;
        uint32_t colour;
    };
    const Case cases[] = {
        {3, 3, 7, 5, 0x00C08040}, {1, 1, 4, 3, 0xFFFFFFFF}, {2, 5, 9, 11, 0x01FE7F80}, {5, 2, 6, 3, 0x00FFFFFF},
    };
    Host host;
    host.load(test::plugin("QRVPicture"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.W);
        Ref p = makePicture(host, c.w, c.h, std::vector<uint32_t>(size_t(c.w) * c.h, c.colour));
        EXPECT_EQ(scaledWords(host, p, c.W, c.H, true), std::vector<uint32_t>(size_t(c.W) * c.H, c.colour));
    }
    EXPECT_CLEAN_AUDIT(host);
}

// The map products X × w pass 2^31 here (70000 × 70000): they are formed in 64 bits, so
// every target column still samples its own place and the last one the last pixel.
TEST(ScaleByInterpolation, MapProductsBeyond32Bits)
{
    Host host;
    host.load(test::plugin("QRVPicture"));
    const int32_t w = 70000;
    std::vector<uint32_t> words(w, 0x00204080);
    words.back() = 0x00FF00FF;
    Ref p = makePicture(host, w, 1, words);
    std::vector<uint32_t> result = scaledWords(host, p, w + 1, 2, true);
    ASSERT_EQ(result.size(), size_t(2 * (w + 1)));
    for (int32_t y = 0; y < 2; ++y) {
        const uint32_t *row = result.data() + size_t(y) * (w + 1);
        EXPECT_EQ(std::count(row, row + w, 0x00204080u), w);
        EXPECT_EQ(row[w], 0x00FF00FFu);
    }
    p.reset();
    EXPECT_CLEAN_AUDIT(host);
}

TEST(ScaleQRV, RefusedSizesAndPicturesGiveNil)
{
    Host host;
    host.load(test::plugin("QRVPicture"));
    Ref p = test::pictureFromText(host, "rgb wkc", 8);
    for (bool antiAlias : {false, true}) {
        for (auto size : {std::pair{0, 4}, {4, 0}, {-1, 4}, {4, -5}, {INT32_MIN, INT32_MIN}}) {
            EXPECT_FALSE(scale(host, p, size.first, size.second, antiAlias).object);
        }
        EXPECT_FALSE(host.call(*host.findMember("Picture", SCALE), nullptr,
                               {Value::integer(4), Value::integer(4), Value::boolean(antiAlias)}).object);
        // The host refuses the target (the first picture is the host's copy of the 8-bit
        // one): block averaging gives nil; a failing interpolation falls back to it.
        host.failNth("newPicture", 2);
        std::vector<uint32_t> refused = scaledWords(host, p, 6, 4, antiAlias);
        host.failNth("newPicture", 0);
        if (antiAlias)
            EXPECT_EQ(refused, scaledWords(host, p, 6, 4, false));
        else
            EXPECT_TRUE(refused.empty());
    }
    // Converted pictures scale like 32-bit ones.
    Ref direct = test::pictureFromText(host, "rgb wkc", 32);
    EXPECT_EQ(scaledWords(host, p, 7, 5, true), scaledWords(host, direct, 7, 5, true));
    EXPECT_EQ(host.liveObjects(ObjectKind::Picture), 2u);
    p.reset();
    direct.reset();
    EXPECT_CLEAN_AUDIT(host);
}
