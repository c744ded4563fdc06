// Tone methods of the picture extension: the per-channel arithmetic at its edges (clamping,
// truncation toward zero, the 127 pivot, parameter order), saturation of the linear
// stretch, parameters that are not finite, the inverted rectangle, and every input depth.
#include "tests/support.h"

#include "host/pictures.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace qrv;

namespace {

const char *CUSTOM = "ChangeCustomQRV(a as double, b as double) as picture";
const char *CONTRAST1 = "ChangeContrastQRV(x as double) as picture";
const char *CONTRAST3 = "ChangeContrastQRV(xr as double, xg as double, xb as double) as picture";
const char *ABSOLUTE1 = "ChangeBrightnessAbsoluteQRV(x as double) as picture";
const char *ABSOLUTE3 = "ChangeBrightnessAbsoluteQRV(r as double, g as double, b as double) as picture";
const char *LINEAR1 = "ChangeBrightnessLinearQRV(x as double) as picture";
const char *LINEAR3 = "ChangeBrightnessLinearQRV(r as double, g as double, b as double) as picture";
const char *INVERT = "InvertQRV(left as integer,top as integer,width as integer,height as integer) as picture";

const double INF = std::numeric_limits<double>::infinity();
const double NAN_ = std::numeric_limits<double>::quiet_NaN();

uint32_t rgb(int r, int g, int b) { return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }

struct Tone : ::testing::Test {
    Host host;
    void SetUp() override { host.load(test::plugin("QRVPicture")); }

