// The palette class PaletteQRV and the globals that make palettes: a fixed array of 256
// colour words (0x00RRGGBB) with a settable entry count, filled from a rule (grey, red,
// green and blue ramps, the 216-colour web cube), from a built-in table (Windows, Palm),
// from the screen's system palette, or not at all. A palette counts its distinct colours,
// hands out its colour array as a MemoryBlock, and makes a picture whose depth suits its
// count. The picture extension's PaletteQRV accessor reads nil and ignores assignments.
//
// Answers to bad input: every global answers nil when the host makes no instance.
// Col takes any index modulo 256. Count is a plain field the program may set to anything:
// CountColors looks at no more than the 256 slots (a Count below 2 comes back as it is),
// NewPicture answers nil for a Count below 1 or above 256. A system palette of more than
// 256 entries is read into the 256 slots and counts 256.
#include "picture/picture.h"
#include "platform/win32.h"

#include <stddef.h>
#include <stdint.h>
#include <string.h>

namespace {

// The instance data, as the host lays it out at the class's data offset.
struct Palette {
    int32_t count;
    int32_t reserved;
    uint32_t colours[256];
};

const uint32_t WINDOWS_TABLE[256] = {
    0xFFFFFF, 0x808080, 0x800000, 0x808000, 0x008000, 0x008080, 0x000080, 0x800080,  // 0
    0x808040, 0x004040, 0x0080FF, 0x004080, 0x4000FF, 0x804000, 0xC0C0C0, 0xFF0000,  // 8
    0xFFFF00, 0x00FF00, 0x00FFFF, 0x0000FF, 0xFF00FF, 0xFFFF80, 0x00FF80, 0x80FFFF,  // 16
    0x8080FF, 0xFF0080, 0xFF8040, 0xC0DCC0, 0xA6CAF0, 0xA4C8F0, 0x939393, 0x9D9D9D,  // 24
    0xA7A7A7, 0xB0B0B0, 0xBABABA, 0xC4C4C4, 0xCECECE, 0xD7D7D7, 0xE1E1E1, 0xEBEBEB,  // 32
    0xF5F5F5, 0x031303, 0x062706, 0x093A09, 0x0C4E0C, 0x0F620F, 0x127512, 0x158915,  // 40
    0x189C18, 0x1BB01B, 0x1EC41E, 0x21D721, 0x24EB24, 0x38FF38, 0x49FF49, 0x59FF59,  // 48
    0x6AFF6A, 0x7AFF7A, 0x8BFF8B, 0x9BFF9B, 0xACFFAC, 0xBCFFBC, 0xCDFFCD, 0xDDFFDD,  // 56
    0xEEFFEE, 0x030313, 0x060627, 0x09093A, 0x0C0C4E, 0x0F0F62, 0x121275, 0x151589,  // 64
    0x18189C, 0x1B1BB0, 0x1E1EC4, 0x2121D7, 0x2424EB, 0x3838FF, 0x4949FF, 0x5959FF,  // 72
    0x6A6AFF, 0x7A7AFF, 0x8B8BFF, 0x9B9BFF, 0xACACFF, 0xBCBCFF, 0xCDCDFF, 0xDDDDFF,  // 80
    0xEEEEFF, 0x131303, 0x272706, 0x3A3A09, 0x4E4E0C, 0x62620F, 0x757512, 0x898915,  // 88
    0x9C9C18, 0xB0B01B, 0xC4C41E, 0xD7D721, 0xEBEB24, 0xFFFF38, 0xFFFF49, 0xFFFF59,  // 96
    0xFFFF6A, 0xFFFF7A, 0xFFFF8B, 0xFFFF9B, 0xFFFFAC, 0xFFFFBC, 0xFFFFCD, 0xFFFFDD,  // 104
    0xFFFFEE, 0x0D0313, 0x1B0627, 0x29093A, 0x370C4E, 0x450F62, 0x531275, 0x601589,  // 112
    0x6E189C, 0x7C1BB0, 0x8A1EC4, 0x9821D7, 0xA624EB, 0xB938FF, 0xBF49FF, 0xC559FF,  // 120
    0xCB6AFF, 0xD07AFF, 0xD68BFF, 0xDC9BFF, 0xE2ACFF, 0xE7BCFF, 0xEDCDFF, 0xF3DDFF,  // 128
    0xF9EEFF, 0x031313, 0x062727, 0x093A3A, 0x0C4E4E, 0x0F6262, 0x127575, 0x158989,  // 136
    0x189C9C, 0x1BB0B0, 0x1EC4C4, 0x21D7D7, 0x24EBEB, 0x38FFFF, 0x49FFFF, 0x59FFFF,  // 144
    0x6AFFFF, 0x7AFFFF, 0x8BFFFF, 0x9BFFFF, 0xACFFFF, 0xBCFFFF, 0xCDFFFF, 0xDDFFFF,  // 152
    0xEEFFFF, 0x120A03, 0x241506, 0x372009, 0x492B0C, 0x5C350F, 0x6E4012, 0x814B15,  // 160
    0x935618, 0xA6601B, 0xB86B1E, 0xCB7621, 0xDD8124, 0xF19438, 0xF29D49, 0xF3A659,  // 168
    0xF4AF6A, 0xF5B87A, 0xF6C18B, 0xF8C99B, 0xF9D2AC, 0xFADBBC, 0xFBE4CD, 0xFCEDDD,  // 176
    0xFDF6EE, 0x130303, 0x270606, 0x3A0909, 0x4E0C0C, 0x620F0F, 0x751212, 0x891515,  // 184
    0x9C1818, 0xB01B1B, 0xC41E1E, 0xD72121, 0xEB2424, 0xFF3838, 0xFF4949, 0xFF5959,  // 192
    0xFF6A6A, 0xFF7A7A, 0xFF8B8B, 0xFF9B9B, 0xFFACAC, 0xFFBCBC, 0xFFCDCD, 0xFFDDDD,  // 200
    0xFFEEEE, 0x120C08, 0x251810, 0x382419, 0x4A3021, 0x5D3C29, 0x704832, 0x82543A,  // 208
    0x956042, 0xA86C4B, 0xBA7853, 0xCD845B, 0xE2986F, 0xE4A17B, 0xE7A987, 0xE9B293,  // 216
    0xEBBA9F, 0xEEC3AB, 0xF0CBB7, 0xF3D4C3, 0xF5DCCF, 0xF7E5DB, 0xFAEDE7, 0xFCF6F3,  // 224
    0x121418, 0x242830, 0x363C48, 0x485060, 0x757D8E, 0x9197A5, 0xACB1BB, 0xC8CBD2,  // 232
    0xE3E5E8, 0x10140F, 0x21281E, 0x323C2D, 0x42503C, 0x53644B, 0x7D8E75, 0x97A591,  // 240
    0xB1BBAC, 0xCBD2C8, 0xE5E8E3, 0x0B0404, 0x72837C, 0xFFFBF0, 0xA0A0A4, 0x000000,  // 248
};

// Entries 0-214: the levels FF, CC, 99, 66, 33, 00 in two halves, blue FF, CC, 99 in the
// first and 66, 33, 00 in the second; in each half red runs slowest, then blue, then
// green fastest, all descending, and black is left out of the second half. Then ten
// greys, five further colours, and black to the end.
const uint32_t PALM_TABLE[256] = {
    0xFFFFFF, 0xFFCCFF, 0xFF99FF, 0xFF66FF, 0xFF33FF, 0xFF00FF, 0xFFFFCC, 0xFFCCCC,  // 0
    0xFF99CC, 0xFF66CC, 0xFF33CC, 0xFF00CC, 0xFFFF99, 0xFFCC99, 0xFF9999, 0xFF6699,  // 8
    0xFF3399, 0xFF0099, 0xCCFFFF, 0xCCCCFF, 0xCC99FF, 0xCC66FF, 0xCC33FF, 0xCC00FF,  // 16
    0xCCFFCC, 0xCCCCCC, 0xCC99CC, 0xCC66CC, 0xCC33CC, 0xCC00CC, 0xCCFF99, 0xCCCC99,  // 24
    0xCC9999, 0xCC6699, 0xCC3399, 0xCC0099, 0x99FFFF, 0x99CCFF, 0x9999FF, 0x9966FF,  // 32
    0x9933FF, 0x9900FF, 0x99FFCC, 0x99CCCC, 0x9999CC, 0x9966CC, 0x9933CC, 0x9900CC,  // 40
    0x99FF99, 0x99CC99, 0x999999, 0x996699, 0x993399, 0x990099, 0x66FFFF, 0x66CCFF,  // 48
    0x6699FF, 0x6666FF, 0x6633FF, 0x6600FF, 0x66FFCC, 0x66CCCC, 0x6699CC, 0x6666CC,  // 56
    0x6633CC, 0x6600CC, 0x66FF99, 0x66CC99, 0x669999, 0x666699, 0x663399, 0x660099,  // 64
    0x33FFFF, 0x33CCFF, 0x3399FF, 0x3366FF, 0x3333FF, 0x3300FF, 0x33FFCC, 0x33CCCC,  // 72
    0x3399CC, 0x3366CC, 0x3333CC, 0x3300CC, 0x33FF99, 0x33CC99, 0x339999, 0x336699,  // 80
    0x333399, 0x330099, 0x00FFFF, 0x00CCFF, 0x0099FF, 0x0066FF, 0x0033FF, 0x0000FF,  // 88
    0x00FFCC, 0x00CCCC, 0x0099CC, 0x0066CC, 0x0033CC, 0x0000CC, 0x00FF99, 0x00CC99,  // 96
    0x009999, 0x006699, 0x003399, 0x000099, 0xFFFF66, 0xFFCC66, 0xFF9966, 0xFF6666,  // 104
    0xFF3366, 0xFF0066, 0xFFFF33, 0xFFCC33, 0xFF9933, 0xFF6633, 0xFF3333, 0xFF0033,  // 112
    0xFFFF00, 0xFFCC00, 0xFF9900, 0xFF6600, 0xFF3300, 0xFF0000, 0xCCFF66, 0xCCCC66,  // 120
    0xCC9966, 0xCC6666, 0xCC3366, 0xCC0066, 0xCCFF33, 0xCCCC33, 0xCC9933, 0xCC6633,  // 128
    0xCC3333, 0xCC0033, 0xCCFF00, 0xCCCC00, 0xCC9900, 0xCC6600, 0xCC3300, 0xCC0000,  // 136
    0x99FF66, 0x99CC66, 0x999966, 0x996666, 0x993366, 0x990066, 0x99FF33, 0x99CC33,  // 144
    0x999933, 0x996633, 0x993333, 0x990033, 0x99FF00, 0x99CC00, 0x999900, 0x996600,  // 152
    0x993300, 0x990000, 0x66FF66, 0x66CC66, 0x669966, 0x666666, 0x663366, 0x660066,  // 160
    0x66FF33, 0x66CC33, 0x669933, 0x666633, 0x663333, 0x660033, 0x66FF00, 0x66CC00,  // 168
    0x669900, 0x666600, 0x663300, 0x660000, 0x33FF66, 0x33CC66, 0x339966, 0x336666,  // 176
    0x333366, 0x330066, 0x33FF33, 0x33CC33, 0x339933, 0x336633, 0x333333, 0x330033,  // 184
    0x33FF00, 0x33CC00, 0x339900, 0x336600, 0x333300, 0x330000, 0x00FF66, 0x00CC66,  // 192
    0x009966, 0x006666, 0x003366, 0x000066, 0x00FF33, 0x00CC33, 0x009933, 0x006633,  // 200
    0x003333, 0x000033, 0x00FF00, 0x00CC00, 0x009900, 0x006600, 0x003300, 0x111111,  // 208
    0x222222, 0x444444, 0x555555, 0x777777, 0x888888, 0xAAAAAA, 0xBBBBBB, 0xDDDDDD,  // 216
    0xEEEEEE, 0xCCCCCC, 0x880000, 0x880088, 0x008800, 0x008888, 0x000000, 0x000000,  // 224
    0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000,  // 232
    0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000,  // 240
    0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000,  // 248
};

Palette *fields(HostObject self) { return QRV_DATA(Palette, paletteClass, self); }

// A new instance through the host, which runs the constructor; null when it makes none.
HostObject newInstance(Palette **palette)
{
    HostObject o = host::PluginNewInstance("PaletteQRV");
    *palette = o ? fields(o) : 0;
    return o;
}

// Entry k = k x perStep for k = 0...255: 0x010101 for grey, one channel's unit for a ramp.
HostObject ramp(uint32_t perStep)
{
    Palette *p;
    HostObject o = newInstance(&p);
    if (o)
        for (uint32_t k = 0; k < 256; ++k)
            p->colours[k] = k * perStep;
    return o;
}

HostObject fromTable(const uint32_t *table)
{
    Palette *p;
    HostObject o = newInstance(&p);
    if (o)
        memcpy(p->colours, table, sizeof p->colours);
    return o;
}

// The constructor: all 256 slots in use, the reserved word -1, colours as the host gave
// them (zero-filled). Close and the destructor have nothing to give back.
void paletteConstructor(HostObject self)
{
    Palette *p = fields(self);
    p->count = 256;
    p->reserved = -1;
}

void paletteDestructor(HostObject) {}

// "Col(i as integer) as color", read and assigned: entry i AND 255, all 32 bits.
uint32_t paletteCol(HostObject self, int32_t i) { return fields(self)->colours[i & 255]; }
void paletteSetCol(HostObject self, int32_t i, uint32_t colour) { fields(self)->colours[i & 255] = colour; }

// "Mem as Memoryblock": a MemoryBlock over the colour array itself, as the host makes it
// from the address of entry 0; it is valid while the palette lives.
HostObject paletteMem(HostObject self) { return host::PtrToMemoryBlock(fields(self)->colours); }

// "CountColors as integer": distinct colour words among the first Count entries (at most
// the 256 slots); an entry counts when no later entry equals it. A Count below 2 comes
// back as it is.
int32_t paletteCountColors(HostObject self)
{
    const Palette *p = fields(self);
    int32_t n = p->count;
    if (n <= 1)
        return n;
    if (n > 256)
        n = 256;
    int32_t duplicates = 0;
    for (int32_t i = 0; i < n - 1; ++i)
        for (int32_t j = i + 1; j < n; ++j)
            if (p->colours[i] == p->colours[j]) {
                ++duplicates;
                break;
            }
    return n - duplicates;
}

// "NewPicture(width as integer,height as integer) as picture": a new host picture whose
// depth holds Count colours (1, 2, 4 or 8 bits); nil for a Count below 1 or above 256.
HostObject paletteNewPicture(HostObject self, int32_t width, int32_t height)
{
    int32_t n = fields(self)->count;
    int32_t depth = n <= 0 ? 0 : n <= 2 ? 1 : n <= 4 ? 2 : n <= 16 ? 4 : n <= 256 ? 8 : 0;
    return depth ? host::newPicture(width, height, depth) : 0;
}

PropertyEntry paletteProperties[] = {
    QRV_PROP_DIRECT("Count", "Integer", offsetof(Palette, count)),
};
MethodEntry paletteMethods[] = {
    QRV_METHOD_SET(paletteCol, paletteSetCol, "Col(i as integer) as color"),
    QRV_METHOD(paletteMem, "Mem as Memoryblock"),
    QRV_METHOD(paletteCountColors, "CountColors as integer"),
    QRV_METHOD(paletteDestructor, "Close"),
    QRV_METHOD(paletteNewPicture, "NewPicture(width as integer,height as integer) as picture"),
};

}

