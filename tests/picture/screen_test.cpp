// Screen capture, desktop painting and the DIB helpers underneath them. The capture
// tests that only need a screen run on both platforms (under Wine against its real
// screen); what needs a staged display (contents, depth, system palette, failing GDI
// calls) runs against the Linux stand-in.
#include "tests/support.h"

#include "host/picture_handles.h"
#include "platform/dibutil.h"
#include "platform/win32.h"
#if !defined(_WIN32)
#include "winapi/testing.h"
#endif

#include <climits>
#include <cstring>

using namespace qrv;

namespace {

Plugin &loadPicture(Host &host) { return host.load(test::plugin("QRVPicture")); }

const char *const RECT_SHOT =
    "ScreenshotRectQRV(left as integer, top as integer, width as integer, height as integer) as picture";

Result shootRect(Host &host, int32_t left, int32_t top, int32_t width, int32_t height)
{
    return host.callGlobal(RECT_SHOT, {Value::integer(left), Value::integer(top), Value::integer(width),
                                       Value::integer(height)});
}

struct DisplaySize {
    int width = 0, height = 0;
};

DisplaySize displaySize()
{
    HDC dc = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    DisplaySize s{GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES)};
    DeleteDC(dc);
    return s;
}

// What the process holds of GDI and global memory; on Windows the counts the stand-in
// keeps are not available and only the host's own audit applies.
struct Holdings {
#if !defined(_WIN32)
    size_t dcs = qrvwinLiveDCs(), objects = qrvwinLiveGdiObjects(), blocks = qrvwinLiveGlobalBlocks();
    bool operator==(const Holdings &o) const { return dcs == o.dcs && objects == o.objects && blocks == o.blocks; }
    std::string text() const
    {
        return std::to_string(dcs) + " DCs, " + std::to_string(objects) + " GDI objects, " + std::to_string(blocks) +
               " global blocks";
    }
#else
    bool operator==(const Holdings &) const { return true; }
    std::string text() const { return ""; }
#endif
};
#define EXPECT_NOTHING_KEPT(before) EXPECT_EQ(Holdings().text(), (before).text())

// A 40-byte header in a buffer with room for a table and rows.
struct Header {
    alignas(4) unsigned char bytes[2048] = {};
    Header(uint32_t size, uint16_t bits, uint32_t used = 0, int32_t width = 3, int32_t height = 2)
    {
        if (size == 40) {
            BITMAPINFOHEADER h{};
            h.biSize = 40;
            h.biWidth = width;
            h.biHeight = height;
            h.biPlanes = 1;
            h.biBitCount = bits;
            h.biClrUsed = used;
            std::memcpy(bytes, &h, sizeof h);
        } else {
            BITMAPCOREHEADER h{};
            h.bcSize = size;
            h.bcWidth = uint16_t(width);
            h.bcHeight = uint16_t(height);
            h.bcPlanes = 1;
            h.bcBitCount = bits;
            std::memcpy(bytes, &h, sizeof h);
        }
    }
};

}

TEST(DibHeaders, ColourCountTableSizeAndPixelOffset)
{
    struct Case {
        uint32_t headerSize;
        uint16_t bits;
        uint32_t used;
        uint32_t count;
        uint64_t tableBytes;
    };
    const Case cases[] = {
        {40, 8, 16, 16, 64},  {40, 8, 0, 256, 1024}, {40, 24, 0, 0, 0}, {40, 1, 0, 2, 8},
        {40, 4, 0, 16, 64},   {40, 32, 0, 0, 0},     {40, 16, 0, 0, 0}, {40, 24, 5, 5, 20},  // colours-used wins
        {12, 8, 0, 256, 768}, {12, 4, 0, 16, 48},    {12, 1, 0, 2, 6},  {12, 24, 0, 0, 0},
        {40, 8, 0x40000001, 0x40000001, 0x100000004},  // a table that 32 bits cannot count
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.headerSize) + "-byte header, " + std::to_string(c.bits) + " bits, used " +
                     std::to_string(c.used));
        Header h(c.headerSize, c.bits, c.used);
        EXPECT_EQ(DibColorCount(h.bytes), c.count);
        EXPECT_EQ(DibColorTableSize(h.bytes), c.tableBytes);
        if (c.tableBytes <= 1024) {  // the rows of a table that lies inside the header's block
            EXPECT_EQ(DibPixelBits(h.bytes), h.bytes + c.headerSize + c.tableBytes);
        }
    }
}

