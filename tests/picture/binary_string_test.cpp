// The binary picture string: the exact bytes of a small picture, the round trip, and every
// string the reader must refuse without reading past its end.
#include "tests/support.h"

using namespace qrv;

namespace {

const char *TO_STRING = "PicturetoBinaryStringQRV(p as picture) as string";
const char *FROM_STRING = "BinaryStringtoPictureQRV(data as String) as Picture";

std::string bigEndian(uint32_t v)
{
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

// A string of the format with the given fields; `extra` bytes between header and pixels.
std::string binaryString(int32_t width, int32_t height, const std::string &pixels, uint32_t extra = 0,
                         int64_t lengthDelta = 0, int64_t offset = -1)
{
    uint32_t length = uint32_t(40 + extra + pixels.size() + lengthDelta);
    std::string s = "PPIC" + bigEndian(length) + bigEndian(uint32_t(width)) + bigEndian(uint32_t(height)) +
                    bigEndian(32) + bigEndian(uint32_t(offset >= 0 ? offset : 40 + extra));
    s += std::string(16 + extra, '\0');
    return s + pixels;
}

Result decode(Host &host, const std::string &bytes)
{
    Ref s = host.newString(bytes);
    return host.callGlobal(FROM_STRING, {Value::object(s)});
}

}

TEST(BinaryPictureString, TwoPixelsEncodeToTheDocumentedBytes)
{
    Host host;
    host.load(test::plugin("QRVPicture"));
    Ref p = makePicture(host, 2, 1, {0x7FFF0000, 0x000000FF});
    Result s = host.callGlobal(TO_STRING, {Value::object(p)});
    ASSERT_TRUE(s.object);
    const std::string expected = std::string("PPIC") + std::string("\0\0\0\x2E\0\0\0\x02\0\0\0\x01\0\0\0\x20\0\0\0\x28", 20) +
                                 std::string(16, '\0') + std::string("\xFF\0\0\0\0\xFF", 6);
    EXPECT_EQ(host.stringBytes(s.get()), expected);
    EXPECT_EQ(host.stringEncoding(s.get()), 0xFFFFu);
    // Nil gives the empty string; so does a string the host cannot build.
    EXPECT_EQ(host.callGlobal(TO_STRING, {Value::nil()}).get(), nullptr);
    host.failNth("REALBuildString", 1);
    EXPECT_EQ(host.callGlobal(TO_STRING, {Value::object(p)}).get(), nullptr);
    s.object.reset();
    p.reset();
    EXPECT_CLEAN_AUDIT(host);
}

// Every kind of picture goes out through its 32-bit copy and comes back as a 32-bit
// picture of the same colours with fourth bytes 0.
TEST(BinaryPictureString, RoundTripAtEveryDepth)
{
    Host host;
    host.load(test::plugin("QRVPicture"));
    for (int32_t depth : kPictureDepths) {
        SCOPED_TRACE(depth);
        const char *text = depth <= 2 ? "kww wkk" : "rgb ycm";
        Ref p = test::pictureFromText(host, text, depth);
        Result s = host.callGlobal(TO_STRING, {Value::object(p)});
        ASSERT_TRUE(s.object);
        EXPECT_EQ(host.stringBytes(s.get()).size(), 58u);
        Result back = host.callGlobal(FROM_STRING, {Value::object(s.object)});
        ASSERT_TRUE(back.object);
        EXPECT_EQ(pictureState(host, back.get()).depth, 32);
        EXPECT_EQ(test::pictureText(host, back.get()), text);
        for (uint32_t w : pictureWords(host, back.get()))
            EXPECT_EQ(w >> 24, 0u);
    }
    EXPECT_CLEAN_AUDIT(host);
}

TEST(BinaryPictureString, ReaderHonoursTheOffsetAndRefusesBadStrings)
{
    Host host;
    host.load(test::plugin("QRVPicture"));
    const std::string pixels("\xFF\0\0\0\0\xFF", 6);
    // Four extra header bytes, counted by the length and skipped by the offset.
    Result longer = decode(host, binaryString(2, 1, pixels, 4));
    ASSERT_TRUE(longer.object);
    EXPECT_EQ(test::pictureText(host, longer.get()), "rb");
    longer.object.reset();

    struct Case {
        const char *what;
        std::string bytes;
    };
    std::string badMagic = binaryString(2, 1, pixels);
    badMagic[3] = 'X';
    const Case cases[] = {
        {"empty", ""},
        {"magic only", "PPIC"},
        {"wrong magic", badMagic},
        {"length one more", binaryString(2, 1, pixels, 0, 1)},
        {"length one less", binaryString(2, 1, pixels, 0, -1)},
        {"width 0", binaryString(0, 1, "")},
        {"height 0", binaryString(2, 0, "")},
        {"negative width", binaryString(-2, 1, pixels)},
        {"pixels past the end", binaryString(2, 2, pixels)},
        {"huge size", binaryString(0x10000000, 0x10000000, pixels)},
        {"offset past the pixels", binaryString(2, 1, pixels, 0, 0, 41)},
        {"negative offset", binaryString(2, 1, pixels, 0, 0, 0x80000000)},
        {"offset -1", binaryString(2, 1, pixels, 0, 0, 0xFFFFFFFF)},
        {"header cut short", std::string("PPIC") + bigEndian(20) + std::string(12, '\x01')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(decode(host, c.bytes).object);
    }
    EXPECT_FALSE(host.callGlobal(FROM_STRING, {Value::nil()}).object);
    // An offset into the header is inside the string: read as it says.
    Result early = decode(host, binaryString(1, 1, std::string(6, 'x'), 0, 0, 0));
    ASSERT_TRUE(early.object);
    EXPECT_EQ(pictureWords(host, early.get()), (std::vector<uint32_t>{0x505049}));  // "PPI"
    early.object.reset();
    EXPECT_CLEAN_AUDIT(host);
}
