// GDI device contexts and bitmaps: memory DCs, DIB sections, selection, deletion, and
// StretchDIBits into 32-bit surfaces; the colour rules every drawing function shares.
#include "winapi/display.h"
#include "winapi/gdi_draw.h"
#include "winapi/state.h"
#include "winapi/testing.h"

#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <map>
#include <set>
#include <string>

namespace {

// The live DCs. A handle is the object's address, and dcOf takes it for a DC only while that
// address is in this set, so a stale handle is compared but never followed. Bitmaps and palettes
// below work the same way. Being a local static, the set is built on first use, whatever the order
// of static initialisers elsewhere.
std::set<gdi::DC *> &dcs()
{
    static std::set<gdi::DC *> all;
    return all;
}

std::set<gdi::Bitmap *> &bitmaps()
{
    static std::set<gdi::Bitmap *> all;
    return all;
}

// The stock bitmap is shared by every memory DC and never deleted.
gdi::Bitmap *stockBitmap()
{
    // Kept out of bitmaps(), so live counts leave it out and bitmapOf has to test for it
    // separately. Its pixel is static memory and `owned` stays null. With a bitCount of 1,
    // surfaceOf refuses it, so a new memory DC has nothing to draw on until a 32-bit bitmap is
    // selected.
    static gdi::Bitmap *stock = [] {
        static unsigned char pixel[4];
        auto *b = new gdi::Bitmap;
        b->surface = gdi::topDownSurface(pixel, 1, 1, 1);
        b->stock = true;
        b->depth = 1;
        return b;
    }();
    return stock;
}

std::set<gdi::Palette *> &palettes()
{
    static std::set<gdi::Palette *> all;
    return all;
}

HBITMAP handleOf(gdi::Bitmap *b) { return reinterpret_cast<HBITMAP>(b); }

// Bitmaps larger than this are refused, as a real driver refuses what it cannot hold.
const int64_t MAX_BITMAP_PIXELS = int64_t(1) << 26;

// Takes over `owned`, which DeleteObject hands to std::free: it must come from calloc or malloc,
// or be null.
gdi::Bitmap *newBitmap(const gdi::Surface &surface, unsigned char *owned)
{
    auto *b = new gdi::Bitmap;
    b->surface = surface;
    b->owned = owned;
    bitmaps().insert(b);
    return b;
}

}

