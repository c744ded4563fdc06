// Device bitmaps: CreateCompatibleBitmap, GetObjectA, BitBlt between DCs, the two
// conversions between device bitmaps and DIBs (GetDIBits, CreateDIBitmap), and DIBs read
// as GDI reads them (gdi::readDib, which StretchDIBits draws from). A bitmap
// compatible with the display takes the display's depth, one compatible with a memory
// DC the depth of the bitmap selected there (a fresh memory DC: one bit, as on Windows).
#include "winapi/display.h"
#include "winapi/palettes.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace {

const DWORD INFO_HEADER_SIZE = 40;
const DWORD CORE_HEADER_SIZE = 12;

// The shape of a DIB described by a header of 40 bytes or more, or of 12 bytes, with its
// colour table and, at 16 and 32 bits, the masks its pixels are read through.
struct DibShape {
    int32_t width = 0, height = 0;  // height > 0
    bool topDown = false;
    int32_t bits = 0;
    uint32_t stride = 0;
    DWORD compression = BI_RGB;     // BI_RLE8, BI_RLE4 and BI_BITFIELDS too
    uint32_t imageSize = 0;         // bytes of the runs of a run-length DIB
    std::vector<uint32_t> table;    // 0x00RRGGBB
    uint32_t masks[3] = {};         // red, green, blue, at 16 and 32 bits
};

bool knownBits(int32_t bits) { return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32; }

uint32_t strideOf(int32_t bits, int32_t width) { return uint32_t((int64_t(bits) * width + 31) / 32 * 4); }

// Whether a header's compression is one GDI reads: plain rows; the runs of BI_RLE8 (8
// bits) and BI_RLE4 (4 bits), bottom-up and of a stated length; bit fields at 16 and 32.
bool readableCompression(const BITMAPINFOHEADER &h)
{
    switch (h.biCompression) {
    case BI_RGB: return true;
    case BI_BITFIELDS: return h.biBitCount == 16 || h.biBitCount == 32;
    case BI_RLE8:
    case BI_RLE4:
        return h.biBitCount == (h.biCompression == BI_RLE8 ? 8 : 4) && h.biHeight > 0 && h.biSizeImage != 0;
    default: return false;
    }
}

// Reads the header, the colour table and the masks of `info`; false for a kind GDI does
// not read (unknown bit counts or compressions, a header of another size, no size). As
// GDI does, a header of more than 40 bytes is read as its first 40; the colour table
// follows the whole header, and of its colours-used entries only those the bit count can
// index are read (a table may be longer than that); the masks of BI_BITFIELDS are the
// three words after the first 40 bytes, behind a 40-byte header or inside a larger one.
// Plain rows of 16 bits are 5-5-5, of 32 bits 8-8-8.
bool readShape(const void *info, DibShape &s)
{
    DWORD size;
    std::memcpy(&size, info, 4);
    const unsigned char *table;
    uint32_t entries, entrySize;
    if (size >= INFO_HEADER_SIZE) {
        BITMAPINFOHEADER h;
        std::memcpy(&h, info, sizeof h);
        if (!readableCompression(h) || h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN ||
            !knownBits(h.biBitCount))
            return false;
        s.compression = h.biCompression;
        s.imageSize = h.biSizeImage;
        s.width = h.biWidth;
        s.height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
        s.topDown = h.biHeight < 0;
        s.bits = h.biBitCount;
        uint32_t indexes = h.biBitCount > 8 ? 0 : 1u << h.biBitCount;
        entries = h.biClrUsed ? std::min<uint32_t>(h.biClrUsed, indexes) : indexes;
        table = static_cast<const unsigned char *>(info) + size;
        entrySize = 4;
        if (h.biCompression == BI_BITFIELDS)
            std::memcpy(s.masks, static_cast<const unsigned char *>(info) + INFO_HEADER_SIZE, sizeof s.masks);
    } else if (size == CORE_HEADER_SIZE) {
        BITMAPCOREHEADER h;
        std::memcpy(&h, info, sizeof h);
        if (h.bcWidth == 0 || h.bcHeight == 0 || h.bcPlanes != 1 || !knownBits(h.bcBitCount))
            return false;
        s.width = h.bcWidth;
        s.height = h.bcHeight;
        s.bits = h.bcBitCount;
        entries = h.bcBitCount > 8 ? 0 : 1u << h.bcBitCount;
        table = static_cast<const unsigned char *>(info) + size;
        entrySize = 3;
    } else {
        return false;
    }
    if (s.compression != BI_BITFIELDS && s.bits == 16) {
        const uint32_t fiveFiveFive[3] = {0x7C00, 0x03E0, 0x001F};
        std::memcpy(s.masks, fiveFiveFive, sizeof s.masks);
    } else if (s.compression != BI_BITFIELDS && s.bits == 32) {
        const uint32_t eightEightEight[3] = {0xFF0000, 0x00FF00, 0x0000FF};
        std::memcpy(s.masks, eightEightEight, sizeof s.masks);
    }
    s.stride = strideOf(s.bits, s.width);
    s.table.resize(entries);
    for (uint32_t i = 0; i < entries; ++i) {
        const unsigned char *e = table + i * entrySize;  // blue, green, red
        s.table[i] = uint32_t(e[2]) << 16 | uint32_t(e[1]) << 8 | e[0];
    }
    return true;
}

