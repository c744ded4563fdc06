// The screen device contexts (GetDC for the whole screen, CreateDCA for the display
// driver), GetDeviceCaps, the system palette, the desktop, and the test settings of the
// one display of winapi/display.h.
#include "winapi/display.h"
#include "winapi/state.h"
#include "winapi/testing.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

namespace {

// The twenty colours Windows keeps fixed in every system palette: ten at the start, ten
// at the end; the entries between are free for programs and start out black.
const PALETTEENTRY STATIC_FIRST[10] = {
    {0x00, 0x00, 0x00, 0}, {0x80, 0x00, 0x00, 0}, {0x00, 0x80, 0x00, 0}, {0x80, 0x80, 0x00, 0},
    {0x00, 0x00, 0x80, 0}, {0x80, 0x00, 0x80, 0}, {0x00, 0x80, 0x80, 0}, {0xC0, 0xC0, 0xC0, 0},
    {0xC0, 0xDC, 0xC0, 0}, {0xA6, 0xCA, 0xF0, 0}};
const PALETTEENTRY STATIC_LAST[10] = {
    {0xFF, 0xFB, 0xF0, 0}, {0xA0, 0xA0, 0xA4, 0}, {0x80, 0x80, 0x80, 0}, {0xFF, 0x00, 0x00, 0},
    {0x00, 0xFF, 0x00, 0}, {0xFF, 0xFF, 0x00, 0}, {0x00, 0x00, 0xFF, 0}, {0xFF, 0x00, 0xFF, 0},
    {0x00, 0xFF, 0xFF, 0}, {0xFF, 0xFF, 0xFF, 0}};

const int MAX_DISPLAY_SIDE = 0x2000;


QrvwinDisplay freshDisplay()
{
    QrvwinDisplay d;
    std::memcpy(d.systemPalette, STATIC_FIRST, sizeof STATIC_FIRST);
    std::memcpy(d.systemPalette + 246, STATIC_LAST, sizeof STATIC_LAST);
    return d;
}

void resetDisplay()
{
    QrvwinDisplay &d = qrvwinDisplay();
    d = freshDisplay();
    qrvwinResizeDisplay(d.width, d.height);
}

}

const PALETTEENTRY *qrvwinStaticColours()
{
    static PALETTEENTRY all[20];
    std::memcpy(all, STATIC_FIRST, sizeof STATIC_FIRST);
    std::memcpy(all + 10, STATIC_LAST, sizeof STATIC_LAST);
    return all;
}

QrvwinDisplay &qrvwinDisplay()
{
    static QrvwinDisplay *display = [] {
        auto *d = new QrvwinDisplay(freshDisplay());
        d->pixels.assign(size_t(d->width) * size_t(d->height), d->desktopColour);
        d->surface = gdi::topDownSurface(reinterpret_cast<unsigned char *>(d->pixels.data()), d->width, d->height);
        return d;
    }();
    return *display;
}

void qrvwinResizeDisplay(int width, int height)
{
    QrvwinDisplay &d = qrvwinDisplay();
    d.width = width;
    d.height = height;
    d.pixels.assign(size_t(width) * size_t(height), d.desktopColour);
    d.surface = gdi::topDownSurface(reinterpret_cast<unsigned char *>(d.pixels.data()), width, height);
}

void qrvwinResetScreenRecords() {}

// Only the whole screen has a DC here: there are no windows to ask for. Every DC reports
// the display's capabilities, as memory DCs compatible with the screen do.
QRV_WIN32_API HDC WINAPI GetDC(HWND window)
{
    if (window)
        return nullptr;
    if (qrvwinInjectedFailure("GetDC"))
        return nullptr;
    auto *dc = new gdi::DC;
    dc->screen = true;
    dc->display = true;
    return gdi::addDC(dc);
}

QRV_WIN32_API int WINAPI ReleaseDC(HWND window, HDC dc)
{
    gdi::DC *d = gdi::dcOf(dc);
    if (window || !d || !d->screen)
        return 0;
    gdi::removeDC(d);
    return 1;
}

// A DC on the display driver; every other driver is unknown here.
QRV_WIN32_API HDC WINAPI CreateDCA(LPCSTR driver, LPCSTR, LPCSTR, const void *)
{
    if (!driver || strcasecmp(driver, "DISPLAY") != 0 || gdi::injectedFailure("CreateDCA"))
        return nullptr;
    auto *dc = new gdi::DC;
    dc->display = true;
    return gdi::addDC(dc);
}

