// QRVWindow: frame styles, minimised and maximised states and the menu bar of the host's
// windows, plus five global methods about windows in general.
//
//   HasMaximizeBoxQRV, HasMinimizeBoxQRV, HasBorderQRV   read or switch one style bit
//                                  (WS_MAXIMIZEBOX, WS_MINIMIZEBOX, WS_BORDER); every
//                                  other bit is written back as it was, and the frame is
//                                  recomputed at once so the change shows
//   IsIconicQRV, IsZoomedQRV       read the state; assigning true minimises or maximises,
//                                  false restores (SW_RESTORE) from either state
//   WinMenuHandleQRV               the menu bar's handle; assigning attaches another (0
//                                  removes it); the old menu is neither destroyed nor
//                                  returned
//
// Each of these asks the host for the window's native handle first; a window without one
// (handle -1) reads as false or 0 and ignores assignments, without calling Windows. Only
// the low byte of a Boolean counts. Everything else has no Windows counterpart: it reads
// as false, 0 or nil, its assignments do nothing, and it calls nothing at all, not even
// the host.
#include "framework/empty.h"
#include "framework/plugin.h"
#include "platform/win32.h"

namespace {

// The native handle of a window that has none.
const uintptr_t NO_NATIVE_WINDOW = 0xFFFFFFFFu;

// The handle the host reports for `window`, or false when it has no native window.
bool nativeHandle(HostObject window, HWND *handle)
{
    *handle = (HWND)host::REALGetWindowHandle(window);
    return (uintptr_t)*handle != NO_NATIVE_WINDOW;
}

HostBool hasStyle(HostObject window, DWORD bit)
{
    HWND h;
    if (!nativeHandle(window, &h))
        return 0;
    return ((DWORD)GetWindowLongA(h, GWL_STYLE) & bit) != 0;
}

// Windows keeps the frame it computed from the old style until told to recompute it, so
// the frame is refreshed right after the style word is written; nothing else changes.
void setStyle(HostObject window, DWORD bit, HostBool on)
{
    HWND h;
    if (!nativeHandle(window, &h))
        return;
    DWORD style = (DWORD)GetWindowLongA(h, GWL_STYLE);
    style = on ? style | bit : style & ~bit;
    SetWindowLongA(h, GWL_STYLE, (LONG)style);
    SetWindowPos(h, 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

HostBool hasMaximizeBox(HostObject w) { return hasStyle(w, WS_MAXIMIZEBOX); }
void setMaximizeBox(HostObject w, HostBool on) { setStyle(w, WS_MAXIMIZEBOX, on); }
HostBool hasMinimizeBox(HostObject w) { return hasStyle(w, WS_MINIMIZEBOX); }
void setMinimizeBox(HostObject w, HostBool on) { setStyle(w, WS_MINIMIZEBOX, on); }
HostBool hasBorder(HostObject w) { return hasStyle(w, WS_BORDER); }
void setBorder(HostObject w, HostBool on) { setStyle(w, WS_BORDER, on); }

HostBool isIconic(HostObject window)
{
    HWND h;
    return nativeHandle(window, &h) && IsIconic(h);
}

void setIconic(HostObject window, HostBool on)
{
    HWND h;
    if (nativeHandle(window, &h))
        ShowWindow(h, on ? SW_MINIMIZE : SW_RESTORE);
}

HostBool isZoomed(HostObject window)
{
    HWND h;
    return nativeHandle(window, &h) && IsZoomed(h);
}

void setZoomed(HostObject window, HostBool on)
{
    HWND h;
    if (nativeHandle(window, &h))
        ShowWindow(h, on ? SW_MAXIMIZE : SW_RESTORE);
}

int32_t menuHandle(HostObject window)
{
    HWND h;
    if (!nativeHandle(window, &h))
        return 0;
    return (int32_t)(uintptr_t)GetMenu(h);
}

void setMenuHandle(HostObject window, int32_t menu)
{
    HWND h;
    if (nativeHandle(window, &h))
        SetMenu(h, (HMENU)(uintptr_t)(uint32_t)menu);
}

MethodEntry windowMethods[] = {
    QRV_EMPTY_METHOD("CollapsableQRV as Boolean"),
    QRV_EMPTY_METHOD_SET("ModifiedQRV as Boolean"),
    QRV_EMPTY_METHOD_SET("CollapsedQRV as Boolean"),
    QRV_EMPTY_METHOD_SET("InWindowMenuQRV as Boolean"),
    QRV_EMPTY_METHOD_SET("HasCloseBoxQRV as Boolean"),
    QRV_EMPTY_METHOD_SET("HasHorizontalZoomButtonQRV as Boolean"),
    QRV_EMPTY_METHOD_SET("HasVerticalZoomButtonQRV as Boolean"),
    QRV_EMPTY_METHOD_SET("HasCollapseBoxQRV as Boolean"),
    QRV_EMPTY_METHOD_SET("IsResizeableQRV as Boolean"),
    QRV_EMPTY_METHOD_SET("HasNoShadowQRV as Boolean"),
    QRV_EMPTY_METHOD_SET("HasToolbarButtonQRV as Boolean"),
    QRV_EMPTY_METHOD_SET("HasSideTitlebarQRV as Boolean"),
    QRV_EMPTY_METHOD_SET("CanLiveResizeQRV as Boolean"),
    QRV_EMPTY_METHOD_SET("IgnoreClicksQRV as Boolean"),
    QRV_EMPTY_METHOD_SET("HideOnSuspendQRV as Boolean"),
    QRV_EMPTY_METHOD_SET("HideOnFullScreenQRV as Boolean"),
    QRV_EMPTY_METHOD("RemoveWindowProxyIconQRV"),
    QRV_EMPTY_METHOD_SET("WindowProxyIconFileQRV as folderitem"),
    QRV_EMPTY_METHOD("SetWindowProxyIconQRV(type as string,creator as string)"),
    QRV_EMPTY_METHOD("SmoothResizeQRV(width as integer,height as integer)"),
    QRV_EMPTY_METHOD_SET("IsZoomedMacQRV as boolean"),
    QRV_METHOD_SET(hasMaximizeBox, setMaximizeBox, "HasMaximizeBoxQRV as Boolean"),
    QRV_METHOD_SET(hasMinimizeBox, setMinimizeBox, "HasMinimizeBoxQRV as Boolean"),
    QRV_METHOD_SET(hasBorder, setBorder, "HasBorderQRV as Boolean"),
    QRV_METHOD_SET(isIconic, setIconic, "IsIconicQRV as Boolean"),
    QRV_METHOD_SET(isZoomed, setZoomed, "IsZoomedQRV as Boolean"),
    QRV_METHOD_SET(menuHandle, setMenuHandle, "WinMenuHandleQRV as integer"),
};

ClassDefinition windowExtension = {.name = "window", QRV_METHODS(windowMethods)};

MethodEntry globals[] = {
    QRV_EMPTY_METHOD("MenuBarHeightQRV as integer"),
    QRV_EMPTY_METHOD("HideAllFloatingWindowsQRV"),
    QRV_EMPTY_METHOD("ShowAllFloatingWindowsQRV"),
    QRV_EMPTY_METHOD("AreFloatingWindowsVisibleQRV as boolean"),
    QRV_EMPTY_METHOD("CollapseAllWindowsQRV(collapse as boolean)"),
};

}

void qrvRegisterPlugin(void)
{
    qrvRegisterClassExtension(&windowExtension);
    qrvRegisterMethods(globals, QRV_COUNT(globals));
}