ClassDefinition paletteClass = {
    .name = "PaletteQRV",
    .dataSize = sizeof(Palette),
    .constructor = (void *)paletteConstructor,
    .destructor = (void *)paletteDestructor,
    QRV_PROPERTIES(paletteProperties),
    QRV_METHODS(paletteMethods),
};

// "NewGrayPaletteQRV as PaletteQRV" and the single-channel ramps.
HostObject newGrayPalette(void) { return ramp(0x010101); }
HostObject newRedPalette(void) { return ramp(0x010000); }
HostObject newGreenPalette(void) { return ramp(0x000100); }
HostObject newBluePalette(void) { return ramp(0x000001); }

// "NewWebPaletteQRV as PaletteQRV": the 6 x 6 x 6 cube of levels 0, 51, ... 255 from
// white down to black, blue fastest; entries 216-255 are not written.
HostObject newWebPalette(void)
{
    Palette *p;
    HostObject o = newInstance(&p);
    if (o)
        for (uint32_t m = 0; m < 216; ++m) {
            uint32_t r = 5 - m / 36, g = 5 - (m / 6) % 6, b = 5 - m % 6;
            p->colours[m] = (r * 51) << 16 | (g * 51) << 8 | b * 51;
        }
    return o;
}

HostObject newWindowsPalette(void) { return fromTable(WINDOWS_TABLE); }
HostObject newPalmPalette(void) { return fromTable(PALM_TABLE); }

