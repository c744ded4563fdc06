// RotateQRV: quarter turns by angle, the three shear passes on tiny fixtures, sizes,
// background words, and angles that cannot be reduced.
#include "tests/support.h"

#include <cmath>
#include <limits>

using namespace qrv;

namespace {

const char *ROTATE = "RotateQRV(angle as double,background as color) as picture";

Result rotate(Host &host, const Ref &picture, double angle, uint32_t background)
{
    return host.callMethod(picture.get(), ROTATE, {Value::real64(angle), Value::color(background)});
}

}

// Whole quarter turns never shear: they give exactly what the exact operations give (or
// the 32-bit copy for whole turns), whatever the background.
TEST(RotateByAngle, WholeQuarterTurnsAreExact)
{
    struct Case {
        double angle;
        const char *same;  // the exact operation with the same result; null: the copy
    };
    const Case cases[] = {
        {0, nullptr},
        {360, nullptr},
        {-360, nullptr},
        {-0.0, nullptr},
        {720, nullptr},
        {90, "Rotate90QRV as picture"},
        {450, "Rotate90QRV as picture"},
        {-270, "Rotate90QRV as picture"},
        {180, "Rotate180QRV as picture"},
        {-180, "Rotate180QRV as picture"},
        {270, "Rotate270QRV as picture"},
        {-90, "Rotate270QRV as picture"},
        {3600 + 270, "Rotate270QRV as picture"},
    };
    Host host;
    host.load(test::plugin("QRVPicture"));
    Ref p = makePicture(host, 3, 2, {0x01FF0000, 0x0200FF00, 0x030000FF, 0x04FFFFFF, 0x05000000, 0x06C08040});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.angle);
        Result turned = rotate(host, p, c.angle, 0x7F123456);
        ASSERT_TRUE(turned.object);
        EXPECT_NE(turned.get(), p.get());
        std::vector<uint32_t> expected = {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00FFFFFF, 0x00000000, 0x00C08040};
        if (c.same)
            expected = pictureWords(host, host.callMethod(p.get(), c.same).get());
        EXPECT_EQ(pictureWords(host, turned.get()), expected);
    }
    p.reset();
    EXPECT_CLEAN_AUDIT(host);
}

// A 1 x 1 white pixel turned by 45 degrees on red, worked through by hand: t = tan 22.5°,
// pass 1 keeps 1 - t/2 of the pixel and takes t/2 of the background, pass 2 adds a row of
// background, pass 3 shears the second row by t. Every pixel was written by a pass, so
// every fourth byte is 0, the background's included.
TEST(RotateByAngle, ShearsBlendWithTheBackground)
{
    Host host;
    host.load(test::plugin("QRVPicture"));
    Ref p = makePicture(host, 1, 1, {0xEEFFFFFF});
    Result turned = rotate(host, p, 45, 0x7FFF0000);
    ASSERT_TRUE(turned.object);
    EXPECT_EQ(test::pictureSize(host, turned.get()), "2x2");
    EXPECT_EQ(pictureWords(host, turned.get()), (std::vector<uint32_t>{0x00FFCBCB, 0x00FF0000, 0x00FF0000, 0x00FF0000}));
    // The same angle plus whole turns, and the angle of the next quarter on a quarter
    // turn of the picture, come out the same.
    EXPECT_EQ(pictureWords(host, rotate(host, p, 45 + 720, 0x7FFF0000).get()), pictureWords(host, turned.get()));
    EXPECT_EQ(pictureWords(host, rotate(host, p, 45 + 90, 0x7FFF0000).get()), pictureWords(host, turned.get()));
    turned.object.reset();
    p.reset();
    EXPECT_CLEAN_AUDIT(host);
}

