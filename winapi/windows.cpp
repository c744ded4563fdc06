// Windows and menus: each window has a style word, a minimised or maximised state kept in
// that word (WS_MINIMIZE, WS_MAXIMIZE) as Windows keeps it, and a menu bar. Every call is
// recorded so tests can show exactly what a member asked of Windows, or that it asked
// nothing. Handles are small numbers that are not addresses; an unknown handle fails the
// call with ERROR_INVALID_WINDOW_HANDLE, as on Windows.
#include "platform/win32.h"
#include "winapi/state.h"
#include "winapi/testing.h"

#include <cstdio>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

struct Window {
    DWORD style = 0;
    DWORD exStyle = 0;
    HMENU menu = nullptr;
    bool restoreToMaximized = false;  // minimised from the maximised state
};

std::map<uintptr_t, Window> &windows()
{
    static std::map<uintptr_t, Window> all;
    return all;
}
std::set<uintptr_t> &menus()
{
    static std::set<uintptr_t> all;
    return all;
}
std::vector<std::string> &calls()
{
    static std::vector<std::string> all;
    return all;
}
uintptr_t nextWindow = 0x00010010;
uintptr_t nextMenu = 0x00020010;

uint32_t word(const void *handle) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle)); }

void record(const char *name, std::initializer_list<uint32_t> args)
{
    std::string line = name;
    line += '(';
    bool first = true;
    for (uint32_t a : args) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%X", a);
        if (!first)
            line += ',';
        line += hex;
        first = false;
    }
    line += ')';
    calls().push_back(std::move(line));
}

Window *find(HWND handle)
{
    auto it = windows().find(reinterpret_cast<uintptr_t>(handle));
    if (it == windows().end()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return &it->second;
}

bool isMenu(HMENU menu) { return menus().count(reinterpret_cast<uintptr_t>(menu)) != 0; }

void minimise(Window &w)
{
    if (!(w.style & WS_MINIMIZE))
        w.restoreToMaximized = (w.style & WS_MAXIMIZE) != 0;
    w.style = (w.style | WS_MINIMIZE) & ~static_cast<DWORD>(WS_MAXIMIZE);
}

void maximise(Window &w) { w.style = (w.style | WS_MAXIMIZE) & ~static_cast<DWORD>(WS_MINIMIZE); }

// A minimised window goes back to the state it was minimised from; any other to normal.
void restore(Window &w)
{
    bool toMaximized = (w.style & WS_MINIMIZE) && w.restoreToMaximized;
    w.style &= ~static_cast<DWORD>(WS_MINIMIZE | WS_MAXIMIZE);
    if (toMaximized)
        w.style |= WS_MAXIMIZE;
    w.restoreToMaximized = false;
}

}

QRV_WIN32_API LONG WINAPI GetWindowLongA(HWND window, int index)
{
    record("GetWindowLongA", {word(window), static_cast<uint32_t>(index)});
    Window *w = find(window);
    if (!w)
        return 0;
    switch (index) {
    case GWL_STYLE: return static_cast<LONG>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG>(w->exStyle);
    }
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
}

QRV_WIN32_API LONG WINAPI SetWindowLongA(HWND window, int index, LONG value)
{
    record("SetWindowLongA", {word(window), static_cast<uint32_t>(index), static_cast<uint32_t>(value)});
    Window *w = find(window);
    if (!w)
        return 0;
    DWORD *slot = index == GWL_STYLE ? &w->style : index == GWL_EXSTYLE ? &w->exStyle : nullptr;
    if (!slot) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    LONG previous = static_cast<LONG>(*slot);
    *slot = static_cast<DWORD>(value);
    return previous;
}

// Answers whether the window was visible before the call.
QRV_WIN32_API BOOL WINAPI ShowWindow(HWND window, int command)
{
    record("ShowWindow", {word(window), static_cast<uint32_t>(command)});
    Window *w = find(window);
    if (!w)
        return FALSE;
    BOOL wasVisible = (w->style & WS_VISIBLE) != 0;
    switch (command) {
    case SW_HIDE: w->style &= ~static_cast<DWORD>(WS_VISIBLE); return wasVisible;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE: minimise(*w); break;
    case SW_MAXIMIZE: maximise(*w); break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWDEFAULT: restore(*w); break;
    default: break;  // SW_SHOW, SW_SHOWNA, SW_SHOWNOACTIVATE and the rest only show
    }
    w->style |= WS_VISIBLE;
    return wasVisible;
}

