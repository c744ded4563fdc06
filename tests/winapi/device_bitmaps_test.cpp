// Device bitmaps, BitBlt and the DIB conversions, as the stand-in models them and as
// Windows does them: the same cases run against the stand-in on Linux and against the
// real GDI under Wine, so the model is checked against the real thing. Cases that need a
// staged display run on Linux only.
#include "platform/win32.h"
#if !defined(_WIN32)
#include "winapi/testing.h"
#endif

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

BITMAPINFO header32(int32_t width, int32_t height)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

// A bitmap compatible with the screen holding top-down words 0x00RRGGBB.
HBITMAP bitmapOf(int32_t width, int32_t height, const std::vector<uint32_t> &words)
{
    BITMAPINFO info = header32(width, -height);
    HDC screen = GetDC(nullptr);
    HBITMAP b = CreateDIBitmap(screen, &info.bmiHeader, CBM_INIT, words.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    return b;
}

std::vector<uint32_t> wordsOf(HBITMAP bitmap, int32_t width, int32_t height)
{
    std::vector<uint32_t> words(size_t(width) * size_t(height));
    BITMAPINFO info = header32(width, -height);
    HDC screen = GetDC(nullptr);
    int lines = GetDIBits(screen, bitmap, 0, UINT(height), words.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    if (lines != height)
        return {};
    for (uint32_t &w : words)
        w &= 0xFFFFFF;
    return words;
}

int screenDepth()
{
    HDC screen = GetDC(nullptr);
    int depth = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
    ReleaseDC(nullptr, screen);
    return depth;
}

int bitsOf(HBITMAP bitmap)
{
    BITMAP b{};
    return GetObjectA(bitmap, sizeof b, &b) == int(sizeof b) ? b.bmBitsPixel : -1;
}

}

// Bitmaps take the format of the DC they are made for: the screen's, or the one bit of
// a fresh memory DC (so a DIB made into one loses its colours).
TEST(DeviceBitmaps, TakeTheFormatOfTheirDC)
{
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP deep = CreateCompatibleBitmap(screen, 5, 4);
    HBITMAP mono = CreateCompatibleBitmap(memory, 5, 4);
    EXPECT_EQ(bitsOf(deep), screenDepth());
    EXPECT_EQ(bitsOf(mono), 1);
    BITMAP described{};
    ASSERT_EQ(GetObjectA(deep, sizeof described, &described), int(sizeof described));
    EXPECT_EQ(described.bmWidth, 5);
    EXPECT_EQ(described.bmHeight, 4);
    BITMAPINFO info = header32(1, 1);
    uint32_t red = 0xFF0000;
    HBITMAP fromDib = CreateDIBitmap(memory, &info.bmiHeader, CBM_INIT, &red, &info, DIB_RGB_COLORS);
    EXPECT_EQ(bitsOf(fromDib), 1);
    for (HBITMAP b : {deep, mono, fromDib})
        EXPECT_TRUE(DeleteObject(b));
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
}

// Rows of 24-, 16-, 8- and 1-bit DIBs, padded to whole words, bottom-up, come back as the
// same colours from a deep screen bitmap; a 16-bit DIB keeps five bits a channel.
TEST(DeviceBitmaps, DibsOfEveryDepthRoundTrip)
{
    ASSERT_GE(screenDepth(), 24) << "the suites run on a deep screen (the stand-in's default, Wine's virtual desktop)";
    const std::vector<uint32_t> colours = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x808080};
    struct Case {
        uint16_t bits;
        std::vector<uint32_t> expected;
    };
    const Case cases[] = {
        {24, colours},
        {16, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x848484}},
        {8, colours},
        {1, {0xFFFFFF, 0x000000, 0xFFFFFF, 0xFFFFFF, 0x000000, 0x000000}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bits);
        // A 3 x 2 DIB: its table (8 and 1 bits) and rows written by hand.
        struct {
            BITMAPINFOHEADER header;
            RGBQUAD table[256];
        } info{};
        info.header.biSize = sizeof(BITMAPINFOHEADER);
        info.header.biWidth = 3;
        info.header.biHeight = 2;
        info.header.biPlanes = 1;
        info.header.biBitCount = c.bits;
        uint32_t stride = (3u * c.bits + 31) / 32 * 4;
        std::vector<unsigned char> rows(stride * 2);
        if (c.bits <= 8) {
            info.header.biClrUsed = c.bits == 1 ? 2 : 6;
            for (size_t i = 0; i < 6; ++i)
                info.table[i] = RGBQUAD{BYTE(colours[i]), BYTE(colours[i] >> 8), BYTE(colours[i] >> 16), 0};
            if (c.bits == 1) {
                info.table[0] = RGBQUAD{0, 0, 0, 0};
                info.table[1] = RGBQUAD{0xFF, 0xFF, 0xFF, 0};
            }
        }
        for (int y = 0; y < 2; ++y) {
            unsigned char *row = rows.data() + (1 - y) * stride;  // bottom-up
            for (int x = 0; x < 3; ++x) {
                size_t i = size_t(y * 3 + x);
                uint32_t rgb = colours[i];
                switch (c.bits) {
                case 24: row[3 * x] = BYTE(rgb); row[3 * x + 1] = BYTE(rgb >> 8); row[3 * x + 2] = BYTE(rgb >> 16); break;
                case 16: {
                    uint32_t v = ((rgb >> 19) & 31) << 10 | ((rgb >> 11) & 31) << 5 | ((rgb >> 3) & 31);
                    row[2 * x] = BYTE(v);
                    row[2 * x + 1] = BYTE(v >> 8);
                    break;
                }
                case 8: row[x] = BYTE(i); break;
                case 1:
                    if (c.expected[i] == 0xFFFFFF)
                        row[0] |= BYTE(0x80 >> x);
                    break;
                }
            }
        }
        HDC screen = GetDC(nullptr);
        HBITMAP b = CreateDIBitmap(screen, &info.header, CBM_INIT, rows.data(),
                                   reinterpret_cast<BITMAPINFO *>(&info), DIB_RGB_COLORS);
        ReleaseDC(nullptr, screen);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(wordsOf(b, 3, 2), c.expected);
        DeleteObject(b);
    }
}