// The channel a mask selects from a pixel value, as a byte: a mask of more than 8 bits
// gives its top 8, a narrower one is widened by repeating its top bits once below it (5
// bits abcde give abcdeabc), as GDI widens them. An empty mask gives 0.
uint32_t channel(uint32_t value, uint32_t mask)
{
    if (!mask)
        return 0;
    int shift = 0, length = 0;
    while (!(mask >> shift & 1))
        ++shift;
    while (shift + length < 32 && (mask >> (shift + length) & 1))
        ++length;
    uint32_t field = (value & mask) >> shift & (length == 32 ? 0xFFFFFFFFu : (1u << length) - 1);
    if (length >= 8)
        return field >> (length - 8);
    uint32_t wide = field << (8 - length);
    return (wide | wide >> length) & 0xFF;
}

uint32_t readPixel(const unsigned char *row, int32_t x, const DibShape &s)
{
    switch (s.bits) {
    case 24: {
        const unsigned char *p = row + size_t(x) * 3;
        return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
    case 32:
    case 16: {
        uint32_t v;
        if (s.bits == 32) {
            std::memcpy(&v, row + size_t(x) * 4, 4);
        } else {
            v = row[2 * x] | uint32_t(row[2 * x + 1]) << 8;
        }
        return channel(v, s.masks[0]) << 16 | channel(v, s.masks[1]) << 8 | channel(v, s.masks[2]);
    }
    default: {
        uint32_t perByte = 8 / uint32_t(s.bits);
        uint32_t shift = 8 - uint32_t(s.bits) * (uint32_t(x) % perByte + 1);
        uint32_t index = (row[uint32_t(x) / perByte] >> shift) & ((1u << s.bits) - 1);
        return index < s.table.size() ? s.table[index] : 0;
    }
    }
}

// Writes `colour` as pixel x of a DIB row; indexed rows take the nearest table entry.
struct PixelWriter {
    const DibShape &shape;
    std::unordered_map<uint32_t, uint32_t> indexes;

    void write(unsigned char *row, int32_t x, uint32_t colour)
    {
        switch (shape.bits) {
        case 32:
        case 24: {
            unsigned char *p = row + size_t(x) * size_t(shape.bits / 8);
            p[0] = colour & 0xFF;
            p[1] = (colour >> 8) & 0xFF;
            p[2] = (colour >> 16) & 0xFF;
            if (shape.bits == 32)
                p[3] = 0;
            return;
        }
        case 16: {
            uint32_t v = ((colour >> 19) & 31) << 10 | ((colour >> 11) & 31) << 5 | ((colour >> 3) & 31);
            row[2 * x] = v & 0xFF;
            row[2 * x + 1] = uint8_t(v >> 8);
            return;
        }
        default: {
            auto found = indexes.find(colour);
            uint32_t index;
            if (found != indexes.end()) {
                index = found->second;
            } else {
                index = gdi::nearestIndex(colour, shape.table.data(), uint32_t(shape.table.size()));
                indexes.emplace(colour, index);
            }
            uint32_t perByte = 8 / uint32_t(shape.bits);
            uint32_t shift = 8 - uint32_t(shape.bits) * (uint32_t(x) % perByte + 1);
            unsigned char &byte = row[uint32_t(x) / perByte];
            byte = uint8_t((byte & ~(((1u << shape.bits) - 1) << shift)) | index << shift);
        }
        }
    }
};

int32_t compatibleDepth(HDC dc) { return gdi::depthOf(dc); }

// Runs of a BI_RLE8 or BI_RLE4 DIB, `imageSize` bytes, read as GDI reads them, from the
// bottom row up. A pair (n > 0, v) is n pixels of index v (BI_RLE4: its two nibbles by
// turns); (0, 0) ends the line, (0, 1) the bitmap, (0, 2, dx, dy) moves right and up, and
// (0, n >= 3) gives n indexes one by one (bytes, or nibbles two to a byte), padded to an
// even number of bytes. Pixels past a row's end are dropped and pixels never reached
// keep what the bitmap holds; the runs end at the end of the data or above the top row.
template <typename Put>
void readRuns(const unsigned char *in, const DibShape &s, Put put)
{
    const bool nibbles = s.compression == BI_RLE4;
    const uint64_t length = s.imageSize;
    uint64_t at = 0;
    int64_t x = 0, row = 0;
    auto pixel = [&](uint32_t index) {
        if (x < s.width)
            put(int32_t(s.height - 1 - row), int32_t(x), index);
        ++x;
    };
    while (at + 2 <= length && row < s.height) {
        uint32_t count = in[at], value = in[at + 1];
        at += 2;
        if (count) {
            for (uint32_t i = 0; i < count; ++i)
                pixel(nibbles ? (i % 2 ? value & 15 : value >> 4) : value);
        } else if (value == 0) {
            x = 0;
            ++row;
        } else if (value == 1) {
            return;
        } else if (value == 2) {
            if (at + 2 > length)
                return;
            x += in[at];
            row += in[at + 1];
            at += 2;
        } else {
            uint64_t bytes = nibbles ? (value + 1) / 2 : value;
            if (at + bytes > length)
                return;
            for (uint32_t i = 0; i < value; ++i)
                pixel(nibbles ? (i % 2 ? in[at + i / 2] & 15 : in[at + i / 2] >> 4) : in[at + i]);
            at += (bytes + 1) / 2 * 2;
        }
    }
}

// Every pixel of a DIB with the shape and bits given, as GDI reads it: put(y, x, colour)
// with y counted from the top row. Runs give only the pixels they reach.
template <typename Put>
void forEachPixel(const DibShape &shape, const void *bits, Put put)
{
    auto *in = static_cast<const unsigned char *>(bits);
    if (shape.compression == BI_RLE8 || shape.compression == BI_RLE4) {
        readRuns(in, shape, [&](int32_t y, int32_t x, uint32_t index) {
            put(y, x, index < shape.table.size() ? shape.table[index] : 0);
        });
        return;
    }
    for (int32_t y = 0; y < shape.height; ++y) {
        const unsigned char *row = in + size_t(shape.topDown ? y : shape.height - 1 - y) * shape.stride;
        for (int32_t x = 0; x < shape.width; ++x)
            put(y, x, readPixel(row, x, shape));
    }
}

// gdi::showable for one depth, remembered per colour: a palette display searches its
// palette once for each colour of a call, not once for each pixel.
struct Showable {
    int32_t depth;
    std::unordered_map<uint32_t, uint32_t> seen;
    uint32_t operator()(uint32_t colour)
    {
        if (depth >= 24)
            return colour & 0xFFFFFFu;
        auto found = seen.find(colour);
        if (found != seen.end())
            return found->second;
        uint32_t shown = gdi::showable(colour, depth);
        seen.emplace(colour, shown);
        return shown;
    }
};

}