namespace gdi {

DC *dcOf(HDC dc)
{
    auto *d = reinterpret_cast<DC *>(dc);
    return dcs().count(d) ? d : nullptr;
}

// The DC must have been made with new, since removeDC deletes it.
HDC addDC(DC *dc)
{
    dcs().insert(dc);
    return reinterpret_cast<HDC>(dc);
}

// Expects a live DC and does not check. The drawing state is dropped while the handle still stands
// for a DC. The selected bitmap outlives the DC; clearing its selectedInto lets it be selected
// elsewhere or deleted.
void removeDC(DC *dc)
{
    forgetDrawingState(reinterpret_cast<HDC>(dc));
    if (dc->selected && !dc->selected->stock)
        dc->selected->selectedInto = nullptr;
    dcs().erase(dc);
    delete dc;
}

Bitmap *bitmapOf(HGDIOBJ object)
{
    auto *b = static_cast<Bitmap *>(object);
    if (b == stockBitmap())
        return b;
    return bitmaps().count(b) ? b : nullptr;
}

Bitmap *sharedStockBitmap() { return stockBitmap(); }

// Not entered in palettes(), so it is missing from the live count, and paletteOf compares against
// it before searching the table.
Palette *stockPalette()
{
    static Palette *stock = [] {
        auto *p = new Palette;
        p->entries.assign(qrvwinStaticColours(), qrvwinStaticColours() + 20);
        p->stock = true;
        return p;
    }();
    return stock;
}

Palette *paletteOf(HGDIOBJ object)
{
    auto *p = static_cast<Palette *>(object);
    if (p && p == stockPalette())
        return p;
    return palettes().count(p) ? p : nullptr;
}

const Surface *surfaceOf(HDC dc)
{
    DC *d = dcOf(dc);
    // A display DC answers with the display's surface whatever bitmap it holds, so this test comes
    // before those on the selection.
    if (d && d->display)
        return &qrvwinDisplay().surface;
    if (!d || !d->selected || d->selected->surface.bitCount != 32)
        return nullptr;
    return &d->selected->surface;
}

// The depth reported, not the storage: a 16-bit device bitmap answers 16 although its surface
// holds 32-bit words. A dead handle gives 0, a DC without a bitmap 1.
int32_t depthOf(HDC dc)
{
    DC *d = dcOf(dc);
    if (!d)
        return 0;
    if (d->display)
        return qrvwinDisplay().depth();
    return d->selected ? d->selected->depth : 1;
}

Bitmap *newDeviceBitmap(int32_t width, int32_t height, int32_t depth)
{
    // The product is taken in 64 bits, since 65536 x 65536 would wrap to 0 in 32 and pass. The
    // limit is inclusive: 8192 x 8192 is exactly 1 << 26 pixels, or 256 MiB at four bytes each.
    if (width <= 0 || height <= 0 || int64_t(width) * height > MAX_BITMAP_PIXELS)
        return nullptr;
    auto *memory = static_cast<unsigned char *>(std::calloc(size_t(width) * size_t(height), 4));
    if (!memory)
        return nullptr;
    Bitmap *b = newBitmap(topDownSurface(memory, width, height), memory);
    b->depth = depth;
    return b;
}

uint32_t nearestIndex(uint32_t colour, const uint32_t *table, uint32_t count)
{
    uint32_t best = 0;
    int64_t bestDistance = INT64_MAX;
    for (uint32_t i = 0; i < count; ++i) {
        int64_t dr = int64_t((colour >> 16) & 0xFF) - ((table[i] >> 16) & 0xFF);
        int64_t dg = int64_t((colour >> 8) & 0xFF) - ((table[i] >> 8) & 0xFF);
        int64_t db = int64_t(colour & 0xFF) - (table[i] & 0xFF);
        int64_t distance = dr * dr + dg * dg + db * db;
        // Strictly less, so that the first of several equally near entries wins.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

uint32_t showable(uint32_t colour, int32_t depth)
{
    colour &= 0xFFFFFFu;
    if (depth >= 24)
        return colour;
    if (depth == 16) {
        uint32_t out = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
            // Keeps the top five bits of a channel and repeats their upper three in the low bits,
            // so that full intensity stays full: 0xFF gives 0xF8 | 0x07 = 0xFF, and 0x87 gives
            // 0x80 | 0x04 = 0x84. Applying it again changes nothing.
            uint32_t c = (colour >> shift) & 0xF8;
            out |= (c | c >> 5) << shift;
        }
        return out;
    }
    if (depth <= 1) {
        static const uint32_t mono[2] = {0x000000, 0xFFFFFF};
        // Mid grey falls just on the white side: 0x808080 is 3 * 128² = 49152 from black and 3 *
        // 127² = 48387 from white, while 0x7F7F7F goes to black.
        return mono[nearestIndex(colour, mono, 2)];
    }
    // Built anew on each call, so a change to the system palette counts from the next colour on.
    uint32_t table[256];
    uint32_t count = depth <= 4 ? 16 : 256;
    const PALETTEENTRY *p = qrvwinDisplay().systemPalette;
    for (uint32_t i = 0; i < count; ++i)
        table[i] = uint32_t(p[i].peRed) << 16 | uint32_t(p[i].peGreen) << 8 | p[i].peBlue;
    return table[nearestIndex(colour, table, count)];
}

bool injectedFailure(const char *function) { return qrvwinInjectedFailure(function); }

}

QRV_WIN32_API HDC WINAPI CreateCompatibleDC(HDC)
{
    if (gdi::injectedFailure("CreateCompatibleDC"))
        return nullptr;
    auto *d = new gdi::DC;
    // The stock bitmap never records a DC in selectedInto, which is why any number of DCs can hold
    // it at once.
    d->selected = stockBitmap();
    return gdi::addDC(d);
}

// Screen DCs are given back with ReleaseDC, never deleted.
QRV_WIN32_API BOOL WINAPI DeleteDC(HDC dc)
{
    gdi::DC *d = gdi::dcOf(dc);
    if (!d || d->screen)
        return FALSE;
    gdi::removeDC(d);
    return TRUE;
}

QRV_WIN32_API HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ object)
{
    bool drawingObject;
    // The flag, not the returned handle, tells whether the object was dealt with there; only when
    // it is false is the object looked up as a bitmap.
    HGDIOBJ previousObject = gdi::selectDrawingObject(dc, object, &drawingObject);
    if (drawingObject)
        return previousObject;
    gdi::DC *d = gdi::dcOf(dc);
    gdi::Bitmap *b = gdi::bitmapOf(object);
    // A bitmap can be selected into one DC at a time.
    if (!d || !b || (!b->stock && b->selectedInto && b->selectedInto != dc))
        return nullptr;
    // The old bitmap is released before the new one is marked. Selecting the bitmap the DC already
    // holds depends on this order: the other way round, its selectedInto would end up null and
    // DeleteObject would free it while still in use.
    gdi::Bitmap *previous = d->selected;
    if (previous && !previous->stock)
        previous->selectedInto = nullptr;
    d->selected = b;
    if (!b->stock)
        b->selectedInto = dc;
    return handleOf(previous);
}

