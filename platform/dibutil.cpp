// DIBUTIL: header arithmetic of packed DIBs, device bitmaps to packed DIBs and back, the
// screen photographed into a device bitmap, and a snapshot of the system palette.
#include "platform/dibutil.h"

#include <string.h>

namespace {

const DWORD CORE_HEADER_SIZE = 12;
const DWORD INFO_HEADER_SIZE = 40;
const DWORD V4_HEADER_SIZE = 108;
const DWORD V5_HEADER_SIZE = 124;
const WORD LOGPALETTE_VERSION = 0x300;

DWORD headerSize(const void *header) { return *(const DWORD *)header; }

// Bytes of one row of `bits` bits per pixel, padded to whole 32-bit words.
uint64_t rowBytes(uint64_t bitCount, uint64_t width) { return (bitCount * width + 31) / 32 * 4; }

// What DibFitsBlock asks of a whole DIB beyond layoutOf.
struct Layout {
    uint32_t headerSize;
    unsigned bits;
};

// Reads where the parts of the DIB lie and whether all of them are inside the block:
//  - the 12-byte core header: 1, 4, 8 or 24 bits, a table of 3-byte entries;
//  - the 40-byte header and its larger forms of 108 and 124 bytes: BI_RGB rows of 1, 2,
//    4, 8, 16, 24 or 32 bits; BI_BITFIELDS rows of 16 or 32 bits, whose three masks follow
//    a 40-byte header and lie inside the larger ones; BI_RLE8 (8 bits) and BI_RLE4 (4
//    bits) runs, bottom-up and of the header's image size, which must be set. A table of
//    4-byte entries, colours-used of them, or 2^bits up to 8 bits when that is 0.
// Any other header size or compression, or a bit count that does not go with it, is no
// DIB. The header's fields are read only once the block is known to hold them.
bool layoutOf(const void *header, uint64_t blockSize, Layout *out)
{
    if (!header || blockSize < 4)
        return false;
    const uint32_t size = headerSize(header);
    if (blockSize < size)
        return false;
    uint64_t width, height, table, masks = 0, image = 0;
    unsigned bits;
    uint32_t compression = BI_RGB;
    if (size == CORE_HEADER_SIZE) {
        const BITMAPCOREHEADER *h = (const BITMAPCOREHEADER *)header;
        bits = h->bcBitCount;
        if (h->bcWidth == 0 || h->bcHeight == 0 || h->bcPlanes != 1 ||
            !(bits == 1 || bits == 4 || bits == 8 || bits == 24))
            return false;
        width = h->bcWidth;
        height = h->bcHeight;
        table = bits <= 8 ? (uint64_t)3 << bits : 0;
    } else if (size == INFO_HEADER_SIZE || size == V4_HEADER_SIZE || size == V5_HEADER_SIZE) {
        const BITMAPINFOHEADER *h = (const BITMAPINFOHEADER *)header;
        bits = h->biBitCount;
        compression = h->biCompression;
        if (h->biWidth <= 0 || h->biHeight == 0 || h->biPlanes != 1)
            return false;
        switch (compression) {
        case BI_RGB:
            if (!(bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32))
                return false;
            break;
        case BI_BITFIELDS:
            if (bits != 16 && bits != 32)
                return false;
            if (size == INFO_HEADER_SIZE)
                masks = 3 * 4;
            break;
        case BI_RLE8:
        case BI_RLE4:
            // Run-length rows have no length of their own: the header's image size gives it.
            if (bits != (compression == BI_RLE8 ? 8u : 4u) || h->biHeight < 0 || h->biSizeImage == 0)
                return false;
            image = h->biSizeImage;
            break;
        default:
            return false;
        }
        width = (uint64_t)h->biWidth;
        height = h->biHeight < 0 ? (uint64_t)(-(int64_t)h->biHeight) : (uint64_t)h->biHeight;
        uint64_t entries = h->biClrUsed ? h->biClrUsed : bits <= 8 ? (uint64_t)1 << bits : 0;
        table = entries * 4;
    } else {
        return false;
    }
    if (compression == BI_RGB || compression == BI_BITFIELDS) {
        uint64_t rows = rowBytes(bits, width);  // below 2^37
        if (rows > blockSize / height)
            return false;
        image = rows * height;
    }
    out->headerSize = size;
    out->bits = bits;
    // The table is below 2^35 bytes and the image no larger than the block: no sum wraps.
    uint64_t bitsOffset = size + masks + table;
    return bitsOffset <= blockSize && image <= blockSize - bitsOffset;
}

// Asks the display driver for a device context, as the screenshot code does everywhere.
HDC openDisplay() { return CreateDCA("DISPLAY", 0, 0, 0); }

}

