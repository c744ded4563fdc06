// The screen device context: GetDC for the whole screen, ReleaseDC, GetDeviceCaps and the
// system palette, all answered from the one display record of winapi/display.h.
#include "winapi/display.h"
#include "winapi/gdi.h"
#include "winapi/state.h"
#include "winapi/testing.h"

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



QrvwinDisplay freshDisplay()
{
    QrvwinDisplay d;
    std::memcpy(d.systemPalette, STATIC_FIRST, sizeof STATIC_FIRST);
    std::memcpy(d.systemPalette + 246, STATIC_LAST, sizeof STATIC_LAST);
    return d;
}

}

QrvwinDisplay &qrvwinDisplay()
{
    static QrvwinDisplay display = freshDisplay();
    return display;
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

QRV_WINAPI_TEST void qrvwinSetDisplaySize(int width, int height)
{
    qrvwinDisplay().width = width;
    qrvwinDisplay().height = height;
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

QRV_WINAPI_TEST void qrvwinResetDisplaySettings(void) { qrvwinDisplay() = freshDisplay(); }

QRV_WINAPI_TEST void qrvwinFailGetDC(unsigned nth) { qrvwinFailNth("GetDC", nth); }