QRV_WIN32_API HBITMAP WINAPI CreateCompatibleBitmap(HDC dc, int width, int height)
{
    if (!gdi::dcOf(dc) || width < 0 || height < 0 || gdi::injectedFailure("CreateCompatibleBitmap"))
        return nullptr;
    // No size at all: Windows hands out its stock 1 x 1 monochrome bitmap.
    if (width == 0 || height == 0)
        return reinterpret_cast<HBITMAP>(gdi::sharedStockBitmap());
    return reinterpret_cast<HBITMAP>(gdi::newDeviceBitmap(width, height, compatibleDepth(dc)));
}

QRV_WIN32_API int WINAPI GetObjectA(HGDIOBJ object, int size, LPVOID out)
{
    if (gdi::Bitmap *b = gdi::bitmapOf(object)) {
        if (!out)
            return int(sizeof(BITMAP));
        if (size < int(sizeof(BITMAP)))
            return 0;
        BITMAP m;
        std::memset(&m, 0, sizeof m);
        m.bmWidth = b->surface.width;
        m.bmHeight = b->surface.height;
        m.bmWidthBytes = LONG((int64_t(b->surface.width) * b->depth + 15) / 16 * 2);
        m.bmPlanes = 1;
        m.bmBitsPixel = WORD(b->depth);
        m.bmBits = b->section ? b->owned : nullptr;
        std::memcpy(out, &m, sizeof m);
        return int(sizeof m);
    }
    if (gdi::Palette *p = gdi::paletteOf(object)) {
        if (!out)
            return int(sizeof(WORD));
        if (size < int(sizeof(WORD)))
            return 0;
        WORD count = WORD(p->entries.size());
        std::memcpy(out, &count, sizeof count);
        return int(sizeof count);
    }
    return 0;
}