// Run-length DIBs, read from the bottom row up: runs, indexes given one by one (padded to
// an even byte count), the end of a line, a move, the end of the bitmap. Pixels a run
// puts past a row's end are dropped; pixels never reached stay black.
TEST(DeviceBitmaps, CreateDIBitmapReadsRunLengthRows)
{
    ASSERT_GE(screenDepth(), 24);
    const uint32_t R = 0xFF0000, G = 0x00FF00, B = 0x0000FF, W = 0xFFFFFF, M = 0x808080, K = 0;
    struct Case {
        DWORD compression;
        int32_t height;
        std::vector<unsigned char> runs;
        std::vector<uint32_t> expected;  // top-down, 5 pixels a row
    };
    const Case cases[] = {
        {BI_RLE8, 3,
         {0x02, 0x00, 0x00, 0x03, 0x01, 0x02, 0x03, 0x00, 0x00, 0x00,  // rr, then g b w one by one
          0x07, 0x04, 0x00, 0x00,                                      // seven greys in a row of five
          0x00, 0x02, 0x02, 0x00, 0x03, 0x01, 0x00, 0x01},             // two to the right, ggg, the end
         {K, K, G, G, G, M, M, M, M, M, R, R, G, B, W}},
        {BI_RLE4, 2,
         {0x05, 0x01, 0x00, 0x00,                                      // r g r g r
          0x00, 0x05, 0x23, 0x42, 0x30, 0x00, 0x00, 0x01},             // b w m b w one by one, the end
         {B, W, M, B, W, R, G, R, G, R}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.compression);
        struct {
            BITMAPINFOHEADER header;
            RGBQUAD table[16];
        } info{};
        info.header.biSize = sizeof(BITMAPINFOHEADER);
        info.header.biWidth = 5;
        info.header.biHeight = c.height;
        info.header.biPlanes = 1;
        info.header.biBitCount = c.compression == BI_RLE8 ? 8 : 4;
        info.header.biCompression = c.compression;
        info.header.biSizeImage = DWORD(c.runs.size());
        info.header.biClrUsed = 5;
        const uint32_t table[] = {R, G, B, W, M};
        for (size_t i = 0; i < 5; ++i)
            info.table[i] = RGBQUAD{BYTE(table[i]), BYTE(table[i] >> 8), BYTE(table[i] >> 16), 0};
        HDC screen = GetDC(nullptr);
        HBITMAP b = CreateDIBitmap(screen, &info.header, CBM_INIT, c.runs.data(),
                                   reinterpret_cast<const BITMAPINFO *>(&info), DIB_RGB_COLORS);
        ReleaseDC(nullptr, screen);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(wordsOf(b, 5, c.height), c.expected);
        EXPECT_TRUE(DeleteObject(b));
    }
}