    // The method called on `picture` with double parameters; the result's words.
    std::vector<uint32_t> run(const char *decl, const Ref &picture, const std::vector<double> &params)
    {
        std::vector<Value> args;
        for (double p : params)
            args.push_back(Value::real64(p));
        Result r = host.callMethod(picture.get(), decl, args);
        EXPECT_TRUE(r.object) << decl;
        return r.object ? pictureWords(host, r.get()) : std::vector<uint32_t>{};
    }
};

// One row of pixels in, one row out; the fourth byte of every input is set, of every
// output 0.
struct ChannelCase {
    const char *decl;
    std::vector<double> params;
    std::vector<uint32_t> in, out;  // 0x00RRGGBB
};

std::vector<ChannelCase> channelCases()
{
    return {
        {CUSTOM, {1, 0}, {rgb(0, 127, 255), rgb(3, 200, 90)}, {rgb(0, 127, 255), rgb(3, 200, 90)}},
        {CUSTOM, {0.5, 0}, {rgb(255, 3, 1)}, {rgb(127, 1, 0)}},
        {CUSTOM, {2, 0}, {rgb(200, 100, 127)}, {rgb(255, 200, 254)}},
        {CUSTOM, {1, -10}, {rgb(5, 10, 11)}, {rgb(0, 0, 1)}},
        {CUSTOM, {-1, 100.9}, {rgb(0, 50, 200)}, {rgb(100, 50, 0)}},
        {CONTRAST1, {0}, {rgb(0, 128, 255), rgb(17, 99, 201)}, {rgb(0, 128, 255), rgb(17, 99, 201)}},
        {CONTRAST1, {1}, {rgb(0, 127, 128), rgb(200, 64, 1)}, {rgb(0, 127, 129), rgb(255, 1, 0)}},
        {CONTRAST1, {-1}, {rgb(0, 128, 255), rgb(17, 99, 201)}, {rgb(127, 127, 127), rgb(127, 127, 127)}},
        {CONTRAST1, {-0.5}, {rgb(255, 0, 128)}, {rgb(191, 63, 127)}},
        // Three gains: red first, green second, blue third.
        {CONTRAST3, {1, 0, 0}, {rgb(128, 128, 128), rgb(200, 200, 200)}, {rgb(129, 128, 128), rgb(255, 200, 200)}},
        {CONTRAST3, {0, 1, -1}, {rgb(128, 128, 128)}, {rgb(128, 129, 127)}},
        {ABSOLUTE1, {0}, {rgb(0, 128, 255)}, {rgb(0, 128, 255)}},
        {ABSOLUTE1, {10.9}, {rgb(0, 250, 100)}, {rgb(10, 255, 110)}},
        {ABSOLUTE1, {-0.5}, {rgb(0, 100, 255)}, {rgb(0, 99, 254)}},
        {ABSOLUTE3, {0, 0, -300}, {rgb(10, 20, 255)}, {rgb(10, 20, 0)}},
        {ABSOLUTE3, {10, 20, 30}, {rgb(0, 0, 0)}, {rgb(10, 20, 30)}},
        {LINEAR1, {0}, {rgb(0, 128, 255)}, {rgb(0, 128, 255)}},
        {LINEAR1, {255}, {rgb(0, 128, 255)}, {rgb(255, 255, 255)}},
        {LINEAR1, {-255}, {rgb(0, 128, 255)}, {rgb(0, 0, 0)}},
        {LINEAR1, {51}, {rgb(0, 100, 255)}, {rgb(51, 131, 255)}},
        {LINEAR1, {-51}, {rgb(0, 100, 255)}, {rgb(0, 80, 204)}},
        {LINEAR3, {51, 0, -51}, {rgb(0, 100, 100)}, {rgb(51, 100, 80)}},
        // Beyond +-255 the stretch saturates instead of wrapping.
        {LINEAR1, {300}, {rgb(0, 128, 255)}, {rgb(255, 255, 255)}},
        {LINEAR1, {-1000}, {rgb(0, 128, 255)}, {rgb(0, 0, 0)}},
        {LINEAR3, {1e300, -1e300, 256}, {rgb(0, 128, 255)}, {rgb(255, 0, 255)}},
        // Parameters that are not finite: a result that is not a number gives 0, infinite
        // results saturate.
        {CUSTOM, {NAN_, 0}, {rgb(0, 128, 255)}, {rgb(0, 0, 0)}},
        {CUSTOM, {INF, 0}, {rgb(0, 128, 255)}, {rgb(0, 255, 255)}},
        {CUSTOM, {1, -INF}, {rgb(0, 128, 255)}, {rgb(0, 0, 0)}},
        {CONTRAST1, {INF}, {rgb(0, 128, 255)}, {rgb(0, 255, 255)}},
        {CONTRAST1, {NAN_}, {rgb(0, 128, 255)}, {rgb(0, 0, 0)}},
        {ABSOLUTE3, {INF, -INF, NAN_}, {rgb(0, 128, 255)}, {rgb(255, 0, 0)}},
        {LINEAR3, {INF, -INF, NAN_}, {rgb(0, 128, 255)}, {rgb(255, 0, 0)}},
    };
}

class ToneChannels : public Tone, public ::testing::WithParamInterface<ChannelCase> {};

TEST_P(ToneChannels, MapEachChannelAndClearTheFourthByte)
{
    const ChannelCase &c = GetParam();
    std::vector<uint32_t> in;
    for (size_t i = 0; i < c.in.size(); ++i)
        in.push_back(c.in[i] | (i % 2 ? 0xFF000000u : 0x5A000000u));
    {
        Ref p = makePicture(host, int32_t(in.size()), 1, in);
        EXPECT_EQ(run(c.decl, p, c.params), c.out);
        EXPECT_EQ(pictureWords(host, p.get()), in);  // the source is untouched
    }
    EXPECT_CLEAN_AUDIT(host);
}

INSTANTIATE_TEST_SUITE_P(Cases, ToneChannels, ::testing::ValuesIn(channelCases()));

// A 3 x 2 fixture with every channel different, read at every depth the host makes: the
// identity calls give back the colours the host holds for it, positions kept.
TEST_F(Tone, IdentityParametersCopyTheColoursOfEveryDepth)
{
    const std::vector<uint32_t> fixture = {rgb(255, 0, 0), rgb(0, 255, 0), rgb(0, 0, 255),
                                           rgb(0, 0, 0), rgb(255, 255, 255), rgb(128, 128, 128)};
    for (int32_t depth : kPictureDepths) {
        Ref p = makePicture(host, 3, 2, fixture, depth);
        ASSERT_TRUE(p) << depth;
        std::vector<uint32_t> colours = pictureWords(host, p.get());
        for (auto &w : colours)
            w &= 0xFFFFFF;
        EXPECT_EQ(run(CUSTOM, p, {1, 0}), colours) << depth;
        EXPECT_EQ(run(CONTRAST1, p, {0}), colours) << depth;
        EXPECT_EQ(run(ABSOLUTE1, p, {0}), colours) << depth;
        EXPECT_EQ(run(LINEAR1, p, {0}), colours) << depth;
    }
    EXPECT_CLEAN_AUDIT(host);
}

TEST_F(Tone, OneParameterFormsEqualTheThreeParameterForms)
{
    Ref p = makePicture(host, 2, 2, {rgb(1, 99, 200), rgb(254, 127, 128), rgb(30, 60, 90), rgb(0, 255, 7)});
    EXPECT_EQ(run(CONTRAST1, p, {0.7}), run(CONTRAST3, p, {0.7, 0.7, 0.7}));
    EXPECT_EQ(run(ABSOLUTE1, p, {-33.3}), run(ABSOLUTE3, p, {-33.3, -33.3, -33.3}));
    EXPECT_EQ(run(LINEAR1, p, {77}), run(LINEAR3, p, {77, 77, 77}));
    p.reset();
    EXPECT_CLEAN_AUDIT(host);
}

// InvertQRV on a 7 x 6 picture of one colour: the pixels inside the clipped rectangle are
// inverted, all others keep what the host fills a new picture with.
struct InvertCase {
    int32_t left, top, width, height;
    int32_t x0, y0, x1, y1;  // the inverted area, x0 <= x < x1, y0 <= y < y1
};

class Invert : public Tone, public ::testing::WithParamInterface<InvertCase> {};

TEST_P(Invert, WritesOnlyTheClippedRectangle)
{
    const InvertCase &c = GetParam();
    const uint32_t colour = rgb(10, 200, 77);
    {
        Ref p = makePicture(host, 7, 6, std::vector<uint32_t>(42, colour | 0xEE000000u));
        Result r = host.callMethod(p.get(), INVERT,
                                   {Value::integer(c.left), Value::integer(c.top), Value::integer(c.width),
                                    Value::integer(c.height)});
        ASSERT_TRUE(r.object);
        std::vector<uint32_t> expected;
        for (int32_t y = 0; y < 6; ++y)
            for (int32_t x = 0; x < 7; ++x)
                expected.push_back(x >= c.x0 && x < c.x1 && y >= c.y0 && y < c.y1 ? rgb(245, 55, 178) : kPictureFill);
        EXPECT_EQ(pictureWords(host, r.get()), expected);
    }
    EXPECT_CLEAN_AUDIT(host);
}

const int32_t BIG = std::numeric_limits<int32_t>::max();

INSTANTIATE_TEST_SUITE_P(Rectangles, Invert,
                         ::testing::Values(InvertCase{0, 0, 7, 6, 0, 0, 7, 6},
                                           InvertCase{-5, -5, 10, 10, 0, 0, 5, 5},
                                           InvertCase{2, 1, 3, 4, 2, 1, 5, 5},
                                           InvertCase{5, 4, 100, 100, 5, 4, 7, 6},
                                           InvertCase{7, 0, 3, 3, 0, 0, 0, 0},    // right of the picture
                                           InvertCase{0, -9, 3, 3, 0, 0, 0, 0},   // above it
                                           InvertCase{1, 1, 0, 3, 0, 0, 0, 0},    // no width
                                           InvertCase{1, 1, 3, -2, 0, 0, 0, 0},   // negative height
                                           InvertCase{1, 2, BIG, BIG, 1, 2, 7, 6},  // sums past 32 bits
                                           InvertCase{-BIG - 1, -BIG - 1, BIG, BIG, 0, 0, 0, 0}));

TEST_F(Tone, InvertReadsPicturesOfOtherDepthsThroughTheirCopy)
{
    for (int32_t depth : {24, 8, 1, kPlainPicture}) {
        Ref p = makePicture(host, 2, 1, {rgb(0, 0, 0), rgb(255, 255, 255)}, depth);
        Result r = host.callMethod(p.get(), INVERT, {Value::integer(0), Value::integer(0), Value::integer(2),
                                                     Value::integer(1)});
        ASSERT_TRUE(r.object) << depth;
        EXPECT_EQ(pictureWords(host, r.get()), (std::vector<uint32_t>{rgb(255, 255, 255), 0})) << depth;
    }
    EXPECT_CLEAN_AUDIT(host);
}

TEST_F(Tone, NilPictureOrNoNewPictureGivesNil)
{
    const std::vector<std::pair<const char *, std::vector<Value>>> calls = {
        {CUSTOM, {Value::real64(1), Value::real64(0)}},
        {CONTRAST1, {Value::real64(1)}},
        {CONTRAST3, {Value::real64(1), Value::real64(1), Value::real64(1)}},
        {ABSOLUTE1, {Value::real64(1)}},
        {ABSOLUTE3, {Value::real64(1), Value::real64(1), Value::real64(1)}},
        {LINEAR1, {Value::real64(1)}},
        {LINEAR3, {Value::real64(1), Value::real64(1), Value::real64(1)}},
        {INVERT, {Value::integer(0), Value::integer(0), Value::integer(1), Value::integer(1)}},
    };
    Ref p = makePicture(host, 2, 2, std::vector<uint32_t>(4, rgb(1, 2, 3)));
    for (auto &[decl, args] : calls) {
        const Member *m = host.findMember("Picture", decl);
        ASSERT_NE(m, nullptr) << decl;
        EXPECT_FALSE(host.call(*m, nullptr, args).object) << decl;
        host.failNth("newPicture", 1);  // the target: a 32-bit source needs no copy
        EXPECT_FALSE(host.call(*m, p.get(), args).object) << decl;
    }
    p.reset();
    EXPECT_CLEAN_AUDIT(host);
}

}
