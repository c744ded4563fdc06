// What the two controls of the family share: the design-editor placeholder and the raising
// of a control's events. Compiled into QRVCocoa and QRVHTML alike.
#ifndef QRV_COCOA_CONTROL_SUPPORT_H
#define QRV_COCOA_CONTROL_SUPPORT_H

#include "framework/host_entries.h"

// Paints the placeholder over the control's bounds into the Graphics' device context: a
// light grey fill, a one-pixel frame just inside the bounds and both diagonals, drawn
// with whatever pen the device context has selected.
void qrvDrawPlaceholder(HostObject control, HostObject graphics);

// The redraw slot of both controls: the placeholder in the design editor (also when the
// host cannot say), nothing in a running program.
void qrvRedrawPlaceholder(HostObject control, HostObject graphics);

// Raises `event` of `control` in a running program, if the user's code implements it.
// The event's identifier is read from its row at this moment, as the host wrote it.
void qrvRaiseEvent(HostObject control, const EventEntry &event);

#endif