// 7 x 5 at 30 degrees gives 9 x 8; the corners no source pixel reaches hold the background
// word as given, fourth byte included, and every pixel that moved has 0 there. A picture
// of one colour keeps that colour where the turned picture covers it fully.
TEST(RotateByAngle, SizesAndUncoveredCorners)
{
    struct Case {
        int32_t width, height;
        double angle;
        const char *size;
    };
    const Case cases[] = {
        {7, 5, 30, "9x8"}, {1, 1, 45, "2x2"}, {5, 7, 30, "8x9"}, {7, 5, 120, "8x9"}, {7, 5, 1e-9, "8x6"},
    };
    Host host;
    host.load(test::plugin("QRVPicture"));
    const uint32_t background = 0x7F102030;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        Ref p = makePicture(host, c.width, c.height, std::vector<uint32_t>(size_t(c.width) * c.height, 0x5500FF00));
        Result turned = rotate(host, p, c.angle, background);
        ASSERT_TRUE(turned.object);
        EXPECT_EQ(test::pictureSize(host, turned.get()), c.size);
        std::vector<uint32_t> words = pictureWords(host, turned.get());
        size_t untouched = 0, green = 0;
        for (uint32_t w : words) {
            if (w == background)
                ++untouched;
            else
                EXPECT_EQ(w >> 24, 0u);
            if (w == 0x0000FF00)
                ++green;
        }
        if (c.width * c.height > 1) {
            EXPECT_GT(untouched, 0u);
            EXPECT_GT(green, 0u);
        }
    }
    // The far corner of the first row of 7 x 5 at 30 degrees is past every moved line.
    Ref p = makePicture(host, 7, 5, std::vector<uint32_t>(35, 0x0000FF00));
    EXPECT_EQ(pictureWords(host, rotate(host, p, 30, background).get())[8], background);
    p.reset();
    EXPECT_CLEAN_AUDIT(host);
}

// Angles that no reduction brings into range give nil, as does a nil picture; nothing is
// left behind.
TEST(RotateByAngle, AnglesThatCannotBeReducedGiveNil)
{
    const double inf = std::numeric_limits<double>::infinity();
    Host host;
    host.load(test::plugin("QRVPicture"));
    Ref p = test::pictureFromText(host, "rgb wkc", 24);
    for (double angle : {std::nan(""), inf, -inf, 1e300, -1e300, 9007199254740992.0}) {
        SCOPED_TRACE(angle);
        EXPECT_FALSE(rotate(host, p, angle, 0).object);
    }
    // Just below the limit the angle still reduces (it is a whole number of turns plus 8).
    EXPECT_TRUE(rotate(host, p, 9007199254740984.0, 0).object);
    EXPECT_FALSE(host.call(*host.findMember("Picture", ROTATE), nullptr, {Value::real64(30), Value::color(0)}).object);
    EXPECT_EQ(host.liveObjects(ObjectKind::Picture), 1u);
    p.reset();
    EXPECT_CLEAN_AUDIT(host);
}

// Every kind of picture goes through the host's copy and the passes; a failing pass drops
// every intermediate picture.
TEST(RotateByAngle, ConvertedPicturesAndFailingPasses)
{
    Host host;
    host.load(test::plugin("QRVPicture"));
    for (int32_t depth : kPictureDepths) {
        SCOPED_TRACE(depth);
        Ref p = test::pictureFromText(host, depth <= 2 ? "kwk wkk" : "rgb wkc", depth);
        Ref direct = test::pictureFromText(host, depth <= 2 ? "kwk wkk" : "rgb wkc", 32);
        Result turned = rotate(host, p, 30, 0x00FFFFFF);
        ASSERT_TRUE(turned.object);
        EXPECT_EQ(pictureWords(host, turned.get()), pictureWords(host, rotate(host, direct, 30, 0x00FFFFFF).get()));
    }
    Ref p = test::pictureFromText(host, "rgb wkc", 32);
    for (unsigned nth = 1; nth <= 5; ++nth) {
        SCOPED_TRACE(nth);
        host.failNth("newPicture", nth);
        Result turned = rotate(host, p, 100, 0);
        EXPECT_EQ(bool(turned.object), nth == 5);  // a quarter turn and three passes
        host.failNth("newPicture", 0);
        EXPECT_EQ(host.liveObjects(ObjectKind::Picture), nth == 5 ? 2u : 1u);
    }
    p.reset();
    EXPECT_CLEAN_AUDIT(host);
}