// A block is read as a DIB only when header, table and rows all lie inside it.
TEST(DibHeaders, BlocksThatDoNotHoldTheWholeDibAreRejected)
{
    Header good(40, 8, 0, 3, 2);  // 40 + 1024 + 2 rows of 4 bytes
    EXPECT_TRUE(DibFitsBlock(good.bytes, 40 + 1024 + 8));
    EXPECT_FALSE(DibFitsBlock(good.bytes, 40 + 1024 + 7));
    EXPECT_FALSE(DibFitsBlock(good.bytes, 39));
    Header manyColours(40, 8, 0x40000000u);
    EXPECT_FALSE(DibFitsBlock(manyColours.bytes, sizeof manyColours.bytes));
    Header wide(40, 32, 0, 0x7FFFFFFF, 0x7FFFFFFF);
    EXPECT_FALSE(DibFitsBlock(wide.bytes, sizeof wide.bytes));
    Header core(12, 24, 0, 3, 2);  // rows of 12 bytes
    EXPECT_TRUE(DibFitsBlock(core.bytes, 12 + 24));
    EXPECT_FALSE(DibFitsBlock(core.bytes, 12 + 23));
    Header odd(24, 8);
    EXPECT_FALSE(DibFitsBlock(odd.bytes, sizeof odd.bytes));
}

// DibToDeviceBitmap reads nothing of a block too small for the DIB it describes.
TEST(DibConversion, ABlockTooSmallForItsDibGivesNoBitmap)
{
    Holdings before;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 40 + 4);
    auto *h = static_cast<BITMAPINFOHEADER *>(GlobalLock(block));
    *h = BITMAPINFOHEADER{};
    h->biSize = 40;
    h->biWidth = 100;
    h->biHeight = 100;
    h->biPlanes = 1;
    h->biBitCount = 32;
    GlobalUnlock(block);
    EXPECT_EQ(DibToDeviceBitmap(block, nullptr), nullptr);
    EXPECT_EQ(DibToDeviceBitmap(nullptr, nullptr), nullptr);
    EXPECT_EQ(DeviceBitmapToDib(nullptr, nullptr), nullptr);
    GlobalFree(block);
    EXPECT_NOTHING_KEPT(before);
}

// Rectangles clipped at each edge of whatever display there is.
TEST(Screenshots, RectanglesAreClippedToTheDisplay)
{
    Host host;
    loadPicture(host);
    Holdings before;
    DisplaySize d = displaySize();
    ASSERT_GT(d.width, 20);
    ASSERT_GT(d.height, 20);
    struct Case {
        int32_t left, top, width, height;
        int32_t expectWidth, expectHeight;
    };
    const Case cases[] = {
        {-10, -10, 20, 20, 10, 10},                          // top-left corner
        {d.width - 5, d.height - 3, 20, 20, 5, 3},           // bottom-right corner
        {-4, 2, d.width + 100, 7, d.width, 7},               // both sides
        {3, -50, 6, d.height + 100, 6, d.height},            // top and bottom
        {1, 2, 3, 4, 3, 4},                                  // inside
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.left) + "," + std::to_string(c.top) + " " + std::to_string(c.width) + "x" +
                     std::to_string(c.height));
        Result shot = shootRect(host, c.left, c.top, c.width, c.height);
        ASSERT_TRUE(shot.object);
        EXPECT_EQ(test::pictureSize(host, shot.get()), std::to_string(c.expectWidth) + "x" + std::to_string(c.expectHeight));
        const DibReceipt &dib = lastDibReceived();
        EXPECT_TRUE(dib.ownershipPassed);
        EXPECT_EQ(dib.headerSize, 40u);
        EXPECT_EQ(dib.compression, uint32_t(BI_RGB));
    }
    EXPECT_NOTHING_KEPT(before);
    EXPECT_CLEAN_AUDIT(host);
}

