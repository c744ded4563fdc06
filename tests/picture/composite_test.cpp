// Compositing globals: the red-blue-green argument order of CombinePicturesQRV, the
// 1/1024 weights of BlendPicturesQRV with saturation, mask weighting, the tint with grey
// weights, size mismatches and nil arguments.
#include "tests/support.h"

#include "host/pictures.h"

#include <limits>
#include <vector>

using namespace qrv;

namespace {

// These declarations are handed to callGlobal whole. Blue stands before green in this one, so
// argument lists written in the usual red, green, blue order would exchange two channels without
// any error.
const char *COMBINE = "CombinePicturesQRV(red as picture, blue as picture, green as picture) as picture";
const char *BLEND =
    "BlendPicturesQRV(source as picture, sourcepercent as double, dest as picture, destpercent as double) as picture";
const char *MASK = "BlendPicturesWithMaskQRV(source as picture, dest as picture, mask as picture) as picture";
const char *TINT = "TintPictureQRV(source as picture, GreyBase as color, SepiaBase as color) as picture";

// Packs 0x00RRGGBB, so rgb(255, 128, 0) is 0xFF8000. The parts are not masked: each must lie in 0
// to 255, or it spills into the channel above.
uint32_t rgb(int r, int g, int b) { return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }
// Six words fit the default 3 x 2 picture; for another size n must be width times height, as in
// fill(1, 8) for 4 x 2.
std::vector<uint32_t> fill(uint32_t w, size_t n = 6) { return std::vector<uint32_t>(n, w); }

struct Composite : ::testing::Test {
    Host host;
    // The plugin has to be loaded before a test calls any of its globals, so it happens here for
    // every test of the fixture.
    void SetUp() override { host.load(test::plugin("QRVPicture")); }
    Ref picture(const std::vector<uint32_t> &words, int32_t w = 3, int32_t h = 2, int32_t depth = 32)
    {
        return makePicture(host, w, h, words, depth);
    }
    // The result's words; empty for nil.
    std::vector<uint32_t> words(Result r) { return r.object ? pictureWords(host, r.get()) : std::vector<uint32_t>{}; }
    // A nil result comes back as an empty vector, which is how the mismatch test recognises a
    // refused blend.
    std::vector<uint32_t> blend(const Ref &a, double wa, const Ref &b, double wb)
    {
        return words(host.callGlobal(BLEND, {Value::object(a), Value::real64(wa), Value::object(b), Value::real64(wb)}));
    }
};

// Three asymmetric 3 x 2 fixtures with every channel different and the fourth bytes set.
const std::vector<uint32_t> A = {0x11203040, 0x22FF0010, 0x33010203, 0x44808080, 0x5500FF00, 0x66C0B0A0};
const std::vector<uint32_t> B = {0x77050607, 0x88F0E0D0, 0x99102030, 0xAA0000FF, 0xBBFFFFFF, 0xCC123456};
const std::vector<uint32_t> C = {0xDD9A8B7C, 0xEE000000, 0xFF445566, 0x01FF00FF, 0x02ABCDEF, 0x03010101};

TEST_F(Composite, CombineTakesRedFromTheFirstBlueFromTheSecondGreenFromTheThird)
{
    {
        Ref a = picture(A), b = picture(B), c = picture(C);
        std::vector<uint32_t> expected;
        // Green comes from C and blue from B although b is passed second. The first word is
        // 0x200000 | 0x008B00 | 0x000007 = 0x208B07, with the top byte 0 whatever the inputs carry
        // there.
        for (size_t i = 0; i < 6; ++i)
            expected.push_back((A[i] & 0xFF0000) | (C[i] & 0x00FF00) | (B[i] & 0x0000FF));
        EXPECT_EQ(words(host.callGlobal(COMBINE, {Value::object(a), Value::object(b), Value::object(c)})), expected);
        // The same picture three times is a copy of its colours.
        std::vector<uint32_t> copy;
        for (uint32_t w : A)
            copy.push_back(w & 0xFFFFFF);
        EXPECT_EQ(words(host.callGlobal(COMBINE, {Value::object(a), Value::object(a), Value::object(a)})), copy);
        // The source must still hold its own words, top bytes included, after serving as input to
        // both calls.
        EXPECT_EQ(pictureWords(host, a.get()), A);
    }
    // The pictures live in the inner block so that their references are gone before the audit
    // runs; one still held here would belong to the test, not to the plugin.
    EXPECT_CLEAN_AUDIT(host);
}

TEST_F(Composite, CombineOfPureChannelsIsWhiteAndWithBlueAndGreenSwappedPureRed)
{
    {
        Ref red = picture(fill(rgb(255, 0, 0))), green = picture(fill(rgb(0, 255, 0))),
            blue = picture(fill(rgb(0, 0, 255)));
        EXPECT_EQ(words(host.callGlobal(COMBINE, {Value::object(red), Value::object(blue), Value::object(green)})),
                  fill(rgb(255, 255, 255)));
        // Blue then comes from the green picture and green from the blue one: both 0.
        EXPECT_EQ(words(host.callGlobal(COMBINE, {Value::object(red), Value::object(green), Value::object(blue)})),
                  fill(rgb(255, 0, 0)));
    }
    EXPECT_CLEAN_AUDIT(host);
}

struct BlendCase {
    int s, d;        // every channel of source and dest
    // Weights as a script passes them, 1.0 being the whole picture. They become whole 1024ths, the
    // fraction cut off, before any channel is multiplied.
    double ws, wd;
    int out;
};

class Blend : public Composite, public ::testing::WithParamInterface<BlendCase> {};

TEST_P(Blend, WeighsInUnitsOf1024AndSaturates)
{
    const BlendCase &c = GetParam();
    {
        // The inputs carry different top bytes, 0x7F and 0x80, while the expected words have 0
        // there, so a fourth byte copied or blended into the result fails every case.
        Ref s = picture(fill(rgb(c.s, c.s, c.s) | 0x7F000000)), d = picture(fill(rgb(c.d, c.d, c.d) | 0x80000000));
        EXPECT_EQ(blend(s, c.ws, d, c.wd), fill(rgb(c.out, c.out, c.out)));
    }
    EXPECT_CLEAN_AUDIT(host);
}

const double INF = std::numeric_limits<double>::infinity();

// 255 at 0.5 gives 255 x 512 / 1024 = 127.5, cut to 127. Huge and infinite weights must end at 255
// and negative sums at 0. A NaN weight counts as 0, which leaves dest alone: 10 x 1024 / 1024 =
// 10.
INSTANTIATE_TEST_SUITE_P(
    Weights, Blend,
    ::testing::Values(BlendCase{201, 17, 1.0, 0.0, 201}, BlendCase{255, 0, 0.5, 0.5, 127},
                      BlendCase{255, 0, 0.3, 0.0, 76},     // 0.3 x 1024 = 307.2 truncates to 307
                      BlendCase{100, 50, 0.25, 0.75, 62},  // (25600 + 38400) / 1024 = 62.5
                      BlendCase{200, 200, 1.0, 1.0, 255},  // 400: saturated, not wrapped to 144
                      BlendCase{255, 255, 1e10, 1e10, 255}, BlendCase{255, 255, INF, 0, 255},
                      BlendCase{200, 10, -1.0, 0.0, 0}, BlendCase{200, 10, -1e300, 1.0, 0},
                      BlendCase{200, 10, std::numeric_limits<double>::quiet_NaN(), 1.0, 10}));

TEST_F(Composite, BlendKeepsChannelsApart)
{
    {
        Ref a = picture(A), b = picture(B);
        std::vector<uint32_t> expected;
        for (uint32_t w : A)
            expected.push_back(w & 0xFFFFFF);
        // A weight of 1024 / 1024 returns each channel exactly, so only the top byte is lost.
        EXPECT_EQ(blend(a, 1.0, b, 0.0), expected);
        expected.clear();
        for (size_t i = 0; i < 6; ++i) {
            uint32_t out = 0;
            for (int shift : {0, 8, 16})
                out |= ((((A[i] >> shift) & 0xFF) * 512 + ((B[i] >> shift) & 0xFF) * 256) / 1024) << shift;
            expected.push_back(out);
        }
        EXPECT_EQ(blend(a, 0.5, b, 0.25), expected);
    }
    EXPECT_CLEAN_AUDIT(host);
}

TEST_F(Composite, MaskGreyDecidesTheShareOfDest)
{
    {
        Ref s = picture(A), d = picture(B);
        // The black mask has its top byte at 255. If that byte entered the mean, m would be 85
        // instead of 0 and the source would not come through unchanged.
        Ref black = picture(fill(0xFF000000)), white = picture(fill(rgb(255, 255, 255)));
        std::vector<uint32_t> sa, db;
        for (size_t i = 0; i < 6; ++i) {
            sa.push_back(A[i] & 0xFFFFFF);
            db.push_back(B[i] & 0xFFFFFF);
        }
        // With m = 0 the source is weighted 255 / 255 and dest 0; the white mask below turns this
        // round.
        EXPECT_EQ(words(host.callGlobal(MASK, {Value::object(s), Value::object(d), Value::object(black)})), sa);
        EXPECT_EQ(words(host.callGlobal(MASK, {Value::object(s), Value::object(d), Value::object(white)})), db);
        // Pure red in the mask is m = 85: (255 x 170 + 0 x 85) / 255 = 170, and
        // (0 x 170 + 255 x 85) / 255 = 85. Blue and green channels of the mask count alike.
        Ref s1 = picture({rgb(255, 0, 255), rgb(255, 0, 255)}, 2, 1), d1 = picture({rgb(0, 255, 0), rgb(0, 255, 0)}, 2, 1);
        Ref m1 = picture({rgb(255, 0, 0), rgb(0, 1, 254)}, 2, 1);
        EXPECT_EQ(words(host.callGlobal(MASK, {Value::object(s1), Value::object(d1), Value::object(m1)})),
                  (std::vector<uint32_t>{rgb(170, 85, 170), rgb(170, 85, 170)}));
        // m = (10 + 20 + 31) / 3 = 20: (200 x 235 + 100 x 20) / 255 = 192.15...
        Ref s2 = picture({rgb(200, 200, 200)}, 1, 1), d2 = picture({rgb(100, 100, 100)}, 1, 1),
            m2 = picture({rgb(10, 20, 31)}, 1, 1);
        EXPECT_EQ(words(host.callGlobal(MASK, {Value::object(s2), Value::object(d2), Value::object(m2)})),
                  (std::vector<uint32_t>{rgb(192, 192, 192)}));
    }
    EXPECT_CLEAN_AUDIT(host);
}

TEST_F(Composite, TintWeighsTheGreyLevelAndScalesItByTheTint)
{
    {
        Ref p = picture(A);
        std::vector<uint32_t> redGrey, black = fill(0);
        for (uint32_t w : A) {
            uint32_t r = (w >> 16) & 0xFF;
            redGrey.push_back(rgb(r, r, r));
        }
        // A grey base of FF0000 weighs red by 255 / 255 and the others by 0, so the level is the
        // red channel itself, and a white tint passes it on unchanged to all three channels.
        EXPECT_EQ(words(host.callGlobal(TINT, {Value::object(p), Value::color(0xFF0000), Value::color(0xFFFFFF)})),
                  redGrey);
        EXPECT_EQ(words(host.callGlobal(TINT, {Value::object(p), Value::color(0xFF0000), Value::color(0)})), black);
        // The top byte of either colour is ignored.
        EXPECT_EQ(words(host.callGlobal(TINT, {Value::object(p), Value::color(0xABFF0000), Value::color(0xCDFFFFFF)})),
                  redGrey);
        // Grey weights 128 each of R 200, G 100, B 50: u = 350 x 128 / 255 = 175.69; tint
        // FF8000 gives red 175, green 175.69 x 128 / 255 = 88.19, blue 0.
        Ref q = picture({rgb(200, 100, 50)}, 1, 1);
        // Green shows that the level keeps its fraction until the tint is applied: from a level
        // already cut to 175 it would be 175 x 128 / 255 = 87.84, giving 87 instead of 88.
        EXPECT_EQ(words(host.callGlobal(TINT, {Value::object(q), Value::color(0x808080), Value::color(0xFF8000)})),
                  (std::vector<uint32_t>{rgb(175, 88, 0)}));
        // Weights adding up past 255 are lowered to 255 per channel, not wrapped.
        Ref white = picture({rgb(255, 255, 255)}, 1, 1);
        // u = 765: red 765 x 128 / 255 = 384 and green 765 become 255; blue 192.
        EXPECT_EQ(words(host.callGlobal(TINT, {Value::object(white), Value::color(0xFFFFFF), Value::color(0x80FF40)})),
                  (std::vector<uint32_t>{rgb(255, 255, 192)}));
    }
    EXPECT_CLEAN_AUDIT(host);
}

TEST_F(Composite, InputsOfEveryDepthAreReadThroughTheirCopies)
{
    const std::vector<uint32_t> colours = {rgb(255, 0, 0), rgb(0, 255, 0), rgb(0, 0, 255),
                                           rgb(0, 0, 0), rgb(255, 255, 255), rgb(255, 0, 255)};
    for (int32_t depth : kPictureDepths) {
        Ref p = picture(colours, 3, 2, depth);
        // The second picture always differs in depth from the first, so each call mixes two
        // depths: 24 beside 32, and 32 beside all the others.
        Ref q = picture(colours, 3, 2, depth == 32 ? 24 : 32);
        // ASSERT leaves the test at once, so a picture the host could not make is never read
        // below.
        ASSERT_TRUE(p && q) << depth;
        // What the host holds for each, which at 1 and 2 bits is the nearest entry.
        std::vector<uint32_t> held = pictureWords(host, p.get()), other = pictureWords(host, q.get()), mixed;
        for (size_t i = 0; i < held.size(); ++i) {
            held[i] &= 0xFFFFFF;
            // The call passes p, q, p as red, blue, green: the upper two channels come from p and
            // the lowest byte from q.
            mixed.push_back((held[i] & 0xFFFF00) | (other[i] & 0xFF));
        }
        EXPECT_EQ(words(host.callGlobal(COMBINE, {Value::object(p), Value::object(q), Value::object(p)})), mixed) << depth;
        EXPECT_EQ(blend(p, 1.0, q, 0.0), held) << depth;
    }
    EXPECT_CLEAN_AUDIT(host);
}

// Inputs one pixel apart in width or height, or nil in any position, give nil; nothing
// stays locked or referenced.
TEST_F(Composite, MismatchedSizesAndNilArgumentsGiveNil)
{
    {
        // wide and tall each differ from p by one pixel in one dimension only, so a check that
        // compared just the width or just the height would let one of them through.
        Ref p = picture(fill(1)), wide = picture(fill(1, 8), 4, 2), tall = picture(fill(1, 9), 3, 3);
        // Reports only whether a picture came back and lets the picture go at once, so no result
        // is held across calls.
        auto three = [&](const char *decl, const Ref &x, const Ref &y, const Ref &z) {
            return host.callGlobal(decl, {Value::object(x), Value::object(y), Value::object(z)}).object.get() != nullptr;
        };
        Ref nil;
        for (const char *decl : {COMBINE, MASK}) {
            // The matching call has to succeed first; otherwise the refusals below could come from
            // a global that gives nil for everything.
            EXPECT_TRUE(three(decl, p, p, p)) << decl;
            for (const Ref *odd : {&wide, &tall, &nil}) {
                EXPECT_FALSE(three(decl, *odd, p, p)) << decl;
                EXPECT_FALSE(three(decl, p, *odd, p)) << decl;
                EXPECT_FALSE(three(decl, p, p, *odd)) << decl;
            }
        }
        for (const Ref *odd : {&wide, &tall, &nil}) {
            EXPECT_TRUE(blend(*odd, 1, p, 0).empty());
            // A weight of 0 does not excuse the picture it belongs to: its size must still match
            // and it may not be nil.
            EXPECT_TRUE(blend(p, 1, *odd, 0).empty());
        }
        // The tint takes a single picture, so nil is the only bad input to try and there is no
        // size to compare.
        EXPECT_FALSE(host.callGlobal(TINT, {Value::nil(), Value::color(0xFFFFFF), Value::color(0xFFFFFF)}).object);
        // No new picture from the host: every method gives nil and gives back its inputs.
        for (const char *decl : {COMBINE, MASK}) {
            // Armed after the inputs exist and again before each call, so the request that fails
            // is the one for the result picture, when the inputs are already in use.
            host.failNth("newPicture", 1);
            EXPECT_FALSE(three(decl, p, p, p)) << decl;
        }
        host.failNth("newPicture", 1);
        EXPECT_TRUE(blend(p, 1, p, 0).empty());
        host.failNth("newPicture", 1);
        EXPECT_FALSE(host.callGlobal(TINT, {Value::object(p), Value::color(0xFFFFFF), Value::color(0xFFFFFF)}).object);
    }
    EXPECT_CLEAN_AUDIT(host);
}

}