// SRCCOPY only. What lies outside either surface is left out; what the target keeps of
// each colour depends on its depth, and the display shows its own colours at its depth.
QRV_WIN32_API BOOL WINAPI BitBlt(HDC target, int x, int y, int width, int height, HDC source, int sx, int sy,
                                 DWORD rop)
{
    const gdi::Surface *to = gdi::surfaceOf(target), *from = gdi::surfaceOf(source);
    if (!to || !from || rop != SRCCOPY || gdi::injectedFailure("BitBlt"))
        return FALSE;
    Showable toTarget{gdi::depthOf(target), {}};
    // The display shows each colour at its own depth; a bitmap holds what it can show.
    Showable fromSource{gdi::dcOf(source)->display ? gdi::depthOf(source) : 32, {}};
    // Rows are copied through a buffer, so a surface may be copied onto itself.
    std::vector<std::vector<uint32_t>> rows;
    int64_t x0 = std::max<int64_t>({0, x, int64_t(x) - sx}), y0 = std::max<int64_t>({0, y, int64_t(y) - sy});
    int64_t x1 = std::min<int64_t>({int64_t(x) + std::max(width, 0), to->width, int64_t(x) - sx + from->width});
    int64_t y1 = std::min<int64_t>({int64_t(y) + std::max(height, 0), to->height, int64_t(y) - sy + from->height});
    for (int64_t ty = y0; ty < y1; ++ty) {
        const uint32_t *in = from->row(int32_t(ty - y + sy));
        std::vector<uint32_t> copied(size_t(std::max<int64_t>(x1 - x0, 0)));
        for (int64_t tx = x0; tx < x1; ++tx) {
            copied[size_t(tx - x0)] = toTarget(fromSource(in[tx - x + sx]));
        }
        rows.push_back(std::move(copied));
    }
    for (int64_t ty = y0; ty < y1; ++ty)
        std::copy(rows[size_t(ty - y0)].begin(), rows[size_t(ty - y0)].end(), to->row(int32_t(ty)) + x0);
    return TRUE;
}