// Pixels of 16 and 32 bits are read through the three masks of BI_BITFIELDS (after the
// first 40 bytes of the header: behind a 40-byte one, inside a larger one), each channel
// widened to 8 bits or cut to its top 8; colour tables may be longer than the bit count
// can index. Bit fields at 24 bits are no DIB.
TEST(DeviceBitmaps, CreateDIBitmapReadsMasksAndLongColourTables)
{
    ASSERT_GE(screenDepth(), 24);
    struct Case {
        const char *what;
        uint32_t headerSize;
        uint16_t bits;
        DWORD compression;
        std::vector<uint32_t> masks;     // red, green, blue
        uint32_t colorsUsed;
        std::vector<uint32_t> values;    // the pixels of one row, as numbers of `bits` bits
        std::vector<uint32_t> expected;  // empty: no bitmap
    };
    const Case cases[] = {
        {"5-6-5", 40, 16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, 0, {0xF800, 0x07E0, 0x001F, 0x8410},
         {0xFF0000, 0x00FF00, 0x0000FF, 0x848284}},
        {"5-6-5 inside a 108-byte header", 108, 16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, 0,
         {0xF800, 0x07E0, 0x001F, 0x8410}, {0xFF0000, 0x00FF00, 0x0000FF, 0x848284}},
        {"10-10-10", 40, 32, BI_BITFIELDS, {0x3FF00000, 0x000FFC00, 0x000003FF}, 0,
         {0x3FF00000, 0x000FFC00, 0x000003FF, 0x201554FF}, {0xFF0000, 0x00FF00, 0x0000FF, 0x80553F}},
        {"blue high, red low", 40, 32, BI_BITFIELDS, {0x0000FF, 0x00FF00, 0xFF0000}, 0,
         {0x0000FF, 0x00FF00, 0xFF0000, 0x123456}, {0xFF0000, 0x00FF00, 0x0000FF, 0x563412}},
        {"8 bits, colours-used 300", 40, 8, BI_RGB, {}, 300, {0, 1, 255, 2}, {0x000001, 0x010102, 0xFFFF00, 0x020203}},
        {"4 bits, colours-used 20", 40, 4, BI_RGB, {}, 20, {0, 15, 1, 14}, {0x000001, 0x0F0F10, 0x010102, 0x0E0E0F}},
        {"bit fields at 24 bits", 40, 24, BI_BITFIELDS, {0xFF0000, 0x00FF00, 0x0000FF}, 0, {1, 2, 3, 4}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<unsigned char> info(c.headerSize);
        BITMAPINFOHEADER h{};
        h.biSize = c.headerSize;
        h.biWidth = 4;
        h.biHeight = 1;
        h.biPlanes = 1;
        h.biBitCount = c.bits;
        h.biCompression = c.compression;
        h.biClrUsed = c.colorsUsed;
        std::memcpy(info.data(), &h, sizeof h);
        if (c.headerSize == 40)
            info.resize(40 + 4 * c.masks.size());
        if (!c.masks.empty())
            std::memcpy(info.data() + 40, c.masks.data(), 4 * c.masks.size());
        for (uint32_t i = 0; i < c.colorsUsed; ++i) {  // entry i: red i, green i, blue i + 1
            const unsigned char entry[4] = {BYTE(i + 1), BYTE(i), BYTE(i), 0};
            info.insert(info.end(), entry, entry + 4);
        }
        std::vector<unsigned char> row(16);
        for (size_t x = 0; x < c.values.size(); ++x) {
            uint32_t v = c.values[x];
            switch (c.bits) {
            case 4: row[x / 2] |= BYTE(v << (x % 2 ? 0 : 4)); break;
            case 8: row[x] = BYTE(v); break;
            case 16: row[2 * x] = BYTE(v); row[2 * x + 1] = BYTE(v >> 8); break;
            default: std::memcpy(&row[(c.bits / 8) * x], &v, c.bits / 8);
            }
        }
        HDC screen = GetDC(nullptr);
        HBITMAP b = CreateDIBitmap(screen, reinterpret_cast<const BITMAPINFOHEADER *>(info.data()), CBM_INIT,
                                   row.data(), reinterpret_cast<const BITMAPINFO *>(info.data()), DIB_RGB_COLORS);
        ReleaseDC(nullptr, screen);
        EXPECT_EQ(b != nullptr, !c.expected.empty());
        if (b) {
            EXPECT_EQ(wordsOf(b, 4, 1), c.expected);
            EXPECT_TRUE(DeleteObject(b));
        }
    }
}

// Asked with no bit count, GetDIBits describes the bitmap in its own format; asked for 16
// bits, it packs five bits a channel.
TEST(DeviceBitmaps, GetDIBitsDescribesAndConverts)
{
    ASSERT_EQ(screenDepth(), 32) << "the suites run on a 32-bit screen (the stand-in's default, Wine's virtual desktop)";
    HBITMAP b = bitmapOf(3, 1, {0xFF8040, 0x000000, 0xFFFFFF});
    ASSERT_NE(b, nullptr);
    HDC screen = GetDC(nullptr);
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD masks[4];
    } info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    EXPECT_NE(GetDIBits(screen, b, 0, 1, nullptr, reinterpret_cast<BITMAPINFO *>(&info), DIB_RGB_COLORS), 0);
    EXPECT_EQ(info.header.biWidth, 3);
    EXPECT_EQ(info.header.biHeight, 1);
    EXPECT_EQ(info.header.biBitCount, 32);
    EXPECT_EQ(info.header.biCompression, DWORD(BI_BITFIELDS));
    BITMAPINFO sixteen = header32(3, 1);
    sixteen.bmiHeader.biBitCount = 16;
    uint16_t packed[4] = {};
    EXPECT_EQ(GetDIBits(screen, b, 0, 1, packed, &sixteen, DIB_RGB_COLORS), 1);
    EXPECT_EQ(packed[0], (31 << 10) | (16 << 5) | 8);
    EXPECT_EQ(packed[1], 0);
    EXPECT_EQ(packed[2], 0x7FFF);
    ReleaseDC(nullptr, screen);
    DeleteObject(b);
}

