// Logical palettes: CreatePalette, the stock DEFAULT_PALETTE (which GetStockObject in
// gdi_draw.cpp hands out), SelectPalette and RealizePalette, and the colour table a DC's
// palette gives a DIB of 8 bits or fewer.
#include "winapi/display.h"
#include "winapi/palettes.h"

namespace {

const WORD LOGPALETTE_VERSION = 0x300;
const UINT GDI_ERROR = 0xFFFFFFFFu;

uint32_t rgb(const PALETTEENTRY &e) { return uint32_t(e.peRed) << 16 | uint32_t(e.peGreen) << 8 | e.peBlue; }

}

namespace gdi {

uint32_t paletteTable(HDC dc, int32_t bits, uint32_t table[256])
{
    uint32_t count = 1u << bits;
    for (uint32_t i = 0; i < count; ++i)
        table[i] = 0;
    if (bits == 1) {
        table[1] = 0xFFFFFF;
        return count;
    }
    DC *d = dcOf(dc);
    const Palette *p = d && d->palette ? d->palette : stockPalette();
    if (p->stock) {
        // The static colours: the sixteen VGA colours at 4 bits, ten at each end at 8.
        const PALETTEENTRY *s = qrvwinStaticColours();
        for (uint32_t i = 0; i < 10; ++i) {
            if (bits == 8) {
                table[i] = rgb(s[i]);
                table[246 + i] = rgb(s[10 + i]);
            } else if (i < 8) {
                table[i] = rgb(s[i]);
                table[8 + i] = rgb(s[12 + i]);
            }
        }
        return count;
    }
    for (uint32_t i = 0; i < count && i < p->entries.size(); ++i)
        table[i] = rgb(p->entries[i]);
    return count;
}

}

// Any number of entries, none included; only the version Windows knows is accepted.
QRV_WIN32_API HPALETTE WINAPI CreatePalette(const LOGPALETTE *palette)
{
    if (!palette || palette->palVersion != LOGPALETTE_VERSION || gdi::injectedFailure("CreatePalette"))
        return nullptr;
    auto *p = new gdi::Palette;
    p->entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
    return gdi::addPalette(p);
}

QRV_WIN32_API HPALETTE WINAPI SelectPalette(HDC dc, HPALETTE palette, BOOL)
{
    gdi::DC *d = gdi::dcOf(dc);
    gdi::Palette *p = gdi::paletteOf(palette);
    if (!d || !p)
        return nullptr;
    gdi::Palette *previous = d->palette ? d->palette : gdi::stockPalette();
    d->palette = p->stock ? nullptr : p;
    return reinterpret_cast<HPALETTE>(previous);
}

// The system palette is not changed here: the entries a palette display maps are counted.
QRV_WIN32_API UINT WINAPI RealizePalette(HDC dc)
{
    gdi::DC *d = gdi::dcOf(dc);
    if (!d)
        return GDI_ERROR;
    if (!qrvwinDisplay().isPaletteDevice())
        return 0;
    const gdi::Palette *p = d->palette ? d->palette : gdi::stockPalette();
    return UINT(p->entries.size());
}
