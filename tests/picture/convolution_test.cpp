// The separable convolution (PictureConvolutionQRV), driven through the host: ValueCount,
// Ver and Hor, Run with its channel mask, and the destination picture read back.
#include "tests/picture/filter_fixture.h"

#if !defined(_WIN32)
#include "winapi/testing.h"
#endif

#include <cstring>
#include <limits>

using namespace qrv;
using namespace qrv::test;

namespace {

const char *const kRun = "Run(channels as integer) as boolean";
const char *const kVer = "Ver(index as integer) as double";
const char *const kHor = "Hor(index as integer) as double";

class Convolution : public FilterFixture {
protected:
    // A filter over `source` with n taps and the given coefficients (the rest 0).
    Ref convolution(const Ref &source, int32_t n, const std::vector<double> &hor, const std::vector<double> &ver)
    {
        Ref f = filter("PictureConvolutionQRV", source);
        setInt(f, "ValueCount", n);
        for (size_t i = 0; i < hor.size(); ++i)
            host.callSetter(f.get(), kHor, {Value::integer(static_cast<int32_t>(i))}, Value::real64(hor[i]));
        for (size_t i = 0; i < ver.size(); ++i)
            host.callSetter(f.get(), kVer, {Value::integer(static_cast<int32_t>(i))}, Value::real64(ver[i]));
        return f;
    }
    bool runChannels(const Ref &f, int32_t channels) { return run(f, kRun, {Value::integer(channels)}); }
    double coefficient(const Ref &f, const char *decl, int32_t index)
    {
        return host.callMethod(f.get(), decl, {Value::integer(index)}).real();
    }
};

// What a run leaves at (x, y), given the pass bounds for h: computed rows h...H-2h hold
// `inside(x, y)` in columns h...W-2h and black elsewhere; other rows are not written.
template <typename F>
void expectConvolved(const std::vector<uint32_t> &out, int32_t w, int32_t h, int32_t half, F inside)
{
    expectPixels(out, w, h, [&](int32_t x, int32_t y) {
        if (y < half || y > h - 2 * half)
            return kPictureFill;
        return x >= half && x <= w - 2 * half ? inside(x, y) : 0u;
    });
}

TEST_F(Convolution, FieldsAndCoefficients)
{
    Ref f = host.newInstance("PictureConvolutionQRV");
    EXPECT_EQ(host.findRecord("PictureConvolutionQRV")->dataSize, 336u);
    EXPECT_EQ(host.getProperty(f.get(), "ValueCount").integer(), 3);
    EXPECT_EQ(coefficient(f, kVer, 0), 0.0);
    host.callSetter(f.get(), kVer, {Value::integer(19)}, Value::real64(0.5));
    host.callSetter(f.get(), kHor, {Value::integer(0)}, Value::real64(-1.25));
    host.callSetter(f.get(), kHor, {Value::integer(7)}, Value::real64(3.0));
    EXPECT_EQ(coefficient(f, kVer, 19), 0.5);
    EXPECT_EQ(coefficient(f, kHor, 0), -1.25);
    // ValueCount at 8, the vertical list from 16, the horizontal one from 176.
    EXPECT_EQ(doubleAt(data(f), 16 + 8 * 19), 0.5);
    EXPECT_EQ(doubleAt(data(f), 176), -1.25);
    EXPECT_EQ(doubleAt(data(f), 176 + 8 * 7), 3.0);
    setInt(f, "ValueCount", -4);
    int32_t count;
    std::memcpy(&count, data(f) + 8, 4);
    EXPECT_EQ(count, -4);

    std::vector<unsigned char> before(data(f), data(f) + 336);
    for (int32_t index : {20, -1, INT32_MIN, INT32_MAX}) {
        EXPECT_EQ(coefficient(f, kVer, index), 0.0);
        EXPECT_EQ(coefficient(f, kHor, index), 0.0);
        host.callSetter(f.get(), kVer, {Value::integer(index)}, Value::real64(9.0));
        host.callSetter(f.get(), kHor, {Value::integer(index)}, Value::real64(9.0));
    }
    EXPECT_EQ(std::vector<unsigned char>(data(f), data(f) + 336), before);
    EXPECT_EQ(coefficient(f, kHor, 0), -1.25);
    f.reset();
    EXPECT_CLEAN_AUDIT(host);
}

TEST_F(Convolution, CentredTapsCopyTheComputedArea)
{
    Ref source = fixture(5, 5);
    Ref deep = picture(5, 5, fixtureWord, 24);
    auto copied = [](int32_t x, int32_t y) { return fixtureWord(x, y) & 0x00FFFFFF; };
    Ref f = convolution(source, 3, {0, 1, 0}, {0, 1, 0});
    // All channels filtered, none (unselected channels are copied), and bits beyond the
    // three ignored; through the 32-bit copy of a 24-bit source too.
    for (int32_t channels : {7, 0, 8, -8}) {
        ASSERT_TRUE(runChannels(f, channels)) << channels;
        expectConvolved(result(f), 5, 5, 1, copied);
    }
    host.setProperty(f.get(), "SourcePicture", Value::object(deep));
    ASSERT_TRUE(runChannels(f, 7));
    expectConvolved(result(f), 5, 5, 1, copied);
    f.reset();
    source.reset();
    deep.reset();
    EXPECT_CLEAN_AUDIT(host);
}

// Tap k reaches the pixel k - n / 2 away, along the row for Hor and down the column for Ver.
struct TapCase {
    const char *name;
    int32_t n, horTap, verTap;
};

class ConvolutionTaps : public Convolution, public ::testing::WithParamInterface<TapCase> {};

TEST_P(ConvolutionTaps, ReachTheirOwnPixel)
{
    const TapCase &c = GetParam();
    const int32_t w = 45, h = 43, half = c.n / 2;
    Ref source = fixture(w, h);
    std::vector<double> hor(c.horTap + 1, 0.0), ver(c.verTap + 1, 0.0);
    hor[c.horTap] = 1;
    ver[c.verTap] = 1;
    Ref f = convolution(source, c.n, hor, ver);
    ASSERT_TRUE(runChannels(f, 7));
    expectConvolved(result(f), w, h, half, [&](int32_t x, int32_t y) {
        return fixtureWord(x + c.horTap - half, y + c.verTap - half) & 0x00FFFFFF;
    });
    f.reset();
    source.reset();
    EXPECT_CLEAN_AUDIT(host);
}

INSTANTIATE_TEST_SUITE_P(Cases, ConvolutionTaps,
                         ::testing::Values(TapCase{"ThreeLeftAndDown", 3, 0, 2}, TapCase{"ThreeRightAndUp", 3, 2, 0},
                                           TapCase{"TwoTaps", 2, 0, 1}, TapCase{"FourReachesTwoBack", 4, 0, 3},
                                           TapCase{"FourReachesOneForward", 4, 3, 0},
                                           TapCase{"FiveCentred", 5, 2, 2}, TapCase{"TwentyFirst", 20, 0, 19},
                                           TapCase{"TwentyLast", 20, 19, 0}),
                         [](const auto &info) { return std::string(info.param.name); });

// One interior pixel (2, 2) of a 5 x 5 picture, n = 3, all other pixels `around`.
struct SumCase {
    const char *name;
    std::vector<double> hor, ver;
    int32_t channels;
    uint32_t left, centre, right, around, expected;
};

class ConvolutionSums : public Convolution, public ::testing::WithParamInterface<SumCase> {};

TEST_P(ConvolutionSums, GiveTruncatedClampedBytes)
{
    const SumCase &c = GetParam();
    Ref source = picture(5, 5, [&](int32_t x, int32_t y) {
        if (y != 2)
            return c.around;
        return x == 1 ? c.left : x == 2 ? c.centre : x == 3 ? c.right : c.around;
    });
    Ref f = convolution(source, 3, c.hor, c.ver);
    ASSERT_TRUE(runChannels(f, c.channels));
    EXPECT_EQ(result(f)[2 * 5 + 2], c.expected) << std::hex << result(f)[2 * 5 + 2];
    f.reset();
    source.reset();
    EXPECT_CLEAN_AUDIT(host);
}

const double kThird = 1.0 / 3.0;
const double kInf = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Cases, ConvolutionSums,
    ::testing::Values(
        SumCase{"DoubleRed", {0, 2, 0}, {0, 1, 0}, 1, 0, rgb(100, 30, 40), 0, 0, rgb(200, 30, 40)},
        SumCase{"DoubleRedClamped", {0, 2, 0}, {0, 1, 0}, 1, 0, rgb(200, 30, 40), 0, 0, rgb(255, 30, 40)},
        // (10 + 20 + 31) / 3 = 20.33 truncates to 20.
        SumCase{"ThirdsTruncate", {kThird, kThird, kThird}, {0, 1, 0}, 1, rgb(10, 1, 2), rgb(20, 3, 4), rgb(31, 5, 6), 0,
                rgb(20, 3, 4)},
        SumCase{"GreenOnly", {0.5, 0, 0.5}, {0, 1, 0}, 2, rgb(9, 100, 9), rgb(7, 8, 9), rgb(9, 51, 9), 0,
                rgb(7, 75, 9)},
        SumCase{"BlueOnly", {0, 0, 1}, {0, 1, 0}, 4, 0, rgb(7, 8, 9), rgb(1, 2, 3), 0, rgb(7, 8, 3)},
        SumCase{"NegativeSumsGiveZero", {0, -1, 0}, {0, 1, 0}, 7, 0, rgb(7, 8, 9), 0, 0, 0},
        // The column pass works on the clamped bytes of the row pass: 200 * 2 is held at
        // 255 before it is halved, so the result is 127, not 200.
        SumCase{"IntermediateBytesAreClamped", {0, 2, 0}, {0, 0.5, 0}, 1, 0, rgb(200, 0, 0), 0, 0, rgb(127, 0, 0)},
        SumCase{"IntermediateBytesAreTruncated", {0, 0.5, 0}, {0, 2, 0}, 1, 0, rgb(201, 0, 0), 0, 0, rgb(200, 0, 0)},
        // Column taps: the rows above and below hold `around`.
        SumCase{"ColumnSum", {0, 1, 0}, {0.25, 0.5, 0.25}, 7, 0, rgb(100, 0, 40), 0, rgb(20, 40, 0),
                rgb(60, 20, 20)},
        // Coefficients that are not numbers, or infinite ones times 0, give 0.
        SumCase{"InfiniteTimesZero", {0, 1, kInf}, {0, 1, 0}, 7, 0, rgb(7, 8, 9), 0, 0, 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Convolution, RowPassBoundsOnATenPixelRow)
{
    // n = 5 on a width of 10: the row pass computes columns 2 to 6 (W - 2h), not to 7.
    Ref source = uniform(10, 9, rgb(50, 60, 70));
    Ref f = convolution(source, 5, {0, 0, 1, 0, 0}, {0, 0, 1, 0, 0});
    ASSERT_TRUE(runChannels(f, 7));
    std::vector<uint32_t> out = result(f);
    for (int32_t y = 0; y < 9; ++y)
        for (int32_t x = 0; x < 10; ++x) {
            uint32_t expected = y < 2 || y > 5 ? kPictureFill : x >= 2 && x <= 6 ? rgb(50, 60, 70) : 0u;
            EXPECT_EQ(out[y * 10 + x], expected) << x << ", " << y;
        }
    f.reset();
    source.reset();
    EXPECT_CLEAN_AUDIT(host);
}

TEST_F(Convolution, NarrowPicturesSkipTheRowPass)
{
    Ref source = uniform(2, 6, rgb(50, 60, 70));
    Ref f = convolution(source, 3, {0, 1, 0}, {0, 1, 0});
    ASSERT_TRUE(runChannels(f, 7));
    std::vector<uint32_t> out = result(f);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 2; ++x)
            EXPECT_EQ(out[y * 2 + x], y >= 1 && y <= 4 ? 0u : kPictureFill) << x << ", " << y;
    // Too short for the column pass: nothing is written at all.
    Ref flat = uniform(6, 2, rgb(50, 60, 70));
    host.setProperty(f.get(), "SourcePicture", Value::object(flat));
    ASSERT_TRUE(runChannels(f, 7));
    EXPECT_EQ(result(f), std::vector<uint32_t>(12, kPictureFill));
    f.reset();
    source.reset();
    flat.reset();
    EXPECT_CLEAN_AUDIT(host);
}

TEST_F(Convolution, TapCountsOutsideTwoToTwentyAreRefused)
{
    Ref source = fixture(30, 30);
    Ref f = convolution(source, 3, {0, 1, 0}, {0, 1, 0});
    for (int32_t n : {1, 0, -1, -2, 21, 40, INT32_MAX, INT32_MIN}) {
        setInt(f, "ValueCount", 3);
        ASSERT_TRUE(runChannels(f, 7));
        setInt(f, "ValueCount", n);
        EXPECT_FALSE(runChannels(f, 7)) << n;
        EXPECT_FALSE(destination(f)) << n;
    }
    f.reset();
    source.reset();
    EXPECT_CLEAN_AUDIT(host);
}

TEST_F(Convolution, PictureReferencesAreKeptOnceAndDroppedOnce)
{
    checkReferences("PictureConvolutionQRV", kRun, {Value::integer(7)}, [](const Ref &) {});
    EXPECT_CLEAN_AUDIT(host);
}

TEST_F(Convolution, ADestinationThatCannotBeMadeFailsTheRun)
{
    Ref source = fixture(6, 6);
    Ref f = convolution(source, 3, {0, 1, 0}, {0, 1, 0});
    ASSERT_TRUE(runChannels(f, 7));
    host.failNth("newPicture", 1);
    EXPECT_FALSE(runChannels(f, 7));
    EXPECT_FALSE(destination(f));
    f.reset();
    source.reset();
    EXPECT_CLEAN_AUDIT(host);
}

#if !defined(_WIN32)
TEST_F(Convolution, WithoutABufferTheUnwrittenPictureIsKept)
{
    Ref source = fixture(6, 6);
    Ref f = convolution(source, 3, {0, 1, 0}, {0, 1, 0});
    // The first allocation of the run is the new picture's block, the second the buffer.
    qrvwinFailGlobalAlloc(2);
    EXPECT_FALSE(runChannels(f, 7));
    qrvwinResetRecords();
    EXPECT_EQ(result(f), std::vector<uint32_t>(36, kPictureFill));
    EXPECT_TRUE(runChannels(f, 7));
    f.reset();
    source.reset();
    EXPECT_CLEAN_AUDIT(host);
}
#endif

}  // namespace
