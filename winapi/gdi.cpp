// GDI device contexts and bitmaps: memory DCs, DIB sections, selection, deletion, and
// StretchDIBits into 32-bit surfaces.
#include "winapi/gdi.h"
#include "winapi/state.h"
#include "winapi/testing.h"

#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <set>

namespace {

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
    static gdi::Bitmap *stock = [] {
        static unsigned char pixel[4];
        auto *b = new gdi::Bitmap;
        b->surface = gdi::Surface{pixel, 1, 1, 4, 1};
        b->stock = true;
        return b;
    }();
    return stock;
}

HBITMAP handleOf(gdi::Bitmap *b) { return reinterpret_cast<HBITMAP>(b); }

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

Bitmap *bitmapOf(HGDIOBJ object)
{
    auto *b = static_cast<Bitmap *>(object);
    if (b == stockBitmap())
        return b;
    return bitmaps().count(b) ? b : nullptr;
}

HDC addDC(DC *dc)
{
    dcs().insert(dc);
    return reinterpret_cast<HDC>(dc);
}

void removeDC(DC *dc)
{
    if (dc->selected && !dc->selected->stock)
        dc->selected->selectedInto = nullptr;
    dcs().erase(dc);
    delete dc;
}

const Surface *surfaceOf(HDC dc)
{
    DC *d = dcOf(dc);
    if (!d || !d->selected || d->selected->surface.bitCount != 32)
        return nullptr;
    return &d->selected->surface;
}

}

QRV_WIN32_API HDC WINAPI CreateCompatibleDC(HDC)
{
    if (qrvwinInjectedFailure("CreateCompatibleDC"))
        return nullptr;
    auto *d = new gdi::DC;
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
    gdi::DC *d = gdi::dcOf(dc);
    gdi::Bitmap *b = gdi::bitmapOf(object);
    // A bitmap can be selected into one DC at a time.
    if (!d || !b || (!b->stock && b->selectedInto && b->selectedInto != dc))
        return nullptr;
    gdi::Bitmap *previous = d->selected;
    if (previous && !previous->stock)
        previous->selectedInto = nullptr;
    d->selected = b;
    if (!b->stock)
        b->selectedInto = dc;
    return handleOf(previous);
}

QRV_WIN32_API BOOL WINAPI DeleteObject(HGDIOBJ object)
{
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
    if (bits)
        *bits = nullptr;
    if (!info || usage != DIB_RGB_COLORS || section || qrvwinInjectedFailure("CreateDIBSection"))
        return nullptr;
    const BITMAPINFOHEADER &h = info->bmiHeader;
    if (h.biBitCount != 32 || h.biCompression != BI_RGB || h.biWidth <= 0 || h.biHeight == 0 ||
        h.biWidth > 0x7FFF || h.biHeight > 0x7FFF || h.biHeight < -0x7FFF)
        return nullptr;
    int32_t width = h.biWidth, height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    int32_t stride = width * 4;
    size_t bytes = static_cast<size_t>(stride) * static_cast<size_t>(height);
    auto *memory = static_cast<unsigned char *>(std::calloc(1, bytes));
    if (!memory)
        return nullptr;
    gdi::Surface s;
    s.width = width;
    s.height = height;
    s.bitCount = 32;
    if (h.biHeight < 0) {  // top-down
        s.top = memory;
        s.stride = stride;
    } else {
        s.top = memory + static_cast<size_t>(stride) * static_cast<size_t>(height - 1);
        s.stride = -stride;
    }
    if (bits)
        *bits = memory;
    return handleOf(newBitmap(s, memory));
}

QRV_WIN32_API int WINAPI StretchDIBits(HDC dc, int xDest, int yDest, int wDest, int hDest, int xSrc, int ySrc,
                                       int wSrc, int hSrc, const void *bits, const BITMAPINFO *info, UINT usage,
                                       DWORD rop)
{
    const gdi::Surface *target = gdi::surfaceOf(dc);
    if (!target || !bits || !info || usage != DIB_RGB_COLORS || rop != SRCCOPY)
        return 0;
    const BITMAPINFOHEADER &h = info->bmiHeader;
    if (h.biBitCount != 32 || h.biCompression != BI_RGB || h.biWidth <= 0 || h.biHeight == 0)
        return 0;
    if (wDest <= 0 || hDest <= 0 || wSrc <= 0 || hSrc <= 0)
        return 0;  // mirroring is not modelled
    int64_t srcWidth = h.biWidth, srcHeight = h.biHeight < 0 ? -int64_t(h.biHeight) : h.biHeight;
    if (xSrc < 0 || ySrc < 0 || xSrc + int64_t(wSrc) > srcWidth || ySrc + int64_t(hSrc) > srcHeight)
        return 0;
    auto *base = static_cast<const unsigned char *>(bits);
    int64_t srcStride = srcWidth * 4;
    // Source row y counted from the top of the DIB.
    auto sourceRow = [&](int64_t y) {
        int64_t memoryRow = h.biHeight < 0 ? y : srcHeight - 1 - y;
        return reinterpret_cast<const uint32_t *>(base + memoryRow * srcStride);
    };
    int64_t y0 = yDest < 0 ? 0 : yDest, y1 = std::min<int64_t>(int64_t(yDest) + hDest, target->height);
    int64_t x0 = xDest < 0 ? 0 : xDest, x1 = std::min<int64_t>(int64_t(xDest) + wDest, target->width);
    int rows = 0;
    for (int64_t y = y0; y < y1; ++y) {
        const uint32_t *from = sourceRow(ySrc + (y - yDest) * hSrc / hDest);
        uint32_t *to = target->row(static_cast<int32_t>(y));
        if (wDest == wSrc) {
            std::memcpy(to + x0, from + xSrc + (x0 - xDest), static_cast<size_t>(x1 - x0) * 4);
        } else {
            for (int64_t x = x0; x < x1; ++x)
                to[x] = from[xSrc + (x - xDest) * wSrc / wDest];
        }
        ++rows;
    }
    return rows;
}

QRV_WINAPI_TEST int qrvwinDCSurface(void *dc, QrvwinSurface *out)
{
    const gdi::Surface *s = gdi::surfaceOf(static_cast<HDC>(dc));
    if (!s || !out)
        return 0;
    *out = QrvwinSurface{s->top, s->width, s->height, s->stride, s->bitCount};
    return 1;
}

QRV_WINAPI_TEST void *qrvwinBitmapOver(unsigned char *top, int32_t width, int32_t height, int32_t stride)
{
    if (!top || width <= 0 || height <= 0)
        return nullptr;
    return newBitmap(gdi::Surface{top, width, height, stride, 32}, nullptr);
}

QRV_WINAPI_TEST size_t qrvwinLiveDCs(void) { return dcs().size(); }
QRV_WINAPI_TEST size_t qrvwinLiveBitmaps(void) { return bitmaps().size(); }