// Brushes and pens (gdi_draw.cpp), palettes and bitmaps; neither a stock object nor one
// still selected into a DC is deleted.
QRV_WIN32_API BOOL WINAPI DeleteObject(HGDIOBJ object)
{
    bool drawingObject;
    BOOL deleted = gdi::deleteDrawingObject(object, &drawingObject);
    if (drawingObject)
        return deleted;
    if (gdi::Palette *p = gdi::paletteOf(object)) {
        if (p->stock)
            return FALSE;
        // A palette has no selectedInto, so every live DC is asked whether it holds this one.
        for (gdi::DC *d : dcs())
            if (d->palette == p)
                return FALSE;
        palettes().erase(p);
        delete p;
        return TRUE;
    }
    gdi::Bitmap *b = gdi::bitmapOf(object);
    // The stock bitmap is never deleted; a selected bitmap cannot be.
    if (!b || b->stock || b->selectedInto)
        return FALSE;
    bitmaps().erase(b);
    std::free(b->owned);
    delete b;
    return TRUE;
}

QRV_WIN32_API BOOL WINAPI GdiFlush(void) { return TRUE; }

QRV_WIN32_API HBITMAP WINAPI CreateDIBSection(HDC, const BITMAPINFO *info, UINT usage, void **bits, HANDLE section,
                                              DWORD)
{
    // Cleared before any check, so each refusal below leaves the caller with a null pointer.
    if (bits)
        *bits = nullptr;
    if (!info || usage != DIB_RGB_COLORS || section || gdi::injectedFailure("CreateDIBSection"))
        return nullptr;
    const BITMAPINFOHEADER &h = info->bmiHeader;
    // Sides of at most 32767 keep rowBytes within 131068 and make negating biHeight harmless. The
    // whole size can still exceed INT32_MAX, hence the size_t product below.
    if (h.biBitCount != 32 || h.biCompression != BI_RGB || h.biWidth <= 0 || h.biHeight == 0 ||
        h.biWidth > 0x7FFF || h.biHeight > 0x7FFF || h.biHeight < -0x7FFF)
        return nullptr;
    int32_t width = h.biWidth, height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    int32_t rowBytes = width * 4;
    size_t bytes = static_cast<size_t>(rowBytes) * static_cast<size_t>(height);
    auto *memory = static_cast<unsigned char *>(std::calloc(1, bytes));
    if (!memory)
        return nullptr;
    gdi::Surface s = gdi::topDownSurface(memory, width, height);
    if (h.biHeight > 0) {  // bottom-up: the top row is the last in memory
        // For 2 x 3 pixels rowBytes is 8, so top is memory + 16 and row(2) is top - 16, the start
        // of memory.
        s.top = memory + static_cast<size_t>(rowBytes) * static_cast<size_t>(height - 1);
        s.stride = rowBytes;
    }
    // The caller gets the start of the memory, not the top row: in a bottom-up section that is the
    // bottom row.
    if (bits)
        *bits = memory;
    gdi::Bitmap *b = newBitmap(s, memory);
    b->section = true;
    return handleOf(b);
}