uint32_t DibColorCount(const void *header)
{
    unsigned bits;
    if (headerSize(header) == INFO_HEADER_SIZE) {
        const BITMAPINFOHEADER *h = (const BITMAPINFOHEADER *)header;
        if (h->biClrUsed != 0)
            return h->biClrUsed;
        bits = h->biBitCount;
    } else {
        bits = ((const BITMAPCOREHEADER *)header)->bcBitCount;
    }
    switch (bits) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

uint64_t DibColorTableSize(const void *header)
{
    return (uint64_t)DibColorCount(header) * (headerSize(header) == INFO_HEADER_SIZE ? 4 : 3);
}

unsigned char *DibPixelBits(void *header)
{
    uint32_t masks = 0;
    if (headerSize(header) == INFO_HEADER_SIZE && ((const BITMAPINFOHEADER *)header)->biCompression == BI_BITFIELDS)
        masks = 3 * 4;
    return (unsigned char *)header + headerSize(header) + masks + (size_t)DibColorTableSize(header);
}

bool DibFitsBlock(const void *header, uint64_t blockSize)
{
    // DibPixelBits knows the 12- and 40-byte headers only, and GDI no 2-bit rows.
    Layout layout;
    return layoutOf(header, blockSize, &layout) && layout.headerSize != V4_HEADER_SIZE &&
           layout.headerSize != V5_HEADER_SIZE && layout.bits != 2;
}

bool DibIsWhole(const void *header, uint64_t blockSize)
{
    Layout layout;
    return layoutOf(header, blockSize, &layout);
}

uint32_t ScreenColorCount(HDC dc)
{
    unsigned exponent = (unsigned)(GetDeviceCaps(dc, PLANES) * GetDeviceCaps(dc, BITSPIXEL)) % 32;
    return (uint32_t)1 << exponent;  // never 0
}

HBITMAP CaptureScreenBitmap(const RECT *rect)
{
    if (!rect || IsRectEmpty(rect))
        return 0;
    HDC display = openDisplay();
    HDC memory = display ? CreateCompatibleDC(display) : 0;
    HBITMAP bitmap = 0;
    if (memory) {
        LONG left = rect->left < 0 ? 0 : rect->left;
        LONG top = rect->top < 0 ? 0 : rect->top;
        LONG right = rect->right, bottom = rect->bottom;
        LONG screenWidth = GetDeviceCaps(display, HORZRES), screenHeight = GetDeviceCaps(display, VERTRES);
        if (right > screenWidth)
            right = screenWidth;
        if (bottom > screenHeight)
            bottom = screenHeight;
        // A rectangle wholly off the display leaves nothing to photograph; asking for a
        // bitmap of no size would give the stock 1 × 1 bitmap instead of none.
        if (right > left && bottom > top)
            bitmap = CreateCompatibleBitmap(display, right - left, bottom - top);
        if (bitmap) {
            HGDIOBJ previous = SelectObject(memory, bitmap);
            BOOL copied = previous && BitBlt(memory, 0, 0, right - left, bottom - top, display, left, top, SRCCOPY);
            if (previous)
                SelectObject(memory, previous);
            if (!copied) {
                DeleteObject(bitmap);
                bitmap = 0;
            }
        }
    }
    if (memory)
        DeleteDC(memory);
    if (display)
        DeleteDC(display);
    return bitmap;
}

HPALETTE SystemPaletteSnapshot(void)
{
    HDC screen = GetDC(0);
    if (!screen)
        return 0;
    uint32_t n = ScreenColorCount(screen);
    uint64_t bytes = 4 * (uint64_t)n + 8;
    HGLOBAL block = bytes <= 0x7FFFFFFF ? GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, (SIZE_T)bytes) : 0;
    HPALETTE palette = 0;
    if (block) {
        LOGPALETTE *record = (LOGPALETTE *)GlobalLock(block);
        if (record) {
            record->palVersion = LOGPALETTE_VERSION;
            record->palNumEntries = (WORD)n;  // wraps: 0 for 16- and 24-bit screens
            GetSystemPaletteEntries(screen, 0, n, record->palPalEntry);
            palette = CreatePalette(record);
            GlobalUnlock(block);
        }
        GlobalFree(block);
    }
    ReleaseDC(0, screen);
    return palette;
}