// BitBlt copies what lies inside both bitmaps and leaves the rest of the target alone.
TEST(DeviceBitmaps, BitBltIsClippedToBothBitmaps)
{
    const uint32_t o = 0x101010;
    HBITMAP source = bitmapOf(3, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF, 0xFF00FF});
    HBITMAP target = bitmapOf(4, 3, std::vector<uint32_t>(12, o));
    HDC screen = GetDC(nullptr);
    HDC from = CreateCompatibleDC(screen), to = CreateCompatibleDC(screen);
    HGDIOBJ oldFrom = SelectObject(from, source), oldTo = SelectObject(to, target);
    EXPECT_TRUE(BitBlt(to, 2, 1, 3, 2, from, 0, 0, SRCCOPY));   // runs off the right
    EXPECT_TRUE(BitBlt(to, -1, 0, 2, 1, from, 1, 0, SRCCOPY));  // starts left of the target
    SelectObject(from, oldFrom);
    SelectObject(to, oldTo);
    EXPECT_EQ(wordsOf(target, 4, 3), (std::vector<uint32_t>{0x0000FF, o, o, o,  //
                                                            o, o, 0xFF0000, 0x00FF00,  //
                                                            o, o, 0xFFFF00, 0x00FFFF}));
    DeleteDC(from);
    DeleteDC(to);
    ReleaseDC(nullptr, screen);
    DeleteObject(source);
    DeleteObject(target);
}

