// WebkitQRV, the web control. There is no web engine on this platform: the control shows
// the placeholder in the design editor, raises Opened and Closed in running programs, and
// holds one reference to the WebViewQRV assigned to it until it is replaced, set to nil or
// the control closes. The live-resize fields are kept for the host and never read here.
#include "cocoa/cocoa.h"
#include "cocoa/placeholder.h"
#include "framework/empty.h"
#include "framework/plugin.h"

#include <stddef.h>

namespace {

struct WebkitFields {
    HostObject webView;
    uint8_t reserved1[4];
    int32_t reservedWord;       // cleared when the control closes
    uint8_t reserved2[12];
    int32_t liveResizeLeft;
    int32_t liveResizeTop;
    int32_t liveResizeRight;
    int32_t liveResizeBottom;
    HostBool liveResizeEnabled;
    uint8_t reserved3[11];
};
static_assert(offsetof(WebkitFields, reservedWord) == 8 && offsetof(WebkitFields, liveResizeLeft) == 24 &&
                  offsetof(WebkitFields, liveResizeBottom) == 36 && offsetof(WebkitFields, liveResizeEnabled) == 40 &&
                  sizeof(WebkitFields) == 52,
              "web control layout");

EventEntry webkitEvents[] = {
    QRV_EVENT("Closed"),
    QRV_EVENT("Opened"),
    QRV_EVENT("MouseClicked(x as integer, y as integer, modifier as integer) as boolean"),
};
enum { EVENT_CLOSED, EVENT_OPENED, EVENT_MOUSE_CLICKED };

WebkitFields *fields(HostObject control) { return QRV_DATA(WebkitFields, webkitControl, control); }

void dropWebView(WebkitFields *f)
{
    if (f->webView) {
        host::REALUnlockObject(f->webView);
        f->webView = 0;
    }
}

HostObject getWebView(HostObject control, uint32_t)
{
    HostObject view = fields(control)->webView;
    if (view)
        host::REALLockObject(view);  // the caller's reference
    return view;
}

// Drops the stored view first, then keeps the new one with a reference of its own.
// Assigning the stored view again is safe: the caller holds a reference to what it passes.
void setWebView(HostObject control, uint32_t, HostObject view)
{
    WebkitFields *f = fields(control);
    dropWebView(f);
    if (view) {
        f->webView = view;
        host::REALLockObject(view);
    }
}

void opened(HostObject control) { qrvRaiseEvent(control, webkitEvents[EVENT_OPENED]); }

void closing(HostObject control)
{
    qrvRaiseEvent(control, webkitEvents[EVENT_CLOSED]);
    WebkitFields *f = fields(control);
    dropWebView(f);
    f->reservedWord = 0;
}

// Every property of the control is in the group "View", with the host's flag word 3.
#define VIEW_ROUTINES(name_, type_, get, set) \
    {.group = "View", .name = (name_), .type = (type_), .flags = 3, .getter = (void *)(get), .setter = (void *)(set)}
#define VIEW_FIELD(name_, type_, field) \
    {.group = "View", .name = (name_), .type = (type_), .flags = 3, .getter = QRV_DIRECT, .setter = QRV_DIRECT, \
     .parameter = offsetof(WebkitFields, field)}

PropertyEntry webkitProperties[] = {
    VIEW_ROUTINES("WebView", "WebViewQRV", getWebView, setWebView),
    VIEW_FIELD("LiveResizeEnabled", "Boolean", liveResizeEnabled),
    VIEW_FIELD("LiveResizeLeft", "Integer", liveResizeLeft),
    VIEW_FIELD("LiveResizeTop", "Integer", liveResizeTop),
    VIEW_FIELD("LiveResizeRight", "Integer", liveResizeRight),
    VIEW_FIELD("LiveResizeBottom", "Integer", liveResizeBottom),
};

MethodEntry webkitMethods[] = {
    QRV_EMPTY_METHOD("Activate"),
    QRV_EMPTY_METHOD("Deactivate"),
};

// No constructor: the zero-filled data is the start state. Slots 6 and 19 do nothing,
// slot 21 answers 0.
ControlBehaviour webkitBehaviour = {
    .redraw = (void *)qrvRedrawPlaceholder,
    .slot6 = QRV_IGNORE,
    .open = (void *)opened,
    .close = (void *)closing,
    .slot19 = QRV_IGNORE,
    .slot21 = QRV_EMPTY_FOR_TYPE("integer"),
};

// The host's flag word for this control and its two icon resources, which the host
// resolves (the library carries no resources).
const uint32_t WEBKIT_FLAGS = 0xF9;
const uint32_t WEBKIT_ICON = 20006;  // and WEBKIT_ICON + 1
const uint32_t WEBKIT_SIDE = 200;    // default width and height

}

ControlDefinition webkitControl = {
    .name = "WebkitQRV",
    .dataSize = sizeof(WebkitFields),
    .flags = WEBKIT_FLAGS,
    .resourceIds = {WEBKIT_ICON, WEBKIT_ICON + 1},
    .defaultWidth = WEBKIT_SIDE,
    .defaultHeight = WEBKIT_SIDE,
    QRV_PROPERTIES(webkitProperties),
    QRV_METHODS(webkitMethods),
    QRV_EVENTS(webkitEvents),
    .behaviour = &webkitBehaviour,
};