// "NewPaletteQRV(count as integer) as PaletteQRV": Count as given, colours not written.
HostObject newPalette(int32_t count)
{
    Palette *p;
    HostObject o = newInstance(&p);
    if (o)
        p->count = count;
    return o;
}

// "NewSystemPaletteQRV as PaletteQRV": the screen's system palette. Its entry count is
// 2 to the power planes x bits per pixel (the exponent modulo 32, so a 32-bit screen has
// one entry), kept in 16 bits as a palette record keeps it (0 for 16- and 24-bit
// screens), and at most the 256 slots are read and used. Without the screen's device
// context or the memory for the record, the Windows palette stands in.
HostObject newSystemPalette(void)
{
    HDC dc = GetDC(0);
    if (!dc)
        return newWindowsPalette();
    unsigned exponent = ((unsigned)GetDeviceCaps(dc, PLANES) * (unsigned)GetDeviceCaps(dc, BITSPIXEL)) & 31;
    uint32_t entries = 1u << exponent;
    uint32_t slots = entries < 256 ? entries : 256;
    HGLOBAL block = GlobalAlloc(GHND, 8 + 4 * slots);
    LOGPALETTE *record = block ? (LOGPALETTE *)GlobalLock(block) : 0;
    if (!record) {
        if (block)
            GlobalFree(block);
        ReleaseDC(0, dc);
        return newWindowsPalette();
    }
    PALETTEENTRY *entry = (PALETTEENTRY *)((unsigned char *)record + 4);
    record->palVersion = 0x300;
    record->palNumEntries = (WORD)entries;
    GetSystemPaletteEntries(dc, 0, slots, entry);
    Palette *p;
    HostObject o = newInstance(&p);
    if (o) {
        uint32_t n = record->palNumEntries < slots ? record->palNumEntries : slots;
        p->count = (int32_t)n;
        for (uint32_t i = 0; i < n; ++i)
            p->colours[i] = (uint32_t)entry[i].peRed << 16 | (uint32_t)entry[i].peGreen << 8 | entry[i].peBlue;
    }
    GlobalUnlock(block);
    GlobalFree(block);
    ReleaseDC(0, dc);
    return o;
}
