// The design-editor placeholder of the family's two controls, WebkitQRV here and
// HTMLViewerQRV in QRVHTML: placeholder.cpp is compiled into both libraries.
#ifndef QRV_COCOA_PLACEHOLDER_H
#define QRV_COCOA_PLACEHOLDER_H

#include "framework/host_entries.h"

// Paints the placeholder over the control's bounds into the Graphics' device context: a
// light grey fill, a one-pixel frame just inside the bounds and both diagonals, drawn
// with whatever pen the device context has selected.
void qrvDrawPlaceholder(HostObject control, HostObject graphics);

// The redraw slot of both controls: the placeholder in the design editor (also when the
// host cannot say), nothing in a running program.
void qrvRedrawPlaceholder(HostObject control, HostObject graphics);

#endif