HGLOBAL DeviceBitmapToDib(HBITMAP bitmap, HPALETTE palette)
{
    BITMAP described;
    if (!bitmap || GetObjectA(bitmap, sizeof described, &described) != (int)sizeof described)
        return 0;
    if (!palette)
        palette = (HPALETTE)GetStockObject(DEFAULT_PALETTE);
    if (described.bmWidth <= 0 || described.bmHeight <= 0)
        return 0;

    int depth = described.bmPlanes * described.bmBitsPixel;
    BITMAPINFOHEADER header;
    memset(&header, 0, sizeof header);
    header.biSize = INFO_HEADER_SIZE;
    header.biWidth = described.bmWidth;
    header.biHeight = described.bmHeight;
    header.biPlanes = 1;
    header.biBitCount = depth <= 1 ? 1 : depth <= 4 ? 4 : depth <= 8 ? 8 : 24;
    header.biCompression = BI_RGB;

    HDC screen = GetDC(0);
    if (!screen)
        return 0;
    HPALETTE previous = SelectPalette(screen, palette, FALSE);
    RealizePalette(screen);

    // Our own header: at most 256 entries of 4 bytes.
    HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, (SIZE_T)(INFO_HEADER_SIZE + DibColorTableSize(&header)));
    BITMAPINFOHEADER *locked = dib ? (BITMAPINFOHEADER *)GlobalLock(dib) : 0;
    if (locked) {
        *locked = header;
        GetDIBits(screen, bitmap, 0, (UINT)header.biHeight, 0, (BITMAPINFO *)locked, DIB_RGB_COLORS);
        // Some drivers answer a deep bitmap with bit fields; the rows asked for here are
        // always plain BI_RGB, so ask for them that way.
        if (locked->biCompression != BI_RGB || locked->biBitCount != header.biBitCount) {
            locked->biCompression = BI_RGB;
            locked->biBitCount = header.biBitCount;
            locked->biSizeImage = 0;
        }
        if (locked->biBitCount <= 8 && locked->biClrUsed > (1u << locked->biBitCount))
            locked->biClrUsed = 0;
        header = *locked;
        GlobalUnlock(dib);
    } else if (dib) {
        GlobalFree(dib);
        dib = 0;
    }

    if (dib) {
        uint64_t image = rowBytes(header.biBitCount, (uint64_t)header.biWidth) * (uint64_t)header.biHeight;
        if (header.biSizeImage < image)  // 0, or too small for the rows GetDIBits writes
            header.biSizeImage = (DWORD)image;
        uint64_t total = INFO_HEADER_SIZE + DibColorTableSize(&header) + header.biSizeImage;
        HGLOBAL grown = image <= 0x7FFFFFFF && total <= 0x7FFFFFFF
                            ? GlobalReAlloc(dib, (SIZE_T)total, GMEM_MOVEABLE)
                            : 0;
        if (!grown) {
            GlobalFree(dib);
            dib = 0;
        } else {
            dib = grown;
            locked = (BITMAPINFOHEADER *)GlobalLock(dib);
            bool filled = false;
            if (locked) {
                *locked = header;
                filled = GetDIBits(screen, bitmap, 0, (UINT)header.biHeight, DibPixelBits(locked),
                                   (BITMAPINFO *)locked, DIB_RGB_COLORS) != 0;
                GlobalUnlock(dib);
            }
            if (!filled) {
                GlobalFree(dib);
                dib = 0;
            }
        }
    }

    SelectPalette(screen, previous, TRUE);
    RealizePalette(screen);
    ReleaseDC(0, screen);
    return dib;
}

HGLOBAL ScreenCaptureToDib(const RECT *rect)
{
    HBITMAP bitmap = CaptureScreenBitmap(rect);
    if (!bitmap)
        return 0;
    HPALETTE palette = SystemPaletteSnapshot();
    HGLOBAL dib = DeviceBitmapToDib(bitmap, palette);
    if (palette)
        DeleteObject(palette);
    DeleteObject(bitmap);
    return dib;
}

HBITMAP DibToDeviceBitmap(HGLOBAL dib, HPALETTE palette)
{
    if (!dib)
        return 0;
    void *header = GlobalLock(dib);
    if (!header)
        return 0;
    // Only a block that holds a whole packed DIB is read; anything else gives none.
    if (!DibFitsBlock(header, GlobalSize(dib))) {
        GlobalUnlock(dib);
        return 0;
    }
    unsigned char *bits = DibPixelBits(header);
    HDC screen = GetDC(0);
    if (!screen) {
        GlobalUnlock(dib);
        return 0;
    }
    HPALETTE previous = palette ? SelectPalette(screen, palette, FALSE) : 0;
    RealizePalette(screen);
    HBITMAP bitmap = CreateDIBitmap(screen, (const BITMAPINFOHEADER *)header, CBM_INIT, bits,
                                    (const BITMAPINFO *)header, DIB_RGB_COLORS);
    if (palette)
        SelectPalette(screen, previous, FALSE);
    ReleaseDC(0, screen);
    GlobalUnlock(dib);
    return bitmap;
}
