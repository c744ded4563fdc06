// The design-editor placeholder of a control: a grey rectangle over the control's bounds
// with a frame and both diagonals, so that the control's extent shows while a user lays
// out a window. Right and bottom are exclusive; LineTo leaves out each segment's end
// pixel, so the polyline below covers the frame exactly once per corner.
#include "cocoa/placeholder.h"
#include "platform/win32.h"

void qrvDrawPlaceholder(HostObject control, HostObject graphics)
{
    HostRect bounds = {0, 0, 0, 0};
    host::GetControlBounds(control, &bounds);
    const int top = bounds.top, left = bounds.left, bottom = bounds.bottom, right = bounds.right;
    HDC dc = (HDC)host::REALGraphicsDC(graphics);

    if (HBRUSH grey = CreateSolidBrush(RGB(200, 200, 200))) {
        RECT area;
        SetRect(&area, left, top, right, bottom);
        FillRect(dc, &area, grey);
        DeleteObject(grey);
    }

    // Frame, the diagonal down to the right, back up the right edge, the other diagonal.
    const POINT path[] = {{right - 1, top},        {right - 1, bottom - 1}, {left, bottom - 1}, {left, top},
                          {right - 1, bottom - 1}, {right - 1, top},        {left, bottom - 1}};
    MoveToEx(dc, left, top, 0);
    for (const POINT &p : path)
        LineTo(dc, p.x, p.y);
}

void qrvRedrawPlaceholder(HostObject control, HostObject graphics)
{
    if (!host::REALinRuntime())
        qrvDrawPlaceholder(control, graphics);
}