QRV_WIN32_API BOOL WINAPI IsIconic(HWND window)
{
    record("IsIconic", {word(window)});
    Window *w = find(window);
    return w && (w->style & WS_MINIMIZE) ? TRUE : FALSE;
}

QRV_WIN32_API BOOL WINAPI IsZoomed(HWND window)
{
    record("IsZoomed", {word(window)});
    Window *w = find(window);
    return w && (w->style & WS_MAXIMIZE) ? TRUE : FALSE;
}

QRV_WIN32_API BOOL WINAPI IsWindow(HWND window)
{
    record("IsWindow", {word(window)});
    return windows().count(reinterpret_cast<uintptr_t>(window)) ? TRUE : FALSE;
}

// Windows have no geometry here; the call is checked and recorded.
QRV_WIN32_API BOOL WINAPI SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height,
                                       UINT flags)
{
    record("SetWindowPos", {word(window), word(insertAfter), static_cast<uint32_t>(x), static_cast<uint32_t>(y),
                            static_cast<uint32_t>(width), static_cast<uint32_t>(height), flags});
    return find(window) ? TRUE : FALSE;
}

// Destroying a window destroys the menu attached to it, as on Windows.
QRV_WIN32_API BOOL WINAPI DestroyWindow(HWND window)
{
    record("DestroyWindow", {word(window)});
    Window *w = find(window);
    if (!w)
        return FALSE;
    if (w->menu)
        menus().erase(reinterpret_cast<uintptr_t>(w->menu));
    windows().erase(reinterpret_cast<uintptr_t>(window));
    return TRUE;
}

QRV_WIN32_API HMENU WINAPI GetMenu(HWND window)
{
    record("GetMenu", {word(window)});
    Window *w = find(window);
    return w ? w->menu : nullptr;
}

// Attaches a menu bar, or removes it for 0; the menu attached before stays alive.
QRV_WIN32_API BOOL WINAPI SetMenu(HWND window, HMENU menu)
{
    record("SetMenu", {word(window), word(menu)});
    Window *w = find(window);
    if (!w)
        return FALSE;
    if (w->style & WS_CHILD)
        return FALSE;
    if (menu && !isMenu(menu)) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    w->menu = menu;
    return TRUE;
}

QRV_WIN32_API BOOL WINAPI IsMenu(HMENU menu)
{
    record("IsMenu", {word(menu)});
    return isMenu(menu) ? TRUE : FALSE;
}

QRV_WIN32_API HMENU WINAPI CreateMenu(void)
{
    record("CreateMenu", {});
    uintptr_t handle = nextMenu;
    nextMenu += 4;
    menus().insert(handle);
    return reinterpret_cast<HMENU>(handle);
}

// A window that still shows a destroyed menu keeps the stale handle, as on Windows.
QRV_WIN32_API BOOL WINAPI DestroyMenu(HMENU menu)
{
    record("DestroyMenu", {word(menu)});
    if (!menus().erase(reinterpret_cast<uintptr_t>(menu))) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    return TRUE;
}

QRV_WINAPI_TEST void *qrvwinCreateWindow(uint32_t style)
{
    uintptr_t handle = nextWindow;
    nextWindow += 4;
    windows()[handle].style = style;
    return reinterpret_cast<void *>(handle);
}

QRV_WINAPI_TEST size_t qrvwinLiveWindows(void) { return windows().size(); }
QRV_WINAPI_TEST size_t qrvwinLiveMenus(void) { return menus().size(); }
QRV_WINAPI_TEST size_t qrvwinWindowCallCount(void) { return calls().size(); }
QRV_WINAPI_TEST const char *qrvwinWindowCall(size_t index)
{
    return index < calls().size() ? calls()[index].c_str() : nullptr;
}
QRV_WINAPI_TEST void qrvwinClearWindowCalls(void) { calls().clear(); }

void qrvwinResetWindowRecords() { calls().clear(); }
