// The drawing objects of the GDI stand-in (brushes and pens) and what the device-context
// model needs of them: selecting, deleting, and forgetting a DC's drawing state.
#ifndef QRV_WINAPI_GDI_DRAW_H
#define QRV_WINAPI_GDI_DRAW_H

#include "platform/win32.h"

#include <stdint.h>

namespace gdi {

// INTERIM until the device-context model lands: a surface and the two lookups.
struct Surface {
    unsigned char *top = nullptr;
    int32_t width = 0, height = 0;
    int32_t stride = 0;
    int32_t bitCount = 0;
    uint32_t *row(int32_t y) const { return reinterpret_cast<uint32_t *>(top + static_cast<intptr_t>(y) * stride); }
};
bool isDC(HDC dc);
const Surface *surfaceOf(HDC dc);

// SelectObject and DeleteObject for brushes and pens; `handled` says whether the handle
// was one of them.
HGDIOBJ selectDrawingObject(HDC dc, HGDIOBJ object, bool *handled);
BOOL deleteDrawingObject(HGDIOBJ object, bool *handled);
// Called when a DC is deleted.
void forgetDrawingState(HDC dc);

}

#endif