QRV_WIN32_API int WINAPI GetDeviceCaps(HDC dc, int index)
{
    if (!gdi::dcOf(dc))
        return 0;
    const QrvwinDisplay &d = qrvwinDisplay();
    switch (index) {
    case HORZRES: return d.width;
    case VERTRES: return d.height;
    case BITSPIXEL: return d.bitsPerPixel;
    case PLANES: return d.planes;
    case NUMCOLORS: return d.isPaletteDevice() ? 20 : -1;  // the static colours
    case RASTERCAPS: return d.isPaletteDevice() ? RC_PALETTE : 0;
    case SIZEPALETTE: return d.isPaletteDevice() ? 1 << (d.bitsPerPixel * d.planes) : 0;
    default: return 0;
    }
}

// A display without a palette has no system palette entries to give: 0, nothing written.
QRV_WIN32_API UINT WINAPI GetSystemPaletteEntries(HDC dc, UINT start, UINT count, PALETTEENTRY *entries)
{
    const QrvwinDisplay &d = qrvwinDisplay();
    if (!gdi::dcOf(dc) || !d.isPaletteDevice())
        return 0;
    UINT size = 1u << (d.bitsPerPixel * d.planes);
    if (!entries)
        return size;
    if (start >= size)
        return 0;
    UINT n = count < size - start ? count : size - start;
    std::memcpy(entries, d.systemPalette + start, n * sizeof(PALETTEENTRY));
    return n;
}

// Paints the desktop colour over everything the DC draws on.
QRV_WIN32_API BOOL WINAPI PaintDesktop(HDC dc)
{
    const gdi::Surface *s = gdi::surfaceOf(dc);
    if (!s)
        return FALSE;
    uint32_t colour = gdi::showable(qrvwinDisplay().desktopColour, gdi::depthOf(dc));
    for (int32_t y = 0; y < s->height; ++y)
        std::fill(s->row(y), s->row(y) + s->width, colour);
    return TRUE;
}

QRV_WINAPI_TEST void qrvwinSetDisplaySize(int width, int height)
{
    if (width > 0 && height > 0 && width <= MAX_DISPLAY_SIDE && height <= MAX_DISPLAY_SIDE)
        qrvwinResizeDisplay(width, height);
}

QRV_WINAPI_TEST void qrvwinSetDisplayDepth(int bitsPerPixel, int planes)
{
    qrvwinDisplay().bitsPerPixel = bitsPerPixel;
    qrvwinDisplay().planes = planes;
}

QRV_WINAPI_TEST void qrvwinSetSystemPalette(const unsigned char (*rgb)[3], unsigned count)
{
    PALETTEENTRY *p = qrvwinDisplay().systemPalette;
    for (unsigned i = 0; i < 256; ++i)
        p[i] = i < count ? PALETTEENTRY{rgb[i][0], rgb[i][1], rgb[i][2], 0} : PALETTEENTRY{0, 0, 0, 0};
}

QRV_WINAPI_TEST int qrvwinSetDisplayPixels(const uint32_t *topDown, size_t count)
{
    QrvwinDisplay &d = qrvwinDisplay();
    if (!topDown || count != d.pixels.size())
        return 0;
    for (size_t i = 0; i < count; ++i)
        d.pixels[i] = topDown[i] & 0xFFFFFFu;
    return 1;
}

QRV_WINAPI_TEST uint32_t qrvwinDisplayPixel(int x, int y)
{
    const QrvwinDisplay &d = qrvwinDisplay();
    if (x < 0 || y < 0 || x >= d.width || y >= d.height)
        return 0;
    return gdi::showable(d.pixels[size_t(y) * size_t(d.width) + size_t(x)], d.depth());
}

QRV_WINAPI_TEST void qrvwinSetDesktopColour(uint32_t colour) { qrvwinDisplay().desktopColour = colour & 0xFFFFFFu; }

QRV_WINAPI_TEST void qrvwinResetDisplaySettings(void) { resetDisplay(); }

QRV_WINAPI_TEST void qrvwinFailGetDC(unsigned nth) { qrvwinFailNth("GetDC", nth); }