#if !defined(_WIN32)

// What Windows requires and the stand-in enforces, so that a plug-in that breaks the rule
// fails here as it may fail there: a selected bitmap is not read, a selected palette not
// deleted, and no object is left behind by either.
TEST(DeviceBitmaps, SelectedObjectsAreNeitherReadNorDeleted)
{
    size_t objects = qrvwinLiveGdiObjects(), dcs = qrvwinLiveDCs();
    HBITMAP b = bitmapOf(2, 2, {1, 2, 3, 4});
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(memory, b);
    EXPECT_TRUE(wordsOf(b, 2, 2).empty());
    EXPECT_FALSE(DeleteObject(b));
    SelectObject(memory, old);
    EXPECT_EQ(wordsOf(b, 2, 2), (std::vector<uint32_t>{1, 2, 3, 4}));

    LOGPALETTE record{0x300, 1, {{1, 2, 3, 0}}};
    HPALETTE palette = CreatePalette(&record);
    ASSERT_NE(palette, nullptr);
    HPALETTE previous = SelectPalette(screen, palette, FALSE);
    EXPECT_EQ(previous, GetStockObject(DEFAULT_PALETTE));
    EXPECT_FALSE(DeleteObject(palette));
    SelectPalette(screen, previous, TRUE);
    EXPECT_TRUE(DeleteObject(palette));
    EXPECT_FALSE(DeleteObject(GetStockObject(DEFAULT_PALETTE)));
    LOGPALETTE wrongVersion{0x200, 1, {{1, 2, 3, 0}}};
    EXPECT_EQ(CreatePalette(&wrongVersion), nullptr);

    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    EXPECT_TRUE(DeleteObject(b));
    EXPECT_EQ(qrvwinLiveGdiObjects(), objects);
    EXPECT_EQ(qrvwinLiveDCs(), dcs);
}

// The display shows colours as its depth can, and a capture of it reads those.
TEST(DeviceBitmaps, TheDisplayShowsWhatItsDepthCan)
{
    qrvwinResetDisplaySettings();
    qrvwinSetDisplaySize(2, 1);
    const uint32_t pixels[2] = {0x123456, 0xF0F0F0};
    ASSERT_EQ(qrvwinSetDisplayPixels(pixels, 2), 1);
    ASSERT_EQ(qrvwinSetDisplayPixels(pixels, 1), 0);  // not the display's size
    struct Case {
        int depth;
        uint32_t first, second;
    };
    const Case cases[] = {
        {32, 0x123456, 0xF0F0F0},
        {16, 0x103152, 0xF7F7F7},
        {8, 0x000080, 0xFFFBF0},  // nearest static colours: navy, cream
        {1, 0x000000, 0xFFFFFF},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.depth);
        qrvwinSetDisplayDepth(c.depth, 1);
        EXPECT_EQ(qrvwinDisplayPixel(0, 0), c.first);
        EXPECT_EQ(qrvwinDisplayPixel(1, 0), c.second);
        HDC display = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
        HDC memory = CreateCompatibleDC(display);
        HBITMAP b = CreateCompatibleBitmap(display, 2, 1);
        HGDIOBJ old = SelectObject(memory, b);
        EXPECT_TRUE(BitBlt(memory, 0, 0, 2, 1, display, 0, 0, SRCCOPY));
        SelectObject(memory, old);
        EXPECT_EQ(wordsOf(b, 2, 1), (std::vector<uint32_t>{c.first, c.second}));
        DeleteObject(b);
        DeleteDC(memory);
        DeleteDC(display);
    }
    qrvwinResetDisplaySettings();
}

#endif
