// The drawing objects of the GDI stand-in (brushes and pens) and what the device-context
// model needs of them: selecting, deleting, and forgetting a DC's drawing state.
#ifndef QRV_WINAPI_GDI_DRAW_H
#define QRV_WINAPI_GDI_DRAW_H

#include "winapi/gdi.h"

namespace gdi {

// SelectObject and DeleteObject for brushes and pens; `handled` says whether the handle
// was one of them.
HGDIOBJ selectDrawingObject(HDC dc, HGDIOBJ object, bool *handled);
BOOL deleteDrawingObject(HGDIOBJ object, bool *handled);
// Called when a DC is deleted.
void forgetDrawingState(HDC dc);

}

#endif
