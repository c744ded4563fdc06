// GDI drawing: solid brushes, cosmetic pens, FillRect, MoveToEx and LineTo into the 32-bit
// surface of a device context, setting the pixels Windows sets:
//   - FillRect covers the columns left to right - 1 and the rows top to bottom - 1; an
//     empty or inverted rectangle fills nothing;
//   - LineTo draws from the current position to the given point with the selected pen,
//     leaving out the end pixel, and moves the current position there. Each pixel is the
//     one nearest the ideal line along the minor axis; a tie (exactly half-way) goes to
//     the later pixel in the direction of travel;
//   - a DC starts with the black pen and the white brush selected and its current
//     position at (0, 0); the null pen draws nothing;
//   - GDI writes 0 into the fourth byte of every pixel it sets.
// Pixels outside the surface are clipped. A DC without a drawable surface makes drawing
// fail without effect.
#include "winapi/gdi_draw.h"
#include "winapi/state.h"
#include "winapi/testing.h"

#include <cstdlib>
#include <map>
#include <set>

namespace {

enum class Kind { Brush, Pen };

struct DrawingObject {
    Kind kind;
    COLORREF color;
    bool null = false;   // the null pen draws nothing
    bool stock = false;  // never deleted
    int selections = 0;  // DCs it is selected into
};

std::set<DrawingObject *> &objects()
{
    static std::set<DrawingObject *> all;
    return all;
}

DrawingObject *objectOf(HGDIOBJ handle)
{
    auto *o = static_cast<DrawingObject *>(handle);
    return objects().count(o) ? o : nullptr;
}

DrawingObject *newObject(Kind kind, COLORREF color, bool null, bool stock)
{
    auto *o = new DrawingObject{kind, color, null, stock, 0};
    objects().insert(o);
    return o;
}

DrawingObject *stock(int which)
{
    // Kept for the whole process (never destroyed), so stock objects stay reachable to the
    // end, as the system's own do.
    static auto &made = *new std::map<int, DrawingObject *>;
    auto it = made.find(which);
    if (it != made.end())
        return it->second;
    DrawingObject *o = nullptr;
    switch (which) {
    case WHITE_BRUSH: o = newObject(Kind::Brush, RGB(255, 255, 255), false, true); break;
    case BLACK_BRUSH: o = newObject(Kind::Brush, RGB(0, 0, 0), false, true); break;
    case NULL_BRUSH: o = newObject(Kind::Brush, 0, true, true); break;
    case WHITE_PEN: o = newObject(Kind::Pen, RGB(255, 255, 255), false, true); break;
    case BLACK_PEN: o = newObject(Kind::Pen, RGB(0, 0, 0), false, true); break;
    case NULL_PEN: o = newObject(Kind::Pen, 0, true, true); break;
    default: return nullptr;
    }
    made[which] = o;
    return o;
}

struct DrawState {
    int32_t x = 0, y = 0;
    DrawingObject *pen = nullptr;
    DrawingObject *brush = nullptr;
};

std::map<HDC, DrawState> &states()
{
    static std::map<HDC, DrawState> all;
    return all;
}

// The drawing state of a live DC, made on first use with the stock selections.
DrawState *stateOf(HDC dc)
{
    if (!gdi::dcOf(dc))
        return nullptr;
    auto it = states().find(dc);
    if (it == states().end()) {
        DrawState s;
        s.pen = stock(BLACK_PEN);
        s.brush = stock(WHITE_BRUSH);
        s.pen->selections++;
        s.brush->selections++;
        it = states().emplace(dc, s).first;
    }
    return &it->second;
}

// A surface pixel from a colour reference: 0x00BBGGRR becomes 0x00RRGGBB.
uint32_t pixelOf(COLORREF c)
{
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

void plot(const gdi::Surface &s, int64_t x, int64_t y, uint32_t pixel)
{
    if (x >= 0 && y >= 0 && x < s.width && y < s.height)
        s.row(static_cast<int32_t>(y))[x] = pixel;
}

}

namespace gdi {

HGDIOBJ selectDrawingObject(HDC dc, HGDIOBJ handle, bool *handled)
{
    DrawingObject *o = objectOf(handle);
    *handled = o != nullptr;
    DrawState *s = o ? stateOf(dc) : nullptr;
    if (!s)
        return nullptr;
    DrawingObject *&slot = o->kind == Kind::Pen ? s->pen : s->brush;
    DrawingObject *previous = slot;
    previous->selections--;
    slot = o;
    o->selections++;
    return previous;
}

BOOL deleteDrawingObject(HGDIOBJ handle, bool *handled)
{
    DrawingObject *o = objectOf(handle);
    *handled = o != nullptr;
    if (!o)
        return FALSE;
    if (o->stock)
        return TRUE;  // stock objects stay; deleting one does nothing
    if (o->selections)
        return FALSE;
    objects().erase(o);
    delete o;
    return TRUE;
}

void forgetDrawingState(HDC dc)
{
    auto it = states().find(dc);
    if (it == states().end())
        return;
    it->second.pen->selections--;
    it->second.brush->selections--;
    states().erase(it);
}

}

QRV_WIN32_API HBRUSH WINAPI CreateSolidBrush(COLORREF color)
{
    return newObject(Kind::Brush, color & 0x00FFFFFF, false, false);
}

QRV_WIN32_API HPEN WINAPI CreatePen(int style, int, COLORREF color)
{
    if (style != PS_SOLID && style != PS_NULL)
        return nullptr;  // only solid and null pens are modelled
    return newObject(Kind::Pen, color & 0x00FFFFFF, style == PS_NULL, false);
}

QRV_WIN32_API HGDIOBJ WINAPI GetStockObject(int which)
{
    if (which == DEFAULT_PALETTE)
        return gdi::stockPalette();  // palettes live in palettes.cpp
    return stock(which);
}

QRV_WIN32_API BOOL WINAPI SetRect(RECT *rect, int left, int top, int right, int bottom)
{
    if (!rect)
        return FALSE;
    *rect = RECT{left, top, right, bottom};
    return TRUE;
}

QRV_WIN32_API int WINAPI FillRect(HDC dc, const RECT *rect, HBRUSH brush)
{
    const gdi::Surface *s = gdi::surfaceOf(dc);
    DrawingObject *b = objectOf(brush);
    if (!s || !rect || !b || b->kind != Kind::Brush)
        return 0;
    if (b->null)
        return 1;
    int64_t x0 = rect->left < 0 ? 0 : rect->left, y0 = rect->top < 0 ? 0 : rect->top;
    int64_t x1 = rect->right > s->width ? s->width : rect->right;
    int64_t y1 = rect->bottom > s->height ? s->height : rect->bottom;
    uint32_t pixel = pixelOf(b->color);
    for (int64_t y = y0; y < y1; ++y) {
        uint32_t *row = s->row(static_cast<int32_t>(y));
        for (int64_t x = x0; x < x1; ++x)
            row[x] = pixel;
    }
    return 1;
}

QRV_WIN32_API BOOL WINAPI MoveToEx(HDC dc, int x, int y, POINT *previous)
{
    DrawState *s = stateOf(dc);
    if (!s)
        return FALSE;
    if (previous)
        *previous = POINT{s->x, s->y};
    s->x = x;
    s->y = y;
    return TRUE;
}

QRV_WIN32_API BOOL WINAPI LineTo(HDC dc, int x, int y)
{
    DrawState *state = stateOf(dc);
    if (!state)
        return FALSE;
    const int64_t x0 = state->x, y0 = state->y;
    state->x = x;
    state->y = y;
    const gdi::Surface *s = gdi::surfaceOf(dc);
    if (!s || state->pen->null)
        return TRUE;
    const uint32_t pixel = pixelOf(state->pen->color);
    // Walk the major axis one pixel at a time, leaving out the end point; the minor
    // coordinate is the nearest to the ideal line, rounded half forward (Bresenham with
    // the error term doubled so that every comparison stays in integers).
    const int64_t dx = x - x0, dy = y - y0;
    const int64_t ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
    const int64_t sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
    const bool xMajor = ax >= ay;
    const int64_t major = xMajor ? ax : ay, minor = xMajor ? ay : ax;
    int64_t px = x0, py = y0;
    int64_t error = major;  // 2 * major * (fraction + 1/2), kept below 2 * major
    for (int64_t i = 0; i < major; ++i) {
        plot(*s, px, py, pixel);
        error += 2 * minor;
        if (xMajor)
            px += sx;
        else
            py += sy;
        if (error >= 2 * major) {
            error -= 2 * major;
            if (xMajor)
                py += sy;
            else
                px += sx;
        }
    }
    return TRUE;
}

QRV_WINAPI_TEST size_t qrvwinLiveDrawingObjects(void)
{
    size_t n = 0;
    for (DrawingObject *o : objects())
        n += !o->stock;
    return n;
}