// Returns the number of target rows left after clipping to the surface's height, not the number of
// source rows; 0 also stands for a refused call.
QRV_WIN32_API int WINAPI StretchDIBits(HDC dc, int xDest, int yDest, int wDest, int hDest, int xSrc, int ySrc,
                                       int wSrc, int hSrc, const void *bits, const BITMAPINFO *info, UINT usage,
                                       DWORD rop)
{
    const gdi::Surface *target = gdi::surfaceOf(dc);
    if (!target || !bits || !info || usage != DIB_RGB_COLORS || rop != SRCCOPY)
        return 0;
    if (wDest <= 0 || hDest <= 0 || wSrc <= 0 || hSrc <= 0)
        return 0;  // mirroring is not modelled
    const BITMAPINFOHEADER &h = info->bmiHeader;
    // Plain 32-bit rows, which every copy of a picture is drawn from, are copied word for
    // word; every other DIB is read as GDI reads it first.
    const bool plain32 = h.biSize >= sizeof(BITMAPINFOHEADER) && h.biBitCount == 32 && h.biCompression == BI_RGB &&
                         h.biWidth > 0 && h.biHeight != 0 && h.biHeight != INT32_MIN;
    // Filled only when the DIB is not plain32; `words` and `given` are not consulted otherwise.
    gdi::DibImage image;
    int64_t srcWidth, srcHeight;
    if (plain32) {
        srcWidth = h.biWidth;
        srcHeight = h.biHeight < 0 ? -int64_t(h.biHeight) : h.biHeight;
    } else {
        if (!gdi::readDib(info, bits, image))
            return 0;
        srcWidth = image.width;
        srcHeight = image.height;
    }
    // Sums are 64-bit, so a large xSrc or ySrc cannot wrap past the test. The scaled offsets below
    // stay under wSrc and hSrc, so this one check keeps the scaled reads inside the source.
    if (xSrc < 0 || ySrc < 0 || xSrc + int64_t(wSrc) > srcWidth || ySrc + int64_t(hSrc) > srcHeight)
        return 0;
    auto *base = static_cast<const unsigned char *>(bits);
    int64_t srcStride = srcWidth * 4;
    // Source row y counted from the top of the DIB.
    auto sourceRow = [&](int64_t y) -> const uint32_t * {
        if (!plain32)
            return image.words.data() + y * srcWidth;
        // Bottom-up DIBs store the top row last: with three rows, y = 0 reads memory row 2.
        int64_t memoryRow = h.biHeight < 0 ? y : srcHeight - 1 - y;
        return reinterpret_cast<const uint32_t *>(base + memoryRow * srcStride);
    };
    int64_t y0 = yDest < 0 ? 0 : yDest, y1 = std::min<int64_t>(int64_t(yDest) + hDest, target->height);
    int64_t x0 = xDest < 0 ? 0 : xDest, x1 = std::min<int64_t>(int64_t(xDest) + wDest, target->width);
    int rows = 0;
    for (int64_t y = y0; y < y1; ++y) {
        // Measured from yDest, not from the first visible row, so clipping at the top does not
        // shift the picture. With hSrc 2 and hDest 4 the target rows read source rows 0, 0, 1, 1;
        // with yDest -2, row 0 starts at source row 1.
        int64_t sy = ySrc + (y - yDest) * hSrc / hDest;
        const uint32_t *from = sourceRow(sy);
        uint32_t *to = target->row(static_cast<int32_t>(y));
        if (plain32 && wDest == wSrc) {
            std::memcpy(to + x0, from + xSrc + (x0 - xDest), static_cast<size_t>(x1 - x0) * 4);
        } else {
            for (int64_t x = x0; x < x1; ++x) {
                int64_t sx = xSrc + (x - xDest) * wSrc / wDest;
                // Pixels the runs of a run-length DIB leave out leave the target as it is.
                if (plain32 || image.given[size_t(sy * srcWidth + sx)])
                    to[x] = from[sx];
            }
        }
        ++rows;
    }
    return rows;
}

QRV_WINAPI_TEST size_t qrvwinLiveDCs(void) { return dcs().size(); }
QRV_WINAPI_TEST size_t qrvwinLiveBitmaps(void) { return bitmaps().size(); }
// DCs are not included; they have their own count.
QRV_WINAPI_TEST size_t qrvwinLiveGdiObjects(void)
{
    return bitmaps().size() + palettes().size() + qrvwinLiveDrawingObjects();
}

// A null name does nothing.
QRV_WINAPI_TEST void qrvwinFailGdi(const char *function, unsigned nth)
{
    if (function)
        qrvwinFailNth(function, nth);
}

void qrvwinResetGdiRecords() {}  // injected failures are reset with the others

// Palettes are made here so that DeleteObject and the live count see one table.
namespace gdi {
// Ownership passes to the table: the palette must come from new, as DeleteObject deletes it.
HPALETTE addPalette(Palette *p)
{
    palettes().insert(p);
    return reinterpret_cast<HPALETTE>(p);
}
}