// What is drawn on the screen is what a capture holds, on the stand-in's display and on
// Wine's.
TEST(Screenshots, ACaptureHoldsWhatIsOnTheScreen)
{
    Host host;
    loadPicture(host);
    HDC screen = GetDC(nullptr);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0)), blue = CreateSolidBrush(RGB(0, 0, 255));
    RECT left{0, 0, 3, 2}, right{3, 0, 5, 2};
    ASSERT_TRUE(FillRect(screen, &left, red));
    ASSERT_TRUE(FillRect(screen, &right, blue));
    Result shot = shootRect(host, 0, 0, 5, 2);
    EXPECT_EQ(test::pictureText(host, shot.get()), "rrrbb rrrbb");
    DeleteObject(red);
    DeleteObject(blue);
    ReleaseDC(nullptr, screen);
#if !defined(_WIN32)
    qrvwinResetDisplaySettings();
#endif
    shot.object.reset();
    EXPECT_CLEAN_AUDIT(host);
}

// Empty, negative and wholly clipped rectangles make no capture: the host is handed a
// null handle and the answer is nil.
TEST(Screenshots, EmptyRectanglesMakeNoCapture)
{
    Host host;
    loadPicture(host);
    Holdings before;
    DisplaySize d = displaySize();
    struct Case {
        int32_t left, top, width, height;
    };
    const Case cases[] = {
        {0, 0, 0, 10},       {0, 0, 10, 0},          {5, 5, -3, 4},    {5, 5, 4, -3},
        {-100, -100, 50, 50}, {d.width, 0, 10, 10},  {0, d.height, 10, 10},
        {INT_MAX, 0, 10, 10}, {0, INT_MAX - 5, 10, INT_MAX}, {INT_MIN, INT_MIN, INT_MAX, INT_MAX},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.left) + "," + std::to_string(c.top) + " " + std::to_string(c.width) + "x" +
                     std::to_string(c.height));
        forgetDibReceipts();
        Result shot = shootRect(host, c.left, c.top, c.width, c.height);
        EXPECT_FALSE(shot.object);
        EXPECT_EQ(lastDibReceived().calls, 1u);
        EXPECT_TRUE(lastDibReceived().null);
    }
    EXPECT_NOTHING_KEPT(before);
    EXPECT_CLEAN_AUDIT(host);
}

TEST(Screenshots, OnlyDisplayZeroIsKnown)
{
    Host host;
    loadPicture(host);
    DisplaySize d = displaySize();
    Result whole = host.callGlobal("ScreenshotQRV as picture");
    ASSERT_TRUE(whole.object);
    EXPECT_EQ(test::pictureSize(host, whole.get()), std::to_string(d.width) + "x" + std::to_string(d.height));
    Result zero = host.callGlobal("ScreenshotDisplayQRV(index as integer) as picture", {Value::integer(0)});
    ASSERT_TRUE(zero.object);
    EXPECT_EQ(test::pictureSize(host, zero.get()), test::pictureSize(host, whole.get()));
    for (int32_t index : {1, -1, 2, INT_MIN}) {
        SCOPED_TRACE(index);
        forgetDibReceipts();
        host.resetCounters();
        EXPECT_FALSE(host.callGlobal("ScreenshotDisplayQRV(index as integer) as picture", {Value::integer(index)}).object);
        EXPECT_EQ(host.entryCalls("REALBuildPictureFromDIB"), 0u);  // the screen is not touched
    }
    whole.object.reset();
    zero.object.reset();
    EXPECT_CLEAN_AUDIT(host);
}

// Without the host entry that takes the DIB over, the capture is freed, not lost.
TEST(Screenshots, ADibTheHostCannotTakeIsFreed)
{
    HostSettings settings;
    settings.missing = {"REALBuildPictureFromDIB"};
    Host host(settings);
    loadPicture(host);
    Holdings before;
    EXPECT_FALSE(shootRect(host, 0, 0, 8, 8).object);
    EXPECT_FALSE(host.callGlobal("ScreenshotQRV as picture").object);
    EXPECT_NOTHING_KEPT(before);
    EXPECT_CLEAN_AUDIT(host);
}

