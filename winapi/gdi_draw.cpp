// GDI drawing: solid brushes, cosmetic pens, FillRect, MoveToEx and LineTo into the 32-bit
// surface of a device context, setting the pixels Windows sets:
//   - FillRect covers the columns left to right - 1 and the rows top to bottom - 1; an
//     empty or inverted rectangle fills nothing;
//   - LineTo draws from the current position to the given point with the selected pen,
//     leaving out the end pixel, and moves the current position there. Each pixel is the
//     one nearest the ideal line along the minor axis; a tie (exactly half-way) goes to
//     the smaller coordinate, whichever way the line runs (as Windows and Wine draw);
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

DrawingObject *newObject(Kind kind, COLORREF color, bool null)
{
    auto *o = new DrawingObject{kind, color, null, false, 0};
    objects().insert(o);
    return o;
}

// The stock objects live in static storage for the life of the process.
DrawingObject *stock(int which)
{
    struct Stock {
        int which;
        DrawingObject object;
    };
    static Stock stocks[] = {
        {WHITE_BRUSH, {Kind::Brush, RGB(255, 255, 255), false, true, 0}},
        {BLACK_BRUSH, {Kind::Brush, RGB(0, 0, 0), false, true, 0}},
        {NULL_BRUSH, {Kind::Brush, 0, true, true, 0}},
        {WHITE_PEN, {Kind::Pen, RGB(255, 255, 255), false, true, 0}},
        {BLACK_PEN, {Kind::Pen, RGB(0, 0, 0), false, true, 0}},
        {NULL_PEN, {Kind::Pen, 0, true, true, 0}},
    };
    static const bool known = [] {
        for (Stock &s : stocks)
            objects().insert(&s.object);
        return true;
    }();
    (void)known;
    for (Stock &s : stocks)
        if (s.which == which)
            return &s.object;
    return nullptr;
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
    return newObject(Kind::Brush, color & 0x00FFFFFF, false);
}

QRV_WIN32_API HPEN WINAPI CreatePen(int style, int, COLORREF color)
{
    if (style != PS_SOLID && style != PS_NULL)
        return nullptr;  // only solid and null pens are modelled
    return newObject(Kind::Pen, color & 0x00FFFFFF, style == PS_NULL);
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
    // Walk the major axis one pixel at a time, leaving out the end point. The minor
    // coordinate at step i is n0 + d * i / major, rounded to the nearest pixel with ties
    // down: ceil(n0 + (2 * d * i - major) / (2 * major)).
    const int64_t dx = x - x0, dy = y - y0;
    const bool xMajor = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
    const int64_t major = xMajor ? (dx < 0 ? -dx : dx) : (dy < 0 ? -dy : dy);
    const int64_t step = xMajor ? (dx < 0 ? -1 : 1) : (dy < 0 ? -1 : 1);
    const int64_t d = xMajor ? dy : dx;
    for (int64_t i = 0; i < major; ++i) {
        int64_t n = 2 * d * i - major, q = 2 * major;
        int64_t offset = n >= 0 ? (n + q - 1) / q : -((-n) / q);  // ceil(n / q)
        if (xMajor)
            plot(*s, x0 + step * i, y0 + offset, pixel);
        else
            plot(*s, x0 + offset, y0 + step * i, pixel);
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