// Without bits: completes the header (a bit count of 0 asks for the bitmap's own format,
// as Windows gives it: bit fields at 16 and 32 bits) and the colour table. With bits:
// the scan lines start.. of the DIB, counted from its bottom row for a bottom-up DIB.
// A bitmap still selected into a DC is refused, as Windows requires.
QRV_WIN32_API int WINAPI GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, BITMAPINFO *info,
                                   UINT usage)
{
    gdi::Bitmap *b = gdi::bitmapOf(bitmap);
    if (!gdi::dcOf(dc) || !b || b->stock || b->selectedInto || !info || usage != DIB_RGB_COLORS ||
        info->bmiHeader.biSize < INFO_HEADER_SIZE || gdi::injectedFailure("GetDIBits"))
        return 0;
    BITMAPINFOHEADER &h = info->bmiHeader;
    if (h.biBitCount == 0) {
        if (bits)
            return 0;
        h.biWidth = b->surface.width;
        h.biHeight = b->surface.height;
        h.biPlanes = 1;
        h.biBitCount = WORD(b->depth);
        h.biCompression = b->depth == 16 || b->depth == 32 ? BI_BITFIELDS : BI_RGB;
        h.biSizeImage = strideOf(b->depth, b->surface.width) * uint32_t(b->surface.height);
        return 1;
    }
    if (h.biCompression != BI_RGB || !knownBits(h.biBitCount) || h.biWidth <= 0 || h.biHeight == 0 ||
        h.biHeight == INT32_MIN || h.biWidth > 0x8000 || h.biHeight > 0x8000 || h.biHeight < -0x8000)
        return 0;
    DibShape shape;
    shape.width = h.biWidth;
    shape.height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    shape.topDown = h.biHeight < 0;
    shape.bits = h.biBitCount;
    shape.stride = strideOf(shape.bits, shape.width);
    h.biSizeImage = shape.stride * uint32_t(shape.height);
    if (shape.bits <= 8) {
        uint32_t table[256];
        uint32_t count = gdi::paletteTable(dc, shape.bits, table);
        shape.table.assign(table, table + count);
        for (uint32_t i = 0; i < count; ++i)
            info->bmiColors[i] = RGBQUAD{BYTE(table[i]), BYTE(table[i] >> 8), BYTE(table[i] >> 16), 0};
    }
    if (!bits)
        return 1;
    PixelWriter writer{shape, {}};
    int copied = 0;
    auto *out = static_cast<unsigned char *>(bits);
    for (uint64_t m = 0; m < lines; ++m) {
        uint64_t scan = uint64_t(start) + m;
        if (scan >= uint64_t(shape.height))
            break;
        int64_t y = shape.topDown ? int64_t(scan) : shape.height - 1 - int64_t(scan);
        if (y >= b->surface.height)
            continue;
        unsigned char *row = out + m * shape.stride;
        const uint32_t *in = b->surface.row(int32_t(y));
        for (int32_t x = 0; x < shape.width && x < b->surface.width; ++x)
            writer.write(row, x, in[x] & 0xFFFFFFu);
        ++copied;
    }
    return copied;
}

// A bitmap compatible with `dc`, its pixels from the DIB when CBM_INIT asks for them.
QRV_WIN32_API HBITMAP WINAPI CreateDIBitmap(HDC dc, const BITMAPINFOHEADER *header, DWORD init, LPCVOID bits,
                                            const BITMAPINFO *info, UINT usage)
{
    DibShape size;
    if (!gdi::dcOf(dc) || !header || !readShape(header, size) || gdi::injectedFailure("CreateDIBitmap"))
        return nullptr;
    DibShape shape;
    bool fill = (init & CBM_INIT) != 0;
    if (fill && (!bits || !info || usage != DIB_RGB_COLORS || !readShape(info, shape)))
        return nullptr;
    int32_t depth = compatibleDepth(dc);
    gdi::Bitmap *b = gdi::newDeviceBitmap(size.width, size.height, depth);
    if (!b)
        return nullptr;
    if (fill) {
        Showable shown{depth, {}};
        forEachPixel(shape, bits, [&](int32_t y, int32_t x, uint32_t colour) {
            if (y < b->surface.height && x < b->surface.width)
                b->surface.row(y)[x] = shown(colour);
        });
    }
    return reinterpret_cast<HBITMAP>(b);
}

bool gdi::readDib(const void *info, const void *bits, DibImage &image)
{
    DibShape shape;
    if (!info || !bits || !readShape(info, shape))
        return false;
    image.width = shape.width;
    image.height = shape.height;
    image.words.assign(size_t(shape.width) * size_t(shape.height), 0);
    image.given.assign(image.words.size(), 0);
    forEachPixel(shape, bits, [&](int32_t y, int32_t x, uint32_t colour) {
        size_t at = size_t(y) * size_t(shape.width) + size_t(x);
        image.words[at] = colour;
        image.given[at] = 1;
    });
    return true;
}

QRV_WIN32_API BOOL WINAPI IsRectEmpty(const RECT *rect)
{
    return !rect || rect->right <= rect->left || rect->bottom <= rect->top;
}