// PaintDesktopQRV paints into the Graphics of a picture, through its device context.
TEST(DesktopPainting, PaintsTheWholePictureThroughItsGraphics)
{
    Host host;
    loadPicture(host);
#if !defined(_WIN32)
    qrvwinSetDesktopColour(0x2468AC);
#endif
    Ref p = test::pictureFromText(host, "rgb wkc", 32);
    auto graphicsOf = reinterpret_cast<void *(*)(void *)>(Host::resolve("pluginPictureGraphicsGetter"));
    void *graphics = graphicsOf(p.get());
    ASSERT_NE(graphics, nullptr);
    host.resetCounters();
    host.callMethod(graphics, "PaintDesktopQRV");
    EXPECT_EQ(host.entryCalls("REALGraphicsDC"), 1u);
    std::vector<uint32_t> words = pictureWords(host, p.get());
    for (uint32_t w : words)
        EXPECT_EQ(w & 0xFFFFFF, words[0] & 0xFFFFFF);
#if !defined(_WIN32)
    EXPECT_EQ(words[0] & 0xFFFFFF, 0x2468ACu);
    qrvwinResetDisplaySettings();
#else
    EXPECT_NE(test::pictureText(host, p.get()), "rgb wkc");  // Wine paints it white
#endif
    // A Graphics without a device context is left alone.
    const Member *paint = host.findMember("graphics", "PaintDesktopQRV");
    ASSERT_NE(paint, nullptr);
    host.call(*paint, nullptr, {});
    p.reset();
    EXPECT_CLEAN_AUDIT(host);
}

#if !defined(_WIN32)

namespace {

// A staged display whose every pixel differs from its neighbours in each channel.
class StagedDisplay : public ::testing::Test {
protected:
    static constexpr int W = 40, H = 30;
    static uint32_t pattern(int x, int y)
    {
        return uint32_t((x * 5 + 17) & 0xFF) << 16 | uint32_t((y * 7 + 3) & 0xFF) << 8 | uint32_t((x + y) * 3 & 0xFF);
    }
    void SetUp() override
    {
        qrvwinResetDisplaySettings();
        qrvwinSetDisplaySize(W, H);
        std::vector<uint32_t> pixels;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                pixels.push_back(pattern(x, y));
        ASSERT_EQ(qrvwinSetDisplayPixels(pixels.data(), pixels.size()), 1);
    }
    void TearDown() override
    {
        qrvwinResetRecords();
        qrvwinResetDisplaySettings();
    }
    // What the display shows of a rectangle, rows from the top.
    static std::vector<uint32_t> shown(int left, int top, int width, int height)
    {
        std::vector<uint32_t> out;
        for (int y = top; y < top + height; ++y)
            for (int x = left; x < left + width; ++x)
                out.push_back(qrvwinDisplayPixel(x, y));
        return out;
    }
    // A system palette of 256 distinct colours.
    static void distinctSystemPalette()
    {
        unsigned char rgb[256][3];
        for (int i = 0; i < 256; ++i) {
            rgb[i][0] = uint8_t(i);
            rgb[i][1] = uint8_t(i * 37);
            rgb[i][2] = uint8_t(255 - i);
        }
        qrvwinSetSystemPalette(rgb, 256);
    }
};

}

TEST_F(StagedDisplay, CapturesHoldTheScreenPixelsOfTheClippedRectangle)
{
    Host host;
    loadPicture(host);
    Holdings before;
    struct Case {
        int32_t left, top, width, height;
        int x, y, w, h;  // the part on the display
    };
    const Case cases[] = {
        {-10, -10, 20, 20, 0, 0, 10, 10}, {35, 26, 20, 20, 35, 26, 5, 4}, {-3, 4, 50, 2, 0, 4, 40, 2},
        {7, -2, 3, 40, 7, 0, 3, 30},      {11, 13, 5, 3, 11, 13, 5, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.left) + "," + std::to_string(c.top));
        Result shot = shootRect(host, c.left, c.top, c.width, c.height);
        ASSERT_TRUE(shot.object);
        EXPECT_EQ(pictureWords(host, shot.get()), shown(c.x, c.y, c.w, c.h));
    }
    Result whole = host.callGlobal("ScreenshotQRV as picture");
    EXPECT_EQ(pictureWords(host, whole.get()), shown(0, 0, W, H));
    whole.object.reset();
    EXPECT_NOTHING_KEPT(before);
    EXPECT_CLEAN_AUDIT(host);
}

