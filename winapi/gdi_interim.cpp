// INTERIM: no device contexts exist until the DC model lands.
#include "winapi/gdi_draw.h"

namespace gdi {
bool isDC(HDC) { return false; }
const Surface *surfaceOf(HDC) { return nullptr; }
}

QRV_WIN32_API HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ object)
{
    bool handled;
    return gdi::selectDrawingObject(dc, object, &handled);
}

QRV_WIN32_API BOOL WINAPI DeleteObject(HGDIOBJ object)
{
    bool handled;
    return gdi::deleteDrawingObject(object, &handled);
}