// The DIB's format follows the display: 24 bits without a table above 8 bits, the
// display's own depth with a table taken through the system palette at 8 bits or fewer.
TEST_F(StagedDisplay, TheDibFollowsTheDisplayDepth)
{
    struct Case {
        int depth, planes;
        uint32_t dibBits;
        size_t tableEntries;
    };
    const Case cases[] = {
        {32, 1, 24, 0}, {24, 1, 24, 0}, {16, 1, 24, 0}, {8, 1, 8, 256}, {4, 1, 4, 16}, {1, 1, 1, 2}, {4, 2, 8, 256},
    };
    Host host;
    loadPicture(host);
    Holdings before;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.depth) + " bits x " + std::to_string(c.planes));
        distinctSystemPalette();
        qrvwinSetDisplayDepth(c.depth, c.planes);
        Result shot = host.callGlobal("ScreenshotQRV as picture");
        ASSERT_TRUE(shot.object);
        const DibReceipt &dib = lastDibReceived();
        EXPECT_EQ(dib.bitCount, c.dibBits);
        EXPECT_EQ(dib.colorTable.size(), c.tableEntries);
        EXPECT_EQ(dib.pixels, shown(0, 0, W, H));
        if (c.dibBits == 8) {
            // The table is the system palette, entry for entry.
            for (uint32_t i = 0; i < 256; ++i)
                EXPECT_EQ(dib.colorTable[i], i << 16 | ((i * 37) & 0xFF) << 8 | (255 - i)) << i;
        }
        if (c.dibBits == 1) {
            EXPECT_EQ(dib.colorTable, (std::vector<uint32_t>{0x000000, 0xFFFFFF}));
        }
    }
    EXPECT_NOTHING_KEPT(before);
    EXPECT_CLEAN_AUDIT(host);
}

// Whatever GDI call or allocation fails, nothing stays behind; some failures still give
// a picture (without a system palette the default one serves).
TEST_F(StagedDisplay, EveryFailureGivesBackWhatItTook)
{
    struct Case {
        const char *what;
        unsigned nth;
        bool picture;  // a capture still reaches the host
    };
    const Case cases[] = {
        {"CreateDCA", 1, false},       {"CreateDCA", 2, false},    {"CreateCompatibleDC", 1, false},
        {"CreateCompatibleBitmap", 1, false}, {"BitBlt", 1, false}, {"GetDIBits", 1, true},
        {"GetDIBits", 2, false},       {"CreatePalette", 1, true}, {"GetDC", 1, true},
        {"GetDC", 2, false},           {"GlobalAlloc", 1, true},   {"GlobalAlloc", 2, false},
        {"GlobalReAlloc", 1, false},
    };
    Host host;
    loadPicture(host);
    qrvwinSetDisplayDepth(8, 1);  // so that the palette is used
    Holdings before;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.what) + " #" + std::to_string(c.nth));
        if (std::string(c.what) == "GetDC")
            qrvwinFailGetDC(c.nth);
        else if (std::string(c.what) == "GlobalAlloc")
            qrvwinFailGlobalAlloc(c.nth);
        else if (std::string(c.what) == "GlobalReAlloc")
            qrvwinFailGlobalReAlloc(c.nth);
        else
            qrvwinFailGdi(c.what, c.nth);
        Result shot = host.callGlobal("ScreenshotQRV as picture");
        EXPECT_EQ(bool(shot.object), c.picture);
        if (shot.object) {
            EXPECT_EQ(test::pictureSize(host, shot.get()), "40x30");
        }
        shot.object.reset();
        qrvwinResetRecords();
        EXPECT_NOTHING_KEPT(before);
    }
    EXPECT_CLEAN_AUDIT(host);
}

#endif
